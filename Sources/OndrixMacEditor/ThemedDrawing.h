#pragma once
#include "OndrixMacEditorExport.h"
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
ONDRIX_MAC_EDITOR_EXPORT void drawImage(QPainter &painter, const ImagePtr &image, const QRectF &target, const std::optional<Color> &tint);

[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT QColor toQColor(const Color &color);
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT Color fromQColor(const QColor &color);
/// The same colour as a display attribute of note text.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT platform::Color toPlatformColor(const Color &color);
/// A colour as a layer value: none is the invalid value.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT QVariant colorValue(const std::optional<Color> &color);

} // namespace ondrix
