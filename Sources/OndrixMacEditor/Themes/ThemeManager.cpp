/*
 * Turns the stored appearance preference and the desktop's current look into a theme object. The
 * constructor and both desktop signals go through updateTheme, which gets a fresh object from
 * makeTheme and asks themeDiffers whether the change counts. That comparison relies on two pieces
 * of state: the theme being replaced and the accent recorded at the last change that counted. The
 * preference is read inside updateTheme, so a changed setting shows only at a later call.
 */
#include "OndrixMacEditor/Themes/ThemeManager.h"

#include <typeinfo>

#include "LibraryManager/Preferences/Preferences.h"
#include "OndrixMacEditor/Themes/MacOndrixDarkTheme.h"
#include "OndrixMacEditor/Themes/MacSystemDarkTheme.h"
#include "OndrixMacEditor/Themes/MacSystemLightTheme.h"
#include "OndrixMacEditor/Themes/SystemAppearance.h"
#include "OndrixMacEditor/Themes/ThemePreferenceKeys.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "StyleKit/StyleKitCache.h"

namespace ondrix {

QString rawValue(ThemeManager::Appearance appearance) {
    switch (appearance) {
    case ThemeManager::Appearance::system:
        return QStringLiteral("system");
    case ThemeManager::Appearance::dark:
        return QStringLiteral("dark");
    case ThemeManager::Appearance::light:
        return QStringLiteral("light");
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return QStringLiteral("system");
}

std::optional<ThemeManager::Appearance> fromRawValue(std::type_identity<ThemeManager::Appearance>, const QString &rawValue) {
    // Comparing with rawValue's own text keeps both directions in step. The match is
    // case-sensitive: "Dark" gives nullopt.
    for (const auto appearance : {ThemeManager::Appearance::system, ThemeManager::Appearance::dark, ThemeManager::Appearance::light}) {
        if (ondrix::rawValue(appearance) == rawValue)
            return appearance;
    }
    return std::nullopt;
}

ThemeManager &ThemeManager::shared() {
    // Made on the main thread on first use and kept for the whole process.
    static ThemeManager *manager = new ThemeManager(std::make_shared<DesktopAppearance>());
    return *manager;
}

// The source must not be null, and m_systemAppearance must stay declared before m_theme, whose
// first value reads the accent through it.
ThemeManager::ThemeManager(std::shared_ptr<SystemAppearance> systemAppearance, QObject *parent)
    : QObject(parent), m_systemAppearance(std::move(systemAppearance)),
      m_theme(std::make_shared<MacOndrixLightTheme>(m_systemAppearance->accent())) {
    // No accent is recorded and no handler is set yet, so this call replaces the placeholder theme
    // and records its accent.
    updateTheme(false);
    // Desktop changes may arrive in the middle of other work: handle them on
    // the next turn of the main loop.
    connect(m_systemAppearance.get(), &SystemAppearance::appearanceChanged, this,
            &ThemeManager::systemAppearanceDidChange, Qt::QueuedConnection);
    connect(m_systemAppearance.get(), &SystemAppearance::colorsChanged, this, &ThemeManager::systemColorsDidChange,
            Qt::QueuedConnection);
}

ThemeManager::~ThemeManager() = default;

void ThemeManager::systemAppearanceDidChange() {
    ORVEX_LOG_VERBOSE(QStringLiteral("System appearance did change"));
    updateTheme(true);
}

void ThemeManager::systemColorsDidChange() {
    ORVEX_LOG_VERBOSE(QStringLiteral("10.3 Control Tint did change"));
    updateTheme(true);
}

bool ThemeManager::isDarkAppearance() const { return m_systemAppearance->isDarkAppearance(); }

// Makes a new object on every call, so a different pointer does not mean a different theme.
std::shared_ptr<MacTheme> ThemeManager::makeTheme(Appearance appearance) const {
    const DesktopAccent accent = m_systemAppearance->accent();
    switch (appearance) {
    case Appearance::system:
        if (isDarkAppearance())
            return std::make_shared<MacSystemDarkTheme>(true, accent);
        return std::make_shared<MacSystemLightTheme>(true, accent);
    case Appearance::dark:
        // A forced theme uses the desktop's translucent backgrounds only
        // while it matches the desktop's look.
        return std::make_shared<MacSystemDarkTheme>(isDarkAppearance(), accent);
    // Forced light on a dark desktop passes false here, on a light desktop true.
    case Appearance::light:
        return std::make_shared<MacSystemLightTheme>(!isDarkAppearance(), accent);
    }
    return std::make_shared<MacSystemLightTheme>(true, accent);
}

bool ThemeManager::themeDiffers(const MacTheme &current, const MacTheme *previous, const std::optional<Color> &recordedAccent) {
    const Color accent = current.accentColor();
    if (!recordedAccent || *recordedAccent != accent)
        return true;
    // The null test must come first, because typeid on a dereferenced null pointer throws.
    // Otherwise typeid gives the run-time class, so light and dark differ even with equal accents.
    if (!previous || typeid(current) != typeid(*previous))
        return true;
    // Both themes have the same class by now, so testing current also covers previous.
    const bool bothFollowDesktop = dynamic_cast<const MacSystemLightTheme *>(&current) != nullptr
                                   || dynamic_cast<const MacSystemDarkTheme *>(&current) != nullptr;
    return bothFollowDesktop && current.useBackgroundMaterials() != previous->useBackgroundMaterials();
}

void ThemeManager::updateTheme(bool notify) {
    // An empty handler counts as consent. A vetoed update is not queued, so a later call has to
    // pick the change up.
    if (m_shouldRefreshHandler && !m_shouldRefreshHandler())
        return;
    // Keeps the previous theme alive past the assignment to m_theme, since themeDiffers still
    // reads it.
    const std::shared_ptr<const MacTheme> oldTheme = m_theme;
    Appearance appearance = Appearance::system;
    if (!m_alwaysUsesSystemTheme) {
        const std::optional<QString> stored = Preferences::string(ThemePreferenceKeys::appearancePreference());
        appearance = stored ? fromRawValue(std::type_identity<Appearance>(), *stored).value_or(Appearance::system)
                            : Appearance::system;
    }
    const std::shared_ptr<const MacTheme> newTheme = makeTheme(appearance);
    // Stored even when nothing differs, so theme() can return a new pointer without a signal.
    m_theme = newTheme;
    if (!themeDiffers(*newTheme, oldTheme.get(), m_lastUsedAccentColor))
        return;
    // The accent and the emptied cache come before the signal, because directly connected
    // receivers run inside the emit and may redraw at once.
    m_lastUsedAccentColor = newTheme->accentColor();
    StyleKitCache::shared().images = {};
    if (notify)
        emit themeChange();
}

} // namespace ondrix
