/*
 * Sorts and adjusts theme colours by splitting them into hue, saturation and brightness,
 * rebuilding them where a component is replaced.
 */
#include "OndrixMacEditor/Themes/ThemeColors.h"

#include <cmath>

namespace ondrix::ThemeColors {

Color modify(const Color &color, std::optional<double> hue, std::optional<double> saturation,
             std::optional<double> brightness, std::optional<double> alpha) {
    return colorWithHSB(hue.value_or(hueComponent(color)), saturation.value_or(saturationComponent(color)),
                        brightness.value_or(brightnessComponent(color)), alpha.value_or(color.alpha()));
}

double hueDistance(const Color &color, const Color &from) {
    const double distance = std::fabs(hueComponent(color) - hueComponent(from));
    // Hue wraps at 1: 0.95 and 0.05 are 0.9 apart directly but only 0.1 across the wrap.
    return std::min(distance, 1.0 - distance);
}

bool isGray(const Color &color) { return saturationComponent(color) < 0.1; }

bool isBlue(const Color &color) {
    // A near-grey's hue hangs on tiny channel differences, so it is ruled out first.
    if (isGray(color))
        return false;
    const double hue = hueComponent(color);
    return hue >= 0.53 && hue <= 0.70;
}

Color withBrightness(const Color &color, double brightness) {
    return modify(color, std::nullopt, std::nullopt, brightness, std::nullopt);
}

} // namespace ondrix::ThemeColors
