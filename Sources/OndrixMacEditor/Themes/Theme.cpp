/*
 * Supplies colours that a theme can derive from a few basic ones, chiefly the accent. Each call
 * computes its result anew from the other colour methods and stores nothing, so a different accent
 * carries through to the hover, pressed, badge, border and background colours.
 */
#include "OndrixMacEditor/Themes/Theme.h"

#include <algorithm>

#include "OndrixMacEditor/Themes/ThemeColors.h"

namespace ondrix {

using namespace ThemeColors;

Theme::~Theme() = default;

Color Theme::accentBackgroundColor() const {
    const Color accent = accentColor();
    // Keeps the accent's hue but only a trace of its strength: saturation 0.8 becomes 0.032, a
    // near-white wash at full brightness.
    const double saturation = std::clamp(saturationComponent(accent) * 0.04, 0.0, 1.0);
    // A grey accent has no meaningful hue, so it gets a plain light grey instead.
    if (saturation > 0)
        return colorWithHSB(hueComponent(accent), saturation, 1.0, accent.alpha());
    return whiteFraction(0.97);
}

Color Theme::accentBorderColor() const {
    const Color accent = accentColor();
    const double saturation = std::clamp(saturationComponent(accent) * 0.36, 0.0, 1.0);
    // Brightening can overshoot, hence the clamp: 0.5 becomes 0.65, while 0.9 would give 1.17 and
    // is held at 1.
    const double brightness = std::clamp(brightnessComponent(accent) * 1.3, 0.0, 1.0);
    if (saturation > 0)
        return colorWithHSB(hueComponent(accent), saturation, brightness, accent.alpha());
    return whiteFraction(0.8);
}

// Hover blends towards white and pressed towards black by the same 0.1, so the two states move in
// opposite directions from the accent.
Color Theme::accentColorOnHover() const { return blendedColor(accentColor(), 0.1, SystemColor::white); }
Color Theme::accentColorOnPressed() const { return blendedColor(accentColor(), 0.1, SystemColor::black); }
Color Theme::popUpButtonBackgroundColor() const { return transparent; }
Color Theme::dateFilterTextColor() const { return tertiaryTextColor(); }
Color Theme::sectionListBackgroundColor() const { return backgroundColor(); }
Color Theme::inspectorBackgroundColor() const { return backgroundColor(); }
Color Theme::infoBadgeTextColor() const { return backgroundColor(); }
Color Theme::inspectorHeaderTextColor() const { return secondaryLabelColor(); }
Color Theme::inspectorHeaderHoverImageColor() const { return inspectorHeaderHoverTextColor(); }
// The badge's own colours follow the accent; its hover state is the accent's.
Color Theme::infoBadgeColor() const { return accentColor(); }
Color Theme::infoBadgeHoverColor() const { return accentColorOnHover(); }
Color Theme::infoBadgePressedColor() const { return accentColorOnPressed(); }
Color Theme::menuItemTextColor() const { return popoverTextColor(); }
Color Theme::menuItemLabelColor() const { return popoverLabelColor(); }
Color Theme::menuItemDisabledColor() const { return disabledTextColor(); }
Color Theme::calendarHighlightColor() const { return popoverHighlightColor(); }
Color Theme::calendarTextFieldBackgroundColor() const { return textFieldBackgroundColor(); }

Color Theme::sectionListItemSearchMatchColor(bool whenSelected) const {
    // The selected row gets the stronger yellow, with blue at 0.05 against 0.66. Both are opaque
    // and independent of the accent.
    return whenSelected ? Color(1.0, 0.91, 0.05, 1.0) : Color(1.0, 0.98, 0.66, 1.0);
}

} // namespace ondrix
