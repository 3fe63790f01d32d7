#include "OndrixMacEditor/TextEditor/FileAttachmentCell.h"
#include <QImage>
#include <QPainter>
#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Images/QtImage.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Attachments/PDFPageRenderer.h"
#include "TextTransformation/StyleSheets/FileAttachment.h"

namespace ondrix {

FileAttachmentCell::FileAttachmentCell() = default;
FileAttachmentCell::~FileAttachmentCell() = default;

QRectF FileAttachmentCell::cellFrame(platform::TextAttachment &attachment, double availableWidth,
                                     const platform::AttributedString *text, qsizetype characterIndex) {
    auto *file = dynamic_cast<FileAttachment *>(&attachment);
    if (!file || !text)
        return {};
    m_characterIndex = characterIndex;
    double headIndent = 0;
    if (characterIndex >= 0 && characterIndex < text->length()) {
        const QVariant style = text->attribute(platform::TextAttributeName::paragraphStyle, characterIndex);
        if (style.typeId() == qMetaTypeId<platform::TextParagraphStyle>())
            headIndent = style.value<platform::TextParagraphStyle>().headIndent;
    }
    return file->bounds(availableWidth - headIndent);
}

double FileAttachmentCell::opacity(const TextAttachmentCellContext &context) const {
    const bool selected = context.inTextView && m_characterIndex && !context.selectedRange.isNotFound() &&
                          context.selectedRange.contains(*m_characterIndex);
    return selected ? 0.7 : 1.0;
}

platform::Image FileAttachmentCell::image(const QRectF &withFrame, platform::TextAttachment &attachment) const {
    const auto *file = dynamic_cast<const FileAttachment *>(&attachment);
    if (!file)
        return {};
    const double scale = file->backingScale();
    // A page rendered since may replace the placeholder drawn before it.
    const quint64 pages = PDFPageRenderer::shared().generation();
    if (m_lastDrawn && m_lastDrawn->size == withFrame.size() && m_lastDrawn->backingScale == scale &&
        m_lastDrawn->renderedPages == pages)
        return m_lastDrawn->image;
    platform::Image drawn = file->image(withFrame.size()).value_or(platform::Image());
    m_lastDrawn = Drawn{withFrame.size(), scale, drawn, pages};
    return drawn;
}

void FileAttachmentCell::draw(QPainter &painter, const QRectF &frame, platform::TextAttachment &attachment,
                              const TextAttachmentCellContext &context) {
    if (auto *file = dynamic_cast<FileAttachment *>(&attachment); file && context.windowBackingScale > 0) {
        // A larger scale, such as the 4 of printing, stays.
        if (file->backingScale() <= 2)
            file->setBackingScale(context.windowBackingScale);
    }
    const platform::Image picture = image(frame, attachment);
    if (picture.isNull())
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity(context));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage pixels = picture.qImage();
    painter.drawImage(frame, pixels, QRectF(QPointF(0, 0), QSizeF(pixels.size())));
    painter.restore();
}

QString FileAttachmentCell::accessibilityRole() { return QStringLiteral("image"); }

QString FileAttachmentCell::accessibilityLabel() {
    return orvex::localized(QStringLiteral("models.attachmentDefaultName"), foundationBundle());
}

} // namespace ondrix
