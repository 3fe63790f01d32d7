/*
 * Implements the note text's painting interface with Qt's painter and hands an instance to whoever
 * loads the module. Horizontal rules are drawn here; images, thumbnails and tables go on to the
 * free functions of the painting namespace. The class has no fields, so its calls depend on
 * nothing but their arguments.
 */
#include <QColor>
#include <QPainter>
#include <QPen>
#include "Painting/NoteTextPaintings.h"
#include "TextTransformation/Attachments/NoteTextPainting.h"
#include "TextTransformation/Widgets/HorizontalRuleWidget.h"

namespace ondrix::painting {

void drawHorizontalRule(const HorizontalRuleWidget &widget, QPainter &painter) {
    if (!painter.isActive())
        return;
    // The line runs at mid-height and stops 15 units before the right edge: bounds from 0 to 200
    // give a line from 0 to 185.
    const QRectF area = widget.bounds();
    const qreal middle = area.center().y();
    const orvex::Color color = widget.model().color();
    QPen pen(QColor::fromRgbF(float(color.red()), float(color.green()), float(color.blue()), float(color.alpha())));
    pen.setWidthF(0.5);
    // Save and restore keep the thin pen from leaking into what the caller draws next on the same
    // painter.
    painter.save();
    painter.setPen(pen);
    painter.drawLine(QPointF(area.left(), middle), QPointF(area.right() - 15, middle));
    painter.restore();
}

namespace {

/// The note text drawn with Qt's painter.
class NoteTextQtPainting final : public NoteTextPainting {
public:
    [[nodiscard]] std::optional<platform::Image> fullWidthImage(const FullWidthImageRepresentation &representation,
                                                               double width, double height,
                                                               bool drawFlipped) const override {
        // The namespace qualifier is essential: a bare name would find this member function first
        // and call it again without end. The same holds for the three overrides below.
        return painting::fullWidthImage(representation, width, height, drawFlipped);
    }
    [[nodiscard]] std::optional<platform::Image> thumbnailImage(const ThumbnailAttachmentRepresentation &representation,
                                                               double width, double height,
                                                               bool drawFlipped) const override {
        return painting::thumbnailImage(representation, width, height, drawFlipped);
    }
    void drawHorizontalRule(const HorizontalRuleWidget &widget, QPainter &painter) const override {
        painting::drawHorizontalRule(widget, painter);
    }
    void drawTable(TableWidget &widget, QPainter &painter, const QRectF &dirtyRect) const override {
        painting::drawTable(widget, painter, dirtyRect);
    }
};

} // namespace

} // namespace ondrix::painting

/// What the note text calls when it loads this module, the first time an
/// attachment, a rule or a table is drawn.
extern "C" Q_DECL_EXPORT ondrix::NoteTextPainting *ondrixMakeNoteTextPainting() {
    // Each call creates a new object that nothing here keeps or deletes, so it passes to the
    // caller. C linkage leaves the function name unmangled, which lets a loader find it by that
    // name.
    return new ondrix::painting::NoteTextQtPainting;
}
