/*
 * Reserves a fixed rectangle in a line of text for a small picture and paints the picture
 * stretched over it, or paints nothing without an image, so that an empty spacer still keeps its
 * width.
 */
#include "OndrixMacEditor/TextEditor/TextTokenAttachmentCell.h"
#include "Platform/Images/QtImage.h"
#include <QImage>
#include <QPainter>

namespace ondrix {

TextTokenAttachmentCell::TextTokenAttachmentCell(QSizeF size, double baselineOffset, std::optional<platform::Image> image)
    : m_size(size), m_baselineOffset(baselineOffset), m_image(std::move(image)) {}

TextTokenAttachmentCell::~TextTokenAttachmentCell() = default;

QRectF TextTokenAttachmentCell::cellFrame(platform::TextAttachment &, double, const platform::AttributedString *,
                                          qsizetype) {
    // With a size of 16 by 16 and a baselineOffset of 3 the frame is (0, -3, 16, 16).
    return QRectF(cellBaselineOffset(), cellSize());
}

void TextTokenAttachmentCell::draw(QPainter &painter, const QRectF &frame, platform::TextAttachment &,
                                   const TextAttachmentCellContext &) {
    if (!m_image || m_image->isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage picture = m_image->qImage();
    painter.drawImage(frame, picture, QRectF(QPointF(0, 0), QSizeF(picture.size())));
    painter.restore();
}

} // namespace ondrix
