#pragma once
#include "OndrixWidgetKitExport.h"
#include <QtGlobal>

namespace ondrix {

/// A colour of the widget files: sRGB components and opacity from 0 to 1,
/// kept as written (no clamping), so a file read and written again is unchanged.
class ONDRIX_WIDGET_KIT_EXPORT WidgetColor {
public:
    constexpr WidgetColor() = default;
    constexpr WidgetColor(double red, double green, double blue, double alpha)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha) {}

    /// The accent of a list that names none: (246, 196, 66) / 255, opaque.
    static constexpr WidgetColor defaultAccent() { return {246.0 / 255.0, 196.0 / 255.0, 66.0 / 255.0, 1.0}; }
    /// The project colour of a note built in code without one.
    static constexpr WidgetColor defaultProjectColor() { return {0.49, 0.83, 0.47, 1.0}; }

    [[nodiscard]] constexpr double red() const { return m_red; }
    [[nodiscard]] constexpr double green() const { return m_green; }
    [[nodiscard]] constexpr double blue() const { return m_blue; }
    [[nodiscard]] constexpr double alpha() const { return m_alpha; }

    friend constexpr bool operator==(const WidgetColor &, const WidgetColor &) = default;

private:
    double m_red = 0.0;
    double m_green = 0.0;
    double m_blue = 0.0;
    double m_alpha = 0.0;
};

[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT size_t qHash(const WidgetColor &color, size_t seed = 0);

} // namespace ondrix
