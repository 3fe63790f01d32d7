/*
 * Sizes a thumbnail cell, finds the icon for content that is no picture and leaves the drawing to
 * the installed painting. image() passes itself to the painting, which can read the content, title
 * and icon back through the accessors.
 */
#include "TextTransformation/Attachments/ThumbnailAttachmentRepresentation.h"

#include "TextTransformation/Attachments/AttachmentGeometry.h"
#include "TextTransformation/Attachments/FileTypeRegistry.h"
#include "TextTransformation/Attachments/NoteTextPainting.h"

namespace ondrix {

using namespace attachmentdrawing;

ThumbnailAttachmentRepresentation::ThumbnailAttachmentRepresentation(AttachmentVisualContent content,
                                                                     std::optional<QString> title,
                                                                     AttachmentAppearance appearance,
                                                                     double backingScale, IconProvider iconProvider)
    : m_content(std::move(content)), m_iconProvider(std::move(iconProvider)), m_title(std::move(title)),
      m_appearance(std::move(appearance)), m_backingScale(sanitizedScale(backingScale)) {}

std::pair<double, double> ThumbnailAttachmentRepresentation::size(double) const {
    // Only the presence of a title counts, so an empty string still adds the title area: 60 + 110
    // = 170.
    return {m_title ? thumbnailAreaWidth + titleAreaWidth : thumbnailAreaWidth, thumbnailAreaHeight};
}

std::optional<platform::Image> ThumbnailAttachmentRepresentation::image(double forAvailableWidth, bool drawFlipped) const {
    // The shared pointer keeps the painting alive through the call even if another is installed
    // meanwhile.
    const std::shared_ptr<const NoteTextPainting> painting = NoteTextPainting::installed();
    if (!painting)
        return std::nullopt;
    const std::pair<double, double> cell = size(forAvailableWidth);
    return painting->thumbnailImage(*this, cell.first, cell.second, drawFlipped);
}

QString ThumbnailAttachmentRepresentation::iconIdentifier() const {
    // Looked up by file extension alone; the file's bytes play no part.
    return FileTypeRegistry::shared().bestRepresentation(m_content.fileExtension()).iconIdentifier();
}

std::optional<platform::Image> ThumbnailAttachmentRepresentation::iconImage() const {
    // An empty std::function would throw when called, so it is checked first.
    if (m_content.isImage() || !m_iconProvider)
        return std::nullopt;
    std::optional<platform::Image> icon = m_iconProvider(iconIdentifier());
    // A null image is turned into none, so callers have one case to test for a missing icon.
    if (icon && icon->isNull())
        return std::nullopt;
    return icon;
}

} // namespace ondrix
