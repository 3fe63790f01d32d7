/*
 * Does the colour arithmetic for themes and derives many interface colours from a few basic ones.
 * The tints take a colour apart into hue, saturation and brightness, weaken the saturation and
 * build a new colour from the result, while hover and pressed colours are mixed with white or
 * black. The remaining methods mostly pass on another theme colour, sometimes through two steps:
 * the hovered badge asks for the hovered accent, which blends the accent. Nothing is stored here,
 * so a changed accent shows up at the next call.
 */
#include "TextTransformation/ScreenStyleSheets/Theme.h"

#include <algorithm>
#include <cmath>

namespace ondrix {

namespace {

constexpr orvex::Color themeWhite(double level, double alpha = 1.0) { return orvex::Color(level, level, level, alpha); }
// Replaces the colour's own alpha and does not multiply the two.
constexpr orvex::Color withAlphaOf(const orvex::Color &color, double alpha) {
    return orvex::Color(color.red(), color.green(), color.blue(), alpha);
}

} // namespace

// Hue is a fraction of a full turn and wraps, so 1.25 and -0.75 both mean 0.25. The turn is cut
// into six sectors; in each, one channel has full brightness, one the lowest value p, and the
// third rises (t) or falls (q). Hue 0.5 at full saturation and brightness gives h = 3, f = 0 and
// so (0, 1, 1).
orvex::Color colorWithHue(double hue, double saturation, double brightness, double alpha) {
    const double h = (hue - std::floor(hue)) * 6.0;
    // The remainder matters when a tiny negative hue rounds up to a whole turn: h is then 6 and
    // has to count as sector 0.
    const int sector = int(h) % 6;
    const double f = h - std::floor(h);
    const double p = brightness * (1 - saturation);
    const double q = brightness * (1 - saturation * f);
    const double t = brightness * (1 - saturation * (1 - f));
    switch (sector) {
    case 0: return orvex::Color(brightness, t, p, alpha);
    case 1: return orvex::Color(q, brightness, p, alpha);
    case 2: return orvex::Color(p, brightness, t, alpha);
    case 3: return orvex::Color(p, q, brightness, alpha);
    case 4: return orvex::Color(t, p, brightness, alpha);
    default: return orvex::Color(brightness, p, q, alpha);
    }
}

// The largest channel picks the third of the colour circle and the other two give the place within
// it. For (0, 0.5, 1) blue is largest, so the hue is (4 - 0.5) / 6, about 0.583, with saturation
// and brightness 1. Alpha is not part of the result; callers carry it over themselves.
HueSaturationBrightness hueSaturationBrightness(const orvex::Color &color) {
    const double maximum = std::max({color.red(), color.green(), color.blue()});
    const double minimum = std::min({color.red(), color.green(), color.blue()});
    const double delta = maximum - minimum;
    double hue = 0;
    // Greys have no spread to divide by and keep hue 0, which only means something together with
    // their saturation of 0.
    if (delta > 0) {
        if (maximum == color.red())
            hue = (color.green() - color.blue()) / delta;
        else if (maximum == color.green())
            hue = 2 + (color.blue() - color.red()) / delta;
        else
            hue = 4 + (color.red() - color.green()) / delta;
        hue /= 6;
        // Only the red branch can go below zero: (1, 0, 0.5) gives -0.5 / 6 and becomes about
        // 0.917.
        if (hue < 0)
            hue += 1;
    }
    // Black has a maximum of 0, so its saturation is set to 0 without dividing.
    return {hue, maximum > 0 ? delta / maximum : 0, maximum};
}

// Fraction 0 gives the first colour and 1 the second; values outside are clamped. Alpha is mixed
// as well, so a translucent colour blended with an opaque one becomes a little more opaque.
orvex::Color blended(const orvex::Color &color, double fraction, const orvex::Color &with) {
    const double f = std::clamp(fraction, 0.0, 1.0);
    const auto mix = [f](double from, double to) { return from + (to - from) * f; };
    return orvex::Color(mix(color.red(), with.red()), mix(color.green(), with.green()), mix(color.blue(), with.blue()),
                        mix(color.alpha(), with.alpha()));
}

orvex::Color backgroundTint(const orvex::Color &color) {
    const HueSaturationBrightness hsb = hueSaturationBrightness(color);
    const double saturation = std::clamp(hsb.saturation * 0.04, 0.0, 1.0);
    // Without this, a grey would come out as plain white, since brightness is forced to 1 below.
    // The replacement is opaque whatever the input's alpha. A colour such as (0, 0.5, 1) goes on
    // with saturation 0.04 and becomes (0.96, 0.98, 1).
    if (saturation == 0)
        return themeWhite(0.97);
    return colorWithHue(hsb.hue, saturation, 1, color.alpha());
}

orvex::Color borderTint(const orvex::Color &color) {
    const HueSaturationBrightness hsb = hueSaturationBrightness(color);
    const double saturation = std::clamp(hsb.saturation * 0.36, 0.0, 1.0);
    if (saturation == 0)
        return themeWhite(0.8);
    // Brightness is raised by 30 percent and capped: 0.5 becomes 0.65, while 0.8 would reach 1.04
    // and stops at 1.
    return colorWithHue(hsb.hue, saturation, std::clamp(hsb.brightness * 1.3, 0.0, 1.0), color.alpha());
}

Theme::~Theme() = default;

orvex::Color Theme::accentBackgroundColor() const { return backgroundTint(accentColor()); }
orvex::Color Theme::accentBorderColor() const { return borderTint(accentColor()); }
// A tenth of the way to white, and below a tenth of the way to black: a channel at 0.5 becomes
// 0.55 on hover and 0.45 when pressed.
orvex::Color Theme::accentColorOnHover() const { return blended(accentColor(), 0.1, themeWhite(1)); }
orvex::Color Theme::accentColorOnPressed() const { return blended(accentColor(), 0.1, themeWhite(0)); }

orvex::Color Theme::sectionListItemSearchMatchColor(bool whenSelected) const {
    return whenSelected ? orvex::Color(1, 0.91, 0.05, 1) : orvex::Color(1, 0.98, 0.66, 1);
}

orvex::Color Theme::popUpButtonBackgroundColor() const { return orvex::Color(0, 0, 0, 0); }
orvex::Color Theme::infoBadgeColor() const { return accentColor(); }
orvex::Color Theme::infoBadgeHoverColor() const { return accentColorOnHover(); }
orvex::Color Theme::infoBadgePressedColor() const { return accentColorOnPressed(); }
// Badge text stands on the accent colour like the window's own background,
// and the note list and inspector share that background.
orvex::Color Theme::infoBadgeTextColor() const { return backgroundColor(); }
orvex::Color Theme::sectionListBackgroundColor() const { return backgroundColor(); }
orvex::Color Theme::inspectorBackgroundColor() const { return backgroundColor(); }
orvex::Color Theme::dateFilterTextColor() const { return tertiaryTextColor(); }
orvex::Color Theme::inspectorHeaderTextColor() const { return secondaryLabelColor(); }
orvex::Color Theme::inspectorHeaderHoverImageColor() const { return inspectorHeaderHoverTextColor(); }
orvex::Color Theme::menuItemTextColor() const { return popoverTextColor(); }
orvex::Color Theme::menuItemLabelColor() const { return popoverLabelColor(); }
orvex::Color Theme::menuItemDisabledColor() const { return disabledTextColor(); }
orvex::Color Theme::calendarHighlightColor() const { return popoverHighlightColor(); }
orvex::Color Theme::calendarTextFieldBackgroundColor() const { return textFieldBackgroundColor(); }

// Attachment cards and reminder icons follow the text and background colours.
orvex::Color Theme::attachmentTitleColor() const { return secondaryTextColor(); }
// Thin veils of the text colour, so they darken a light theme and lighten a dark one.
orvex::Color Theme::attachmentBehindImageColor() const { return withAlphaOf(textColor(), 0.05); }
orvex::Color Theme::attachmentBorderColor() const { return withAlphaOf(textColor(), 0.16); }
orvex::Color Theme::attachmentContainerBackgroundColor() const { return backgroundColor(); }
orvex::Color Theme::unscheduledReminderColor() const { return secondaryTextColor(); }
orvex::Color Theme::completedReminderColor() const { return tertiaryTextColor(); }

} // namespace ondrix
