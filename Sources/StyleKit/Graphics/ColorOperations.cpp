/*
 * Converts colours to and from hue, saturation and brightness, and mixes them channel by channel.
 * For channels from 0 to 1, the three component readers and colorWithHSB undo each other up to
 * rounding.
 */
#include "StyleKit/Graphics/ColorOperations.h"

#include <algorithm>
#include <cmath>

namespace ondrix {

double hueComponent(const Color &c) {
    const double maxValue = std::max({c.red(), c.green(), c.blue()});
    const double minValue = std::min({c.red(), c.green(), c.blue()});
    const double delta = maxValue - minValue;
    // Equal channels have no hue; returning 0 also avoids dividing by zero.
    if (delta <= 0)
        return 0.0;
    double hue;
    // The largest channel picks the third of the circle: (0.2, 0.4, 0.8) gives −0.33 + 4, so hue
    // 0.61.
    if (maxValue == c.red())
        hue = std::fmod((c.green() - c.blue()) / delta, 6.0);
    else if (maxValue == c.green())
        hue = (c.blue() - c.red()) / delta + 2.0;
    else
        hue = (c.red() - c.green()) / delta + 4.0;
    hue /= 6.0;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives −0.083, which wraps to 0.917.
    if (hue < 0)
        hue += 1.0;
    return hue;
}

double saturationComponent(const Color &c) {
    const double maxValue = std::max({c.red(), c.green(), c.blue()});
    const double minValue = std::min({c.red(), c.green(), c.blue()});
    return maxValue <= 0 ? 0.0 : (maxValue - minValue) / maxValue;
}

double brightnessComponent(const Color &c) {
    return std::max({c.red(), c.green(), c.blue()});
}

Color colorWithHSB(double hue, double saturation, double brightness, double alpha) {
    // Hue 1 is the same red as 0; left at 6.0 it would reach the default case and turn magenta.
    const double h = (hue >= 1.0 ? 0.0 : hue) * 6.0;
    const int sector = static_cast<int>(std::floor(h));
    const double f = h - sector;
    const double p = brightness * (1 - saturation);
    // Across a sector q falls from brightness to p, while t rises from p to brightness.
    const double q = brightness * (1 - saturation * f);
    const double t = brightness * (1 - saturation * (1 - f));
    switch (sector) {
    case 0: return {brightness, t, p, alpha};
    case 1: return {q, brightness, p, alpha};
    case 2: return {p, brightness, t, alpha};
    case 3: return {p, q, brightness, alpha};
    case 4: return {t, p, brightness, alpha};
    default: return {brightness, p, q, alpha};
    }
}

Color blendedColor(const Color &c, double fraction, const Color &other) {
    const double keep = 1.0 - fraction;
    return {keep * c.red() + fraction * other.red(), keep * c.green() + fraction * other.green(),
            keep * c.blue() + fraction * other.blue(), keep * c.alpha() + fraction * other.alpha()};
}

Color withAlphaComponent(const Color &c, double alpha) { return {c.red(), c.green(), c.blue(), alpha}; }

} // namespace ondrix
