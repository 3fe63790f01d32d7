/*
 * Adapts the light palette to the desktop by overriding its accent and a few colours that change
 * with background materials; the inherited getters pick these up through virtual calls. The accent
 * rule is a free function so that MacSystemDarkTheme can use it too.
 */
#include "OndrixMacEditor/Themes/MacSystemLightTheme.h"

#include "OndrixMacEditor/Themes/ThemeColors.h"
#include "OndrixMacEditor/Themes/ThemePreferenceKeys.h"
#include "StyleKit/StyleKit.h"

namespace ondrix {

using namespace ThemeColors;

// Reads the desktop accent directly, because theme.accentColor() would call back into this
// function without end. The comparison is strict: a hue distance of 0.009 gives the application's
// accent, 0.01 the desktop's.
Color desktopFollowingAccent(const MacTheme &theme) {
    const Color desktop = theme.desktopAccent().controlAccentColor;
    if (hueDistance(desktop, StyleKit::accentColor()) < applicationAccentHueTolerance)
        return theme.graphiteRuleAccent();
    return desktop;
}

MacSystemLightTheme::MacSystemLightTheme(bool useBackgroundMaterials, DesktopAccent desktopAccent)
    : MacOndrixLightTheme(std::move(desktopAccent)), m_useBackgroundMaterials(useBackgroundMaterials) {}

bool MacSystemLightTheme::useSystemBlueAccent() const { return readOnce(m_useSystemBlueAccent, ThemePreferenceKeys::useSystemBlueAccent()); }

bool MacSystemLightTheme::useOndrixOrangeAccent() const { return readOnce(m_useOndrixOrangeAccent, ThemePreferenceKeys::useOndrixOrangeAccent()); }

Color MacSystemLightTheme::accentColor() const { return desktopFollowingAccent(*this); }

Color MacSystemLightTheme::controlBackgroundColor(bool highlighted) const {
    return m_useBackgroundMaterials ? transparent : MacOndrixLightTheme::controlBackgroundColor(highlighted);
}

Color MacSystemLightTheme::tertiaryTextColor() const {
    return m_useBackgroundMaterials ? system(SystemColorName::secondaryLabel) : rgb(136, 138, 140);
}

Color MacSystemLightTheme::strongTextColor() const {
    return m_useBackgroundMaterials ? system(SystemColorName::controlText) : SystemColor::black;
}

// Repeats the base class's highlighted control background, so keep the two in step.
Color MacSystemLightTheme::inspectorBackgroundFill() const { return rgb(245, 246, 248); }

} // namespace ondrix
