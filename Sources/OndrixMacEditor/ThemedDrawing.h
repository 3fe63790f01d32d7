#pragma once
#include <QRectF>
#include <QVariant>
#include <optional>

#include "StyleKit/Graphics/Image.h"

class QPainter;

namespace platform {
class Color;
}

namespace ondrix {

/// Paints a vector image into `target` at the painter's device pixel ratio,
/// tinted by source-atop when a colour is given (the glyph keeps its shape
/// and takes the colour).
void drawImage(QPainter &painter, const ImagePtr &image, const QRectF &target, const std::optional<Color> &tint);

[[nodiscard]] QColor toQColor(const Color &color);
[[nodiscard]] Color fromQColor(const QColor &color);
/// The same colour as a display attribute of note text.
[[nodiscard]] platform::Color toPlatformColor(const Color &color);
/// A colour as a layer value: none is the invalid value.
[[nodiscard]] QVariant colorValue(const std::optional<Color> &color);

} // namespace ondrix
