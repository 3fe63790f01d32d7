#pragma once
#include "OndrixMacEditorExport.h"
#include <optional>

#include "StyleKit/Graphics/ColorOperations.h"

namespace ondrix::ThemeColors {

// The notation of the theme tables: grey levels and channels in 255ths,
// fractions where the table gives them.

[[nodiscard]] constexpr Color white(double level255) {
    return Color(level255 / 255.0, level255 / 255.0, level255 / 255.0, 1.0);
}
[[nodiscard]] constexpr Color whiteFraction(double level) { return Color(level, level, level, 1.0); }
[[nodiscard]] constexpr Color calibratedWhite(double level) { return Color(level, level, level, 1.0); }
[[nodiscard]] constexpr Color rgb(double red255, double green255, double blue255) {
    return Color(red255 / 255.0, green255 / 255.0, blue255 / 255.0, 1.0);
}
[[nodiscard]] constexpr Color withAlpha(const Color &color, double alpha) {
    return Color(color.red(), color.green(), color.blue(), alpha);
}
inline constexpr Color transparent{0.0, 0.0, 0.0, 0.0};

/// The colour with saturation and brightness replaced (each given), hue and
/// alpha kept, or replaced when given.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT Color modify(const Color &color, std::optional<double> hue, std::optional<double> saturation,
                           std::optional<double> brightness, std::optional<double> alpha);
/// The shorter way round the hue circle between the two, 0…0.5.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT double hueDistance(const Color &color, const Color &from);
/// Too little saturation to have a hue worth following.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT bool isGray(const Color &color);
/// A saturated colour whose hue lies in the blue band (hue 0.53…0.70, that is
/// about 190° to 250°).
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT bool isBlue(const Color &color);
/// Brightness replaced, the other components kept.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT Color withBrightness(const Color &color, double brightness);

} // namespace ondrix::ThemeColors
