#pragma once
#include "OndrixPlatformExport.h"
#include <QMetaType>
#include <QString>

namespace platform {

/// A colour in the device RGB space with alpha, components from 0 to 1, as
/// text attributes carry it. The named colours are the platform's.
class ONDRIX_PLATFORM_EXPORT Color {
public:
    constexpr Color() = default;
    static constexpr Color deviceRGB(double red, double green, double blue, double alpha = 1.0) {
        return Color(red, green, blue, alpha);
    }
    /// A grey: all three components `white`.
    static constexpr Color withWhite(double white, double alpha = 1.0) { return Color(white, white, white, alpha); }

    static constexpr Color black() { return Color(0, 0, 0, 1); }
    static constexpr Color white() { return Color(1, 1, 1, 1); }
    static constexpr Color orange() { return Color(1, 0.5, 0, 1); }
    static constexpr Color lightGray() { return Color(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1); }
    static constexpr Color clear() { return Color(0, 0, 0, 0); }

    [[nodiscard]] constexpr double red() const { return m_red; }
    [[nodiscard]] constexpr double green() const { return m_green; }
    [[nodiscard]] constexpr double blue() const { return m_blue; }
    [[nodiscard]] constexpr double alpha() const { return m_alpha; }

    [[nodiscard]] QString description() const;

    friend constexpr bool operator==(const Color &, const Color &) = default;

private:
    constexpr Color(double red, double green, double blue, double alpha)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha) {}
    double m_red = 0;
    double m_green = 0;
    double m_blue = 0;
    double m_alpha = 1;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Color)
