#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <optional>

namespace orvex {

/// A colour as red, green, blue and alpha components from 0 to 1, kept free
/// of any drawing library so that records can carry colours.
class ORVEX_FOUNDATION_EXPORT Color {
public:
    constexpr Color() = default;
    constexpr Color(double red, double green, double blue, double alpha = 1.0)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha) {}

    /// "#" followed by exactly six hexadecimal digits (either case), read as
    /// red, green and blue bytes of an opaque colour; none for any other text.
    static std::optional<Color> withHexString(const QString &hexString);

    [[nodiscard]] constexpr double red() const { return m_red; }
    [[nodiscard]] constexpr double green() const { return m_green; }
    [[nodiscard]] constexpr double blue() const { return m_blue; }
    [[nodiscard]] constexpr double alpha() const { return m_alpha; }

    /// "#RRGGBB" in upper case, each component rounded to the nearest byte
    /// after clamping to 0…1; alpha is not written. `withHexString` reads it back.
    [[nodiscard]] QString hexString() const;

    friend constexpr bool operator==(const Color &, const Color &) = default;

private:
    double m_red = 0.0;
    double m_green = 0.0;
    double m_blue = 0.0;
    double m_alpha = 1.0;
};

} // namespace orvex
