#pragma once
#include <QRectF>
#include <optional>
#include "Platform/Images/Image.h"

class QPainter;

namespace ondrix {
class FullWidthImageRepresentation;
class HorizontalRuleWidget;
class TableWidget;
class ThumbnailAttachmentRepresentation;
} // namespace ondrix

// The drawing the painting module does for the note text, one function per
// kind of thing drawn.
namespace ondrix::painting {

[[nodiscard]] std::optional<platform::Image> fullWidthImage(const FullWidthImageRepresentation &representation,
                                                            double width, double height, bool drawFlipped);
[[nodiscard]] std::optional<platform::Image> thumbnailImage(const ThumbnailAttachmentRepresentation &representation,
                                                            double width, double height, bool drawFlipped);
void drawHorizontalRule(const HorizontalRuleWidget &widget, QPainter &painter);
void drawTable(TableWidget &widget, QPainter &painter, const QRectF &dirtyRect);

} // namespace ondrix::painting
