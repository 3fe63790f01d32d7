#pragma once
#include "OndrixNoteTextExport.h"
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include "Models/Attachment.h"
#include "Platform/Images/Image.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "TextTransformation/Attachments/AttachmentAppearance.h"

namespace orvex {
template <typename Key, typename Value>
class Cache;
} // namespace orvex

namespace ondrix {

class AttachmentRepresentation;
class AttachmentVisualContent;
struct AttachmentDisplayInfo;

/// The attachment character of a file attached to a paragraph: it decides
/// how the file is presented (a full-width picture or a thumbnail, with or
/// without its title), how much room that takes, and makes the picture,
/// cached under a key that changes with everything that changes the picture.
/// A platform subclass supplies file-type icons; the base draws nothing of
/// its own. Main thread only.
class ONDRIX_NOTE_TEXT_EXPORT FileAttachment : public platform::TextAttachment, public std::enable_shared_from_this<FileAttachment> {
public:
    using ImageCache = orvex::Cache<QString, platform::Image>;

    FileAttachment(std::shared_ptr<const AttachmentDisplayInfo> displayInfo, AttachmentAppearance appearance);
    ~FileAttachment() override;

    [[nodiscard]] const std::shared_ptr<const AttachmentDisplayInfo> &displayInfo() const { return m_displayInfo; }
    [[nodiscard]] const AttachmentAppearance &appearance() const { return m_appearance; }

    /// Where finished pictures are kept; none by default.
    [[nodiscard]] const std::shared_ptr<ImageCache> &imageCache() const { return m_imageCache; }
    void setImageCache(std::shared_ptr<ImageCache> imageCache) { m_imageCache = std::move(imageCache); }

    /// The main screen's scale on first read (2 without a screen), then kept.
    [[nodiscard]] double backingScale() const;
    void setBackingScale(double backingScale) { m_backingScale = backingScale; }

    [[nodiscard]] Attachment::DisplayStyle displayStyle() const;
    [[nodiscard]] Attachment::DisplaySize displaySize() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] AttachmentVisualContent visualContent() const;
    /// A new presentation on every call.
    [[nodiscard]] std::unique_ptr<AttachmentRepresentation> representation() const;
    /// At the origin, as large as the presentation needs for the width.
    [[nodiscard]] QRectF bounds(double forAvailableWidth) const;
    /// The icon of a file type (the icon identifier the file-type registry
    /// gives); every concrete attachment supplies it.
    [[nodiscard]] virtual std::optional<platform::Image> iconProvider(const QString &forIconIdentifier) const;
    /// The picture for the cell, from the image cache when it holds it; none
    /// when the presentation cannot draw one.
    [[nodiscard]] std::optional<platform::Image> image(QSizeF forCellSize) const;

    /// "<base>-fullwidth~2.0", "<base>-pdf-4bdfa3~2.0", …: the base is the
    /// display info's caching identifier, or "Missing".
    [[nodiscard]] QString cachingIdentifier() const;

private:
    std::shared_ptr<const AttachmentDisplayInfo> m_displayInfo;
    AttachmentAppearance m_appearance;
    std::shared_ptr<ImageCache> m_imageCache;
    mutable std::optional<double> m_backingScale;
};

} // namespace ondrix
