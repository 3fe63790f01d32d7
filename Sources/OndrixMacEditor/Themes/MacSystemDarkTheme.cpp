/*
 * Works out the dark colours that follow the desktop. Many getters first test m_materials and
 * return a semantic system colour or transparent; without materials, the greys are either tinted
 * with the accent's hue or, for a blue desktop accent, fixed neutral values. Some colours skip one
 * or both tests, so read each method before assuming the pattern. Private helpers such as
 * baseBackgroundColor() and labelColor() make the choice once for several public getters, and
 * accentColor() shares its rule with MacSystemLightTheme.
 */
#include "OndrixMacEditor/Themes/MacSystemDarkTheme.h"

#include "OndrixMacEditor/Themes/MacSystemLightTheme.h"
#include "OndrixMacEditor/Themes/ThemeColors.h"
#include "OndrixMacEditor/Themes/ThemePreferenceKeys.h"

namespace ondrix {

using namespace ThemeColors;

MacSystemDarkTheme::MacSystemDarkTheme(bool useBackgroundMaterials, DesktopAccent desktopAccent)
    : MacOndrixDarkTheme(std::move(desktopAccent)), m_materials(useBackgroundMaterials) {}

// The first call reads the preference and stores it in the member, so a later change to the
// preference is not seen by this theme object.
bool MacSystemDarkTheme::useSystemBlueAccent() const { return readOnce(m_useSystemBlueAccent, ThemePreferenceKeys::useSystemBlueAccent()); }

bool MacSystemDarkTheme::useOndrixOrangeAccent() const { return readOnce(m_useOndrixOrangeAccent, ThemePreferenceKeys::useOndrixOrangeAccent()); }

// The two nullopt arguments leave hue and alpha as the accent has them.
Color MacSystemDarkTheme::tinted(double saturation, double brightness) const {
    return modify(accentColor(), std::nullopt, saturation, brightness, std::nullopt);
}

// Tests the desktop's own accent, while tinted() takes its hue from accentColor(), which may be
// the application's accent instead.
bool MacSystemDarkTheme::tintsGreys() const { return !isBlue(desktopAccent().controlAccentColor); }

Color MacSystemDarkTheme::accentColor() const { return desktopFollowingAccent(*this); }

Color MacSystemDarkTheme::labelColor() const { return m_materials ? system(SystemColorName::label) : white(221); }
Color MacSystemDarkTheme::dateFilterIconColor(bool selected) const { return selected ? SystemColor::black : labelColor(); }
// Fades the label colour, not the accent as the light theme does.
Color MacSystemDarkTheme::dimmedAccentColor() const { return withAlpha(labelColor(), 0.5); }
Color MacSystemDarkTheme::strongTextColor() const { return m_materials ? system(SystemColorName::controlText) : white(223); }
Color MacSystemDarkTheme::placeholderTextColor() const {
    return m_materials ? system(SystemColorName::placeholderText) : white(159);
}
Color MacSystemDarkTheme::inspectorDividerColor() const { return m_materials ? system(SystemColorName::separator) : white(102); }
// The label colour as the dark appearance draws it: the system colours here
// are already resolved for the dark appearance.
Color MacSystemDarkTheme::iconTintColor() const { return m_materials ? system(SystemColorName::label) : white(221); }
Color MacSystemDarkTheme::calendarButtonColor(bool enabled) const { return enabled ? baseBackgroundColor() : iconTintColor(); }

Color MacSystemDarkTheme::mutedTextColor() const { return tintsGreys() ? tinted(0.03, 0.55) : rgb(136, 138, 140); }

Color MacSystemDarkTheme::baseBackgroundColor() const {
    if (m_materials)
        return system(SystemColorName::controlBackground);
    return tintsGreys() ? tinted(0.07, 0.16) : rgb(39, 40, 42);
}

Color MacSystemDarkTheme::dateFilterFieldBackgroundColor(bool enabled) const {
    return enabled ? baseBackgroundColor() : menuItemSelectedBackgroundColor();
}
Color MacSystemDarkTheme::calendarDayMarkerColor(bool isToday) const { return isToday ? accentColor() : baseBackgroundColor(); }

// With materials there is no colour at all, which callers must handle as distinct from a
// transparent one.
std::optional<Color> MacSystemDarkTheme::inspectorSectionBackgroundColor() const {
    if (m_materials)
        return std::nullopt;
    return backgroundColor();
}

// The fallback runs without materials, where controlBackgroundColor() does not return transparent,
// so the window keeps an opaque fill.
Color MacSystemDarkTheme::windowBackgroundColor() const {
    return m_materials ? system(SystemColorName::windowBackground) : controlBackgroundColor(true);
}

// The highlighted flag counts only in the last step, for a blue accent without materials; a tinted
// background looks the same either way.
Color MacSystemDarkTheme::controlBackgroundColor(bool highlighted) const {
    if (m_materials)
        return transparent;
    if (tintsGreys())
        return tinted(0.09, 0.25);
    return highlighted ? rgb(58, 61, 64) : rgb(56, 56, 56);
}

Color MacSystemDarkTheme::toolbarBackgroundColor() const { return m_materials ? system(SystemColorName::grid) : transparent; }

Color MacSystemDarkTheme::sectionListHeaderBackgroundColor() const {
    return m_materials ? system(SystemColorName::windowBackground) : withAlpha(controlBackgroundColor(true), 0.96);
}

Color MacSystemDarkTheme::separatorColor() const {
    return m_materials ? system(SystemColorName::separator) : controlBackgroundColor(true);
}

Color MacSystemDarkTheme::headerBackgroundColor() const { return m_materials ? transparent : controlBackgroundColor(true); }

Color MacSystemDarkTheme::popoverHighlightColor() const {
    return m_materials ? withAlpha(tinted(0.05, 0.1), 0.8) : controlBackgroundColor(true);
}

// Does not depend on materials. Brightness 0.39 is about 99 and 0.35 about 89, close to the fixed
// greys, but the tinted versions are also slightly translucent.
Color MacSystemDarkTheme::selectionColor(bool focused) const {
    if (tintsGreys())
        return withAlpha(tinted(0.05, focused ? 0.39 : 0.35), 0.9);
    return focused ? rgb(97, 98, 100) : rgb(87, 88, 90);
}

// Tinted even when the desktop accent is blue. Fill and border are equal in both states, so the
// border does not stand out.
Color MacSystemDarkTheme::dateFilterBackgroundColor(bool selected) const { return selected ? accentColor() : tinted(0.03, 0.39); }
Color MacSystemDarkTheme::dateFilterBorderColor(bool selected) const { return selected ? accentColor() : tinted(0.03, 0.39); }

Color MacSystemDarkTheme::sectionListSeparatorColor() const {
    return m_materials ? system(SystemColorName::separator) : withAlpha(menuItemLabelColor(), 0.15);
}

// Without materials a selected row has the same fill as an unselected one.
Color MacSystemDarkTheme::sectionListItemBackgroundColor(bool selected) const {
    if (m_materials && selected)
        return system(SystemColorName::underPageBackground);
    return tinted(0.09, 0.15);
}

// Hovering a selected row gives it the unselected fill, which is a visible change only with
// materials.
Color MacSystemDarkTheme::sectionListItemHoverBackgroundColor(bool selected) const {
    return selected ? sectionListItemBackgroundColor(false) : withAlpha(tinted(0.05, 0.05), 0.7);
}

// Same near-black tint as hover, but at 0.6 instead of 0.7, so more of the background shows while
// pressed.
Color MacSystemDarkTheme::sectionListItemPressedBackgroundColor(bool selected) const {
    return selected ? sectionListItemBackgroundColor(false) : withAlpha(tinted(0.05, 0.05), 0.6);
}

Color MacSystemDarkTheme::sectionListItemBorderColor(bool) const { return white(72); }
Color MacSystemDarkTheme::sectionListItemSelectedBorderColor() const { return white(72); }
Color MacSystemDarkTheme::linkColor() const { return m_materials ? system(SystemColorName::link) : rgb(91, 154, 248); }
Color MacSystemDarkTheme::popoverHeaderBackgroundColor() const { return tinted(0.08, 0.2); }
Color MacSystemDarkTheme::borderSeparatorColor() const { return m_materials ? system(SystemColorName::separator) : white(102); }
Color MacSystemDarkTheme::textFieldBackgroundColor() const { return tinted(0.03, 0.3); }

Color MacSystemDarkTheme::menuItemSelectedBackgroundColor() const {
    if (m_materials)
        return system(SystemColorName::underPageBackground);
    return tintsGreys() ? tinted(0.05, 0.22) : rgb(53, 54, 56);
}

Color MacSystemDarkTheme::underPageColor() const {
    return m_materials ? system(SystemColorName::underPageBackground) : menuItemSelectedBackgroundColor();
}

// For a selected day the desktop accent decides, not materials: a grey accent gives black, others
// the window background.
Color MacSystemDarkTheme::calendarDayBackgroundColor(bool selected) const {
    if (!selected)
        return white(186);
    return isGray(desktopAccent().controlAccentColor) ? SystemColor::black : system(SystemColorName::windowBackground);
}

Color MacSystemDarkTheme::calendarBackgroundColor() const { return tinted(0.06, 0.19); }

} // namespace ondrix
