/*
 * Makes colours and resolves them for the light or dark appearance. Fixed and named colours carry
 * both variants with them, whereas primary and secondary store none and get theirs in `resolved`.
 */
#include "OndrixWidgetKit/Display/Runtime/ViewStyle.h"

namespace ondrix::widgetui {

ViewColor ViewColor::sRGB(double red, double green, double blue, double opacity) {
    ViewColor color(Kind::fixed);
    color.m_light = QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
    // Both variants hold the same value, so `resolved` can treat fixed and named colours alike.
    color.m_dark = color.m_light;
    return color;
}

ViewColor ViewColor::named(const QString &name, const QColor &light, const QColor &dark) {
    ViewColor color(Kind::named);
    color.m_name = name;
    color.m_light = light;
    color.m_dark = dark;
    return color;
}

// The foregrounds follow the usual label colours: black or white, and the
// same at 60 % for secondary text.
QColor ViewColor::resolved(Appearance appearance) const {
    const bool dark = appearance == Appearance::dark;
    switch (m_kind) {
    case Kind::fixed:
    case Kind::named: return dark ? m_dark : m_light;
    case Kind::primary: return dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    // The alpha of 153 is 60 % of 255.
    case Kind::secondary: return dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
    }
    return {};
}

} // namespace ondrix::widgetui
