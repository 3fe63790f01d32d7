#include "OndrixMacEditor/TextEditor/MacFileAttachment.h"
#include <QImage>
#include "OndrixMacEditor/TextEditor/FileAttachmentCell.h"
#include "Platform/Images/QtImage.h"
#include "StyleKit/StyleKitImage.h"

namespace ondrix {

MacFileAttachment::MacFileAttachment(std::shared_ptr<const AttachmentDisplayInfo> displayInfo,
                                     AttachmentAppearance appearance)
    : FileAttachment(std::move(displayInfo), std::move(appearance)), m_cell(std::make_shared<FileAttachmentCell>()) {}

MacFileAttachment::~MacFileAttachment() = default;

std::shared_ptr<TextAttachmentCell> MacFileAttachment::attachmentCell() const { return m_cell; }

std::optional<platform::Image> MacFileAttachment::iconProvider(const QString &forIconIdentifier) const {
    const StyleKitImage image = StyleKitImage::fromRawValue(forIconIdentifier).value_or(StyleKitImage::attachmentFile);
    const double side = 32 * backingScale();
    const QSizeF size = side == 0 ? image.canvasSize() : QSizeF(side, side);
    const ImagePtr icon = image.cachedImage(size, true, ResizingBehavior::aspectFit);
    if (!icon)
        return std::nullopt;
    return platform::Image(icon->render(1.0));
}

} // namespace ondrix
