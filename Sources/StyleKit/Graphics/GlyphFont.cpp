/*
 * Turns a requested glyph font into a QFont. The family comes from a lookup made once per process,
 * so a PostScript name affects the weight but not the family; the weight then maps to Qt's scale,
 * and size and rendering preferences are set last.
 */
#include "StyleKit/Graphics/GlyphFont.h"

#include <QFont>
#include <QFontDatabase>

namespace ondrix {

namespace {

QString systemFamily() {
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString &candidate : {QStringLiteral("Lato"), QStringLiteral("DejaVu Sans")}) {
            if (families.contains(candidate))
                return candidate;
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QFont::Weight qtWeight(GlyphFont::Weight weight) {
    switch (weight) {
    case GlyphFont::Weight::regular: return QFont::Normal;
    case GlyphFont::Weight::medium: return QFont::Medium;
    case GlyphFont::Weight::semibold: return QFont::DemiBold;
    case GlyphFont::Weight::bold: return QFont::Bold;
    case GlyphFont::Weight::heavy: return QFont::ExtraBold;
    }
    return QFont::Normal;
}

} // namespace

QFont GlyphFont::resolved() const {
    QFont font(systemFamily());
    Weight effective = weight;
    // A named face carries its weight in its name ("…-Medium", "…-Bold").
    if (!postScriptName.isEmpty()) {
        // The style is the text after the first hyphen, in lower case: "Lato-Bold" gives "bold". A
        // name with no hyphen or another style matches nothing, and the `weight` field stands.
        const QString style = postScriptName.section(QLatin1Char('-'), 1).toLower();
        if (style == QLatin1String("medium")) effective = Weight::medium;
        else if (style == QLatin1String("demibold") || style == QLatin1String("semibold")) effective = Weight::semibold;
        else if (style == QLatin1String("bold")) effective = Weight::bold;
        else if (style == QLatin1String("heavy")) effective = Weight::heavy;
    }
    font.setWeight(qtWeight(effective));
    // QFont accepts only point sizes above zero, so a zero, negative or NaN size becomes 1.
    font.setPointSizeF(size > 0 ? size : 1.0);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace ondrix
