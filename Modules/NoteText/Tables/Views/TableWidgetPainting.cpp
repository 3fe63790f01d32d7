/*
 * Hands the table's QPainter drawing to the installed NoteTextPainting, and paints nothing when
 * none is installed.
 */
#include "Tables/Views/TableWidget.h"
#include "TextTransformation/Attachments/NoteTextPainting.h"

namespace ondrix {

void TableWidget::draw(QPainter &painter, const QRectF &dirtyRect) {
    if (const std::shared_ptr<const NoteTextPainting> painting = NoteTextPainting::installed())
        painting->drawTable(*this, painter, dirtyRect);
}

} // namespace ondrix
