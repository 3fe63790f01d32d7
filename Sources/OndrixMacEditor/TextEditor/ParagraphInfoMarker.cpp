#include "OndrixMacEditor/TextEditor/ParagraphInfoMarker.h"

#include <cmath>
#include "StyleKit/Graphics/BezierPath.h"
#include "StyleKit/Graphics/ColorOperations.h"
#include "StyleKit/Graphics/GraphicsContext.h"

namespace ondrix {

ParagraphInfoMarker ParagraphInfoMarker::make(const TextRangeAnchors &paragraph,
                                              const std::optional<TextRangeAnchors> &selection) {
    ParagraphInfoMarker marker;
    const qreal height = paragraph.rect.height();
    const qreal top = paragraph.rect.top();
    // std::round takes halves away from zero.
    marker.dotTop = std::round(paragraph.firstLine - top - dotRadius - 1);
    marker.bottomMargin = std::round(height - (paragraph.lastLine - top) - dotRadius);
    marker.imageSize = QSizeF(imageWidth, height + 4);
    marker.dotFilledWithColor = selection.has_value();
    if (minimumLineLength < height - marker.dotTop - marker.bottomMargin - 2 * gap) {
        const qreal x = inset + dotRadius;
        const qreal lineY = marker.dotTop + gap + 2 * dotRadius + gap;
        const qreal lineHeight = height - lineY - gap - marker.bottomMargin;
        marker.paragraphLine = QLineF(x, lineY, x, lineY + lineHeight);
        if (selection) {
            const qreal start = std::max(selection->rect.top() - top, lineY);
            const qreal length = selection->rect.bottom() - top - start;
            if (minimumLineLength < length)
                marker.selectionLine = QLineF(x, start, x, start + length);
        }
    }
    return marker;
}

ImagePtr ParagraphInfoMarker::image(const Color &color) const {
    const ParagraphInfoMarker marker = *this;
    return Image::withSize(imageSize, true, [marker, color](const QRectF &) {
        GraphicsContext *context = GraphicsContext::current();
        if (!context)
            return false;
        const auto strokeLine = [context](const QLineF &line, const Color &lineColor) {
            BezierPath path = BezierPath::rect(QRectF(line.p1(), QSizeF(0, line.dy())));
            path.setLineWidth(1);
            context->stroke(path, lineColor);
        };
        context->saveGState();
        if (marker.paragraphLine)
            strokeLine(*marker.paragraphLine, withAlphaComponent(color, 0.5));
        if (marker.selectionLine)
            strokeLine(*marker.selectionLine, color);
        context->restoreGState();
        BezierPath dot = BezierPath::oval(marker.dotRect());
        dot.setLineWidth(1);
        context->fill(dot, marker.dotFilledWithColor ? color : Color(1, 1, 1, 0.2));
        context->stroke(dot, color);
        return true;
    });
}

} // namespace ondrix
