#pragma once
#include "OndrixWidgetKitExport.h"
#include <QColor>
#include <QString>
#include <optional>

namespace ondrix::widgetui {

// The value types a view tree is described with.

enum class Axis { horizontal, vertical };
enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

struct ONDRIX_WIDGET_KIT_EXPORT Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;
    static constexpr Alignment center() { return {}; }
    friend bool operator==(const Alignment &, const Alignment &) = default;
};

enum class TruncationMode { head, middle, tail };
enum class TextAlignment { leading, center, trailing };
enum class Appearance { light, dark };

enum class FontWeight { light, regular, semibold };

/// A font as views ask for it: the system font or a family by name, a size
/// in points and a weight. `resolvedFont` turns it into a font this machine has.
struct ONDRIX_WIDGET_KIT_EXPORT FontSpec {
    std::optional<QString> family;  ///< none: the system font
    double size = 13.0;
    FontWeight weight = FontWeight::regular;

    static FontSpec system(double size, FontWeight weight = FontWeight::regular) { return {std::nullopt, size, weight}; }
    static FontSpec custom(const QString &family, double size) { return {family, size, FontWeight::regular}; }
    friend bool operator==(const FontSpec &, const FontSpec &) = default;
};

/// A colour of a view: fixed sRGB components, the appearance's primary or
/// secondary foreground, or a named asset colour with a light and a dark variant.
class ONDRIX_WIDGET_KIT_EXPORT ViewColor {
public:
    enum class Kind { fixed, primary, secondary, named };

    /// No colour (transparent).
    ViewColor() = default;

    static ViewColor sRGB(double red, double green, double blue, double opacity = 1.0);
    static ViewColor primary() { return ViewColor(Kind::primary); }
    static ViewColor secondary() { return ViewColor(Kind::secondary); }
    static ViewColor named(const QString &name, const QColor &light, const QColor &dark);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &name() const { return m_name; }
    /// The colour in an appearance.
    [[nodiscard]] QColor resolved(Appearance appearance) const;

    friend bool operator==(const ViewColor &, const ViewColor &) = default;

private:
    explicit ViewColor(Kind kind) : m_kind(kind) {}
    Kind m_kind = Kind::fixed;
    QString m_name;
    QColor m_light;
    QColor m_dark;
};

} // namespace ondrix::widgetui
