#pragma once
#include "StyleKitExport.h"
#include "StyleKit/Graphics/GraphicsContext.h"

namespace ondrix {

// Colour arithmetic on exact double channels (QColor would round them to
// 16 bits). Hue, saturation and brightness are the standard HSB (HSV) model,
// each from 0 to 1.

[[nodiscard]] STYLE_KIT_EXPORT double hueComponent(const Color &color);
[[nodiscard]] STYLE_KIT_EXPORT double saturationComponent(const Color &color);
[[nodiscard]] STYLE_KIT_EXPORT double brightnessComponent(const Color &color);
[[nodiscard]] STYLE_KIT_EXPORT Color colorWithHSB(double hue, double saturation, double brightness, double alpha);
/// Each channel, alpha included, is (1 − fraction) × color's + fraction × other's.
[[nodiscard]] STYLE_KIT_EXPORT Color blendedColor(const Color &color, double fraction, const Color &other);
[[nodiscard]] STYLE_KIT_EXPORT Color withAlphaComponent(const Color &color, double alpha);

/// The platform's named colours the glyphs use (black, white, gray 0.5,
/// light gray 2/3, red).
namespace SystemColor {
inline constexpr Color black{0.0, 0.0, 0.0, 1.0};
inline constexpr Color white{1.0, 1.0, 1.0, 1.0};
inline constexpr Color gray{0.5, 0.5, 0.5, 1.0};
inline constexpr Color lightGray{2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1.0};
inline constexpr Color red{1.0, 0.0, 0.0, 1.0};
} // namespace SystemColor

} // namespace ondrix
