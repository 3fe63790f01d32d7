/*
 * Holds the colours a theme gets without naming them itself. Apart from the pop-up button
 * background and the search match yellows, which are fixed, each default calls other virtual
 * getters, so a theme that overrides a base colour moves everything derived from it. The accent
 * tints are computed in hue, saturation and brightness; the rest forward a colour or change its
 * alpha.
 */
#include "OndrixMacEditor/Themes/EditorTheme.h"

#include <algorithm>

#include "OndrixMacEditor/Themes/ThemeColors.h"

namespace ondrix {

using namespace ThemeColors;

EditorTheme::~EditorTheme() = default;

Color EditorTheme::accentBackgroundColor() const {
    const Color accent = accentColor();
    // Keeps 4 percent of the accent's saturation, so even a fully saturated accent (1.0) becomes a
    // near-white tint of 0.04 at full brightness.
    const double saturation = std::clamp(saturationComponent(accent) * 0.04, 0.0, 1.0);
    // A grey accent has no usable hue, so it takes a fixed light grey, which does not carry the
    // accent's alpha.
    if (saturation > 0)
        return colorWithHSB(hueComponent(accent), saturation, 1.0, accent.alpha());
    return whiteFraction(0.97);
}

Color EditorTheme::accentBorderColor() const {
    const Color accent = accentColor();
    const double saturation = std::clamp(saturationComponent(accent) * 0.36, 0.0, 1.0);
    // The clamp matters for bright accents: 0.5 becomes 0.65, but 0.9 would become 1.17 and is
    // held at 1.0.
    const double brightness = std::clamp(brightnessComponent(accent) * 1.3, 0.0, 1.0);
    if (saturation > 0)
        return colorWithHSB(hueComponent(accent), saturation, brightness, accent.alpha());
    return whiteFraction(0.8);
}

Color EditorTheme::accentColorOnHover() const { return blendedColor(accentColor(), 0.1, SystemColor::white); }
Color EditorTheme::accentColorOnPressed() const { return blendedColor(accentColor(), 0.1, SystemColor::black); }
Color EditorTheme::popUpButtonBackgroundColor() const { return transparent; }
Color EditorTheme::dateFilterTextColor() const { return tertiaryTextColor(); }
Color EditorTheme::attachmentTitleColor() const { return secondaryTextColor(); }
Color EditorTheme::attachmentBehindImageColor() const { return withAlpha(textColor(), 0.05); }
Color EditorTheme::attachmentBorderColor() const { return withAlpha(textColor(), 0.16); }
Color EditorTheme::attachmentContainerBackgroundColor() const { return backgroundColor(); }
Color EditorTheme::unscheduledReminderColor() const { return secondaryTextColor(); }
Color EditorTheme::completedReminderColor() const { return tertiaryTextColor(); }
Color EditorTheme::sectionListBackgroundColor() const { return backgroundColor(); }
Color EditorTheme::inspectorBackgroundColor() const { return backgroundColor(); }
Color EditorTheme::infoBadgeTextColor() const { return backgroundColor(); }
Color EditorTheme::inspectorHeaderTextColor() const { return secondaryLabelColor(); }
Color EditorTheme::inspectorHeaderHoverImageColor() const { return inspectorHeaderHoverTextColor(); }
// The badge's own colours follow the accent; its hover state is the accent's.
Color EditorTheme::infoBadgeColor() const { return accentColor(); }
// Hover and pressed start from the accent and not from infoBadgeColor, so a theme that overrides
// only infoBadgeColor must override these two as well to keep the three states in one hue.
Color EditorTheme::infoBadgeHoverColor() const { return accentColorOnHover(); }
Color EditorTheme::infoBadgePressedColor() const { return accentColorOnPressed(); }
Color EditorTheme::menuItemTextColor() const { return popoverTextColor(); }
Color EditorTheme::menuItemLabelColor() const { return popoverLabelColor(); }
Color EditorTheme::menuItemDisabledColor() const { return disabledTextColor(); }
Color EditorTheme::calendarHighlightColor() const { return popoverHighlightColor(); }
Color EditorTheme::calendarTextFieldBackgroundColor() const { return textFieldBackgroundColor(); }

Color EditorTheme::sectionListItemSearchMatchColor(bool whenSelected) const {
    return whenSelected ? Color(1.0, 0.91, 0.05, 1.0) : Color(1.0, 0.98, 0.66, 1.0);
}

} // namespace ondrix
