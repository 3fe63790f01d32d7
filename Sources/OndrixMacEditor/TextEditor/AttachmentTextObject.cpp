/*
 * Sizes and paints the attachment found in a character's format, trying a cell first, then a
 * widget, then a decoded picture. Layout calls `intrinsicSize`, which records what `measure`
 * returns; painting later receives a rectangle and picks the route again in the same order, so
 * both must agree. The text callback may return null, and frames are then worked out without text.
 */
#include "OndrixMacEditor/TextEditor/AttachmentTextObject.h"
#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>
#include <cmath>
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Widgets/TextViewWidget.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

namespace ondrix {

namespace {

std::shared_ptr<platform::TextAttachment> attachmentTextObjectAttachment(const QTextFormat &format) {
    return platform::textAttachment(format.property(TextDocumentMirror::attachmentProperty));
}

} // namespace

AttachmentTextObject::AttachmentTextObject(std::function<const platform::AttributedString *()> text)
    : m_text(std::move(text)) {}

QSizeF AttachmentTextObject::pictureSize(const QImage &image) {
    if (image.isNull())
        return {};
    // Pictures are rendered at a backing scale recorded as their resolution
    // (72 dpi per point); anything below two points per pixel is one.
    const double dotsPerPoint = image.dotsPerMeterX() / (72.0 / 0.0254);
    // A 200 by 100 pixel image at 144 dpi has a scale of 2 and measures 100 by 50 points; at 96
    // dpi the ratio 1.33 rounds to 1 and the pixel size stands. The lower bound of 1 also prevents
    // a division by zero when the resolution is tiny or missing.
    const double scale = std::max(1.0, std::round(dotsPerPoint));
    return QSizeF(image.width() / scale, image.height() / scale);
}

QImage AttachmentTextObject::image(const std::shared_ptr<platform::TextAttachment> &attachment) {
    const auto found = m_images.constFind(attachment.get());
    if (found != m_images.cend())
        return found.value();
    QImage decoded;
    if (!attachment->contents().isEmpty())
        decoded.loadFromData(attachment->contents());
    // A null image is stored too, so contents that are empty or cannot be decoded are tried once
    // per attachment. Later calls return the stored image without reading the contents again.
    m_images.insert(attachment.get(), decoded);
    return decoded;
}

QRectF AttachmentTextObject::cellFrame(TextAttachmentCell &cell, platform::TextAttachment &attachment,
                                       QTextDocument *document, int positionInDocument) {
    // A document without a set text width reports a value that is not positive, so 400 stands in
    // for it.
    const qreal width = document->textWidth() > 0 ? document->textWidth() : 400;
    const platform::AttributedString *text = m_text();
    // The document can ask about a position at or past the end of the text; the cell then gets no
    // text and the attribute lookup is skipped.
    const bool inText = text && positionInDocument < text->length();
    QRectF frame = cell.cellFrame(attachment, width, inText ? text : nullptr, positionInDocument);
    if (inText) {
        const QVariant offset = text->attribute(platform::TextAttributeName::baselineOffset, positionInDocument);
        // With y pointing up, a positive offset raises the frame: an origin of -4 with an offset
        // of 2 becomes -2.
        if (offset.isValid())
            frame.translate(0, offset.toDouble());
    }
    return frame;
}

QSizeF AttachmentTextObject::intrinsicSize(QTextDocument *document, int positionInDocument, const QTextFormat &format) {
    const QSizeF size = measure(document, positionInDocument, format);
    if (const auto attachment = attachmentTextObjectAttachment(format))
        m_laidOutSizes.insert(attachment.get(), size);
    return size;
}

std::optional<QSizeF> AttachmentTextObject::laidOutSize(const platform::TextAttachment *attachment) const {
    const auto found = m_laidOutSizes.constFind(attachment);
    if (found == m_laidOutSizes.cend())
        return std::nullopt;
    return *found;
}

QSizeF AttachmentTextObject::measure(QTextDocument *document, int positionInDocument, const QTextFormat &format) {
    const auto attachment = attachmentTextObjectAttachment(format);
    if (!attachment)
        return {};
    if (const auto cell = attachmentCell(*attachment)) {
        // Only what stands above the baseline counts as the object's height.
        const QRectF frame = cellFrame(*cell, *attachment, document, positionInDocument);
        // A frame 20 high with its origin at -5 counts as 15. One lying wholly below the baseline,
        // 12 high at -20, would come out negative and counts as 0.
        return QSizeF(frame.width(), std::max<qreal>(0, frame.height() + frame.y()));
    }
    if (const auto widget = std::dynamic_pointer_cast<TextViewWidgetTextAttachment>(attachment)) {
        const qreal width = document->textWidth() > 0 ? document->textWidth() : 400;
        const platform::AttributedString *text = m_text();
        const bool inText = text && positionInDocument < text->length();
        // The widget is offered a line fragment as wide as the text and 20 high; the origin of the
        // bounds it returns is dropped.
        return attachmentBounds(*widget, inText ? text : nullptr, QRectF(0, 0, width, 20), QPointF(0, 0),
                                positionInDocument)
            .size();
    }
    return pictureSize(image(attachment));
}

void AttachmentTextObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document,
                                      int positionInDocument, const QTextFormat &format) {
    const auto attachment = attachmentTextObjectAttachment(format);
    if (!attachment)
        return;
    if (const auto cell = attachmentCell(*attachment)) {
        const QRectF frame = cellFrame(*cell, *attachment, document, positionInDocument);
        const TextAttachmentCellContext context = m_cellContext ? m_cellContext() : TextAttachmentCellContext();
        // The given rectangle has only the height above the baseline, so the full frame size is
        // used from its top. For the frame 20 high at -5, the rectangle is 15 high and the last 5
        // are painted below the baseline.
        cell->draw(*painter, QRectF(rect.topLeft(), frame.size()), *attachment, context);
        return;
    }
    if (const auto widget = std::dynamic_pointer_cast<TextViewWidgetTextAttachment>(attachment)) {
        // The widget's own view draws over a placed widget; only a character
        // still waiting for its view shows the frame.
        if (widget->associatedView())
            return;
        painter->save();
        painter->setPen(QPen(QColor(0, 0, 0, 60), 1));
        painter->setBrush(Qt::NoBrush);
        // The pen is centred on the outline, so insetting by half its width keeps the stroke
        // inside the rectangle.
        painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    }
    const QImage picture = image(attachment);
    // The image is scaled from its pixels into the rectangle, which was measured in points. A null
    // image leaves the place empty.
    if (!picture.isNull())
        painter->drawImage(rect, picture);
}

} // namespace ondrix
