#include "Sources/OndrixMacEditor/Themes/ThemeTestSupport.h"

#include <QRegularExpression>
#include <cmath>

#include "OndrixMacEditor/Themes/ThemeColors.h"
#include "StyleKit/StyleKit.h"

namespace themetests {

using namespace ondrix;

ScratchPreferences::ScratchPreferences()
    : m_containers(qgetenv("ONDRIX_GROUP_CONTAINERS_ROOT")), m_config(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("ONDRIX_GROUP_CONTAINERS_ROOT", QDir(m_folder.path()).filePath(QStringLiteral("groups")).toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(m_folder.path()).filePath(QStringLiteral("config")).toUtf8());
}

ScratchPreferences::~ScratchPreferences() {
    qputenv("ONDRIX_GROUP_CONTAINERS_ROOT", m_containers);
    qputenv("XDG_CONFIG_HOME", m_config);
}

namespace {

Color member(const QString &name, std::optional<bool> flag, const MacTheme &t) {
    static const QHash<QString, std::function<Color(const MacTheme &)>> plain = {
        {QStringLiteral("accentColor"), [](const MacTheme &t) { return t.accentColor(); }},
        {QStringLiteral("accentBackgroundColor"), [](const MacTheme &t) { return t.accentBackgroundColor(); }},
        {QStringLiteral("accentBorderColor"), [](const MacTheme &t) { return t.accentBorderColor(); }},
        {QStringLiteral("menuItemLabelColor"), [](const MacTheme &t) { return t.menuItemLabelColor(); }},
    };
    static const QHash<QString, std::function<Color(const MacTheme &, bool)>> flagged = {
        {QStringLiteral("controlBackgroundColor"), [](const MacTheme &t, bool f) { return t.controlBackgroundColor(f); }},
        {QStringLiteral("selectionColor"), [](const MacTheme &t, bool f) { return t.selectionColor(f); }},
    };
    if (flag) {
        const auto found = flagged.constFind(name);
        if (found != flagged.cend())
            return (*found)(t, *flag);
    } else {
        const auto found = plain.constFind(name);
        if (found != plain.cend())
            return (*found)(t);
    }
    ADD_FAILURE() << "no member " << name.toStdString() << " in the notation reader";
    return Color();
}

} // namespace

Color colorFromNotation(const QString &notation, const MacTheme &theme) {
    static const QRegularExpression withAlpha(QStringLiteral("^(.*) at ([0-9.]+)$"));
    static const QRegularExpression grey255(QStringLiteral("^white ([0-9]+)$"));
    static const QRegularExpression greyFraction(QStringLiteral("^(?:calibrated )?white ([0-9]*\\.[0-9]+|[01])$"));
    static const QRegularExpression rgb(QStringLiteral("^RGB ([0-9]+) ([0-9]+) ([0-9]+)$"));
    static const QRegularExpression plainMember(QStringLiteral("^`(\\w+)`$"));
    static const QRegularExpression flagMember(QStringLiteral("^`(\\w+)\\(\\w+:\\)` with (true|false)$"));
    static const QRegularExpression styleKit(QStringLiteral("^StyleKit `(\\w+)`$"));
    QRegularExpressionMatch match;
    if ((match = withAlpha.match(notation)).hasMatch())
        return ThemeColors::withAlpha(colorFromNotation(match.captured(1), theme), match.captured(2).toDouble());
    if (notation.startsWith(QStringLiteral("calibrated white ")) && (match = greyFraction.match(notation)).hasMatch())
        return ThemeColors::whiteFraction(match.captured(1).toDouble());
    if ((match = grey255.match(notation)).hasMatch() && !notation.startsWith(QStringLiteral("white 0 ")) && notation != QStringLiteral("white 0") && notation != QStringLiteral("white 1"))
        return ThemeColors::white(match.captured(1).toDouble());
    if ((match = greyFraction.match(notation)).hasMatch())
        return ThemeColors::whiteFraction(match.captured(1).toDouble());
    if ((match = rgb.match(notation)).hasMatch())
        return ThemeColors::rgb(match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble());
    static const QRegularExpression tinted(QStringLiteral("^tinted ([0-9.]+) ([0-9.]+)$"));
    static const QRegularExpression system(QStringLiteral("^system (\\w+)$"));
    if ((match = tinted.match(notation)).hasMatch())
        return ThemeColors::modify(theme.accentColor(), std::nullopt, match.captured(1).toDouble(), match.captured(2).toDouble(),
                                   std::nullopt);
    if ((match = system.match(notation)).hasMatch()) {
        static const QHash<QString, SystemColorName> names = {
            {QStringLiteral("label"), SystemColorName::label},
            {QStringLiteral("controlText"), SystemColorName::controlText},
            {QStringLiteral("placeholderText"), SystemColorName::placeholderText},
            {QStringLiteral("separator"), SystemColorName::separator},
            {QStringLiteral("grid"), SystemColorName::grid},
            {QStringLiteral("controlBackground"), SystemColorName::controlBackground},
            {QStringLiteral("windowBackground"), SystemColorName::windowBackground},
            {QStringLiteral("underPageBackground"), SystemColorName::underPageBackground},
            {QStringLiteral("link"), SystemColorName::link},
            {QStringLiteral("secondaryLabel"), SystemColorName::secondaryLabel},
        };
        return systemColor(names.value(match.captured(1)), theme.usesDarkArtwork());
    }
    if (notation == QStringLiteral("transparent"))
        return ThemeColors::transparent;
    if (notation == QStringLiteral("white"))
        return SystemColor::white;
    if (notation == QStringLiteral("black"))
        return SystemColor::black;
    if ((match = plainMember.match(notation)).hasMatch())
        return member(match.captured(1), std::nullopt, theme);
    if ((match = flagMember.match(notation)).hasMatch())
        return member(match.captured(1), match.captured(2) == QStringLiteral("true"), theme);
    if ((match = styleKit.match(notation)).hasMatch()) {
        const Color *color = StyleKit::colorNamed(match.captured(1));
        if (color)
            return *color;
    }
    ADD_FAILURE() << "unreadable notation " << notation.toStdString();
    return Color();
}

bool sameColor(const Color &a, const Color &b) {
    return std::fabs(a.red() - b.red()) < 1e-9 && std::fabs(a.green() - b.green()) < 1e-9
           && std::fabs(a.blue() - b.blue()) < 1e-9 && std::fabs(a.alpha() - b.alpha()) < 1e-9;
}

std::string describe(const Color &color) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(color.red() * 255)
        .arg(color.green() * 255)
        .arg(color.blue() * 255)
        .arg(color.alpha())
        .toStdString();
}

} // namespace themetests
