#include "TextTransformation/ScreenStyleSheets/Theme.h"

#include <algorithm>
#include <cmath>

namespace ondrix {

using platform::Color;

platform::Color colorWithHue(double hue, double saturation, double brightness, double alpha) {
    const double h = (hue - std::floor(hue)) * 6.0;
    const int sector = int(h) % 6;
    const double f = h - std::floor(h);
    const double p = brightness * (1 - saturation);
    const double q = brightness * (1 - saturation * f);
    const double t = brightness * (1 - saturation * (1 - f));
    switch (sector) {
    case 0: return Color::deviceRGB(brightness, t, p, alpha);
    case 1: return Color::deviceRGB(q, brightness, p, alpha);
    case 2: return Color::deviceRGB(p, brightness, t, alpha);
    case 3: return Color::deviceRGB(p, q, brightness, alpha);
    case 4: return Color::deviceRGB(t, p, brightness, alpha);
    default: return Color::deviceRGB(brightness, p, q, alpha);
    }
}

HueSaturationBrightness hueSaturationBrightness(const platform::Color &color) {
    const double maximum = std::max({color.red(), color.green(), color.blue()});
    const double minimum = std::min({color.red(), color.green(), color.blue()});
    const double delta = maximum - minimum;
    double hue = 0;
    if (delta > 0) {
        if (maximum == color.red())
            hue = (color.green() - color.blue()) / delta;
        else if (maximum == color.green())
            hue = 2 + (color.blue() - color.red()) / delta;
        else
            hue = 4 + (color.red() - color.green()) / delta;
        hue /= 6;
        if (hue < 0)
            hue += 1;
    }
    return {hue, maximum > 0 ? delta / maximum : 0, maximum};
}

platform::Color blended(const platform::Color &color, double fraction, const platform::Color &with) {
    const double f = std::clamp(fraction, 0.0, 1.0);
    const auto mix = [f](double from, double to) { return from + (to - from) * f; };
    return Color::deviceRGB(mix(color.red(), with.red()), mix(color.green(), with.green()),
                            mix(color.blue(), with.blue()), mix(color.alpha(), with.alpha()));
}

platform::Color backgroundTint(const platform::Color &color) {
    const HueSaturationBrightness hsb = hueSaturationBrightness(color);
    const double saturation = std::clamp(hsb.saturation * 0.04, 0.0, 1.0);
    if (saturation == 0)
        return Color::withWhite(0.97, 1);
    return colorWithHue(hsb.hue, saturation, 1, color.alpha());
}

platform::Color borderTint(const platform::Color &color) {
    const HueSaturationBrightness hsb = hueSaturationBrightness(color);
    const double saturation = std::clamp(hsb.saturation * 0.36, 0.0, 1.0);
    if (saturation == 0)
        return Color::withWhite(0.8, 1);
    return colorWithHue(hsb.hue, saturation, std::clamp(hsb.brightness * 1.3, 0.0, 1.0), color.alpha());
}

Theme::~Theme() = default;

Color Theme::accentBackgroundColor() const { return backgroundTint(accentColor()); }
Color Theme::accentBorderColor() const { return borderTint(accentColor()); }
Color Theme::accentColorOnHover() const { return blended(accentColor(), 0.1, Color::white()); }
Color Theme::accentColorOnPressed() const { return blended(accentColor(), 0.1, Color::black()); }

Color Theme::sectionListItemSearchMatchColor(bool whenSelected) const {
    return whenSelected ? Color::deviceRGB(1, 0.91, 0.05, 1) : Color::deviceRGB(1, 0.98, 0.66, 1);
}

Color Theme::popUpButtonBackgroundColor() const { return Color::clear(); }
Color Theme::infoBadgeColor() const { return accentColor(); }
Color Theme::infoBadgeHoverColor() const { return accentColorOnHover(); }
Color Theme::infoBadgePressedColor() const { return accentColorOnPressed(); }
// Badge text stands on the accent colour like the window's own background.
Color Theme::infoBadgeTextColor() const { return backgroundColor(); }
Color Theme::sectionListBackgroundColor() const { return backgroundColor(); }
Color Theme::inspectorBackgroundColor() const { return backgroundColor(); }
Color Theme::dateFilterTextColor() const { return secondaryTextColor(); }
Color Theme::inspectorHeaderTextColor() const { return headerTextColor(); }
Color Theme::inspectorHeaderHoverImageColor() const { return accentColor(); }
Color Theme::menuItemTextColor() const { return textColor(); }
Color Theme::menuItemLabelColor() const { return tertiaryTextColor(); }
Color Theme::menuItemDisabledColor() const { return disabledTextColor(); }
Color Theme::calendarHighlightColor() const { return selectionColor(); }
Color Theme::calendarTextFieldBackgroundColor() const { return controlBackgroundColor(); }

} // namespace ondrix
