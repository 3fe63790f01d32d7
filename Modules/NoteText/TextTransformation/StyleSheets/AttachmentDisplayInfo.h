#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include "Models/Attachment.h"
#include "TextTransformation/Attachments/AttachmentImageProvider.h"

namespace orvex {
template <typename Key, typename Value>
class Cache;
}

namespace ondrix {

/// What a style sheet needs to draw an attachment as a picture, and the
/// loading of that picture at a bounded size through the image cache.
struct ONDRIX_NOTE_TEXT_EXPORT AttachmentDisplayInfo : public AttachmentImageProvider {
    using ImageCache = orvex::Cache<QString, platform::Image>;

    /// Files of this size or more are not rendered as PDF pictures.
    static constexpr qint64 fileSizeLimit = 10000000;

    QString title;
    std::optional<QUrl> fileURL;
    Attachment::DisplayStyle displayStyle = Attachment::DisplayStyle::fullWidth;
    Attachment::DisplaySize displaySize = Attachment::DisplaySize::large;
    bool darkAppearance = false;
    bool lowResolution = false;
    /// Where display images are kept between draws; none until the
    /// attachment transformer hands one over.
    std::shared_ptr<ImageCache> attachmentImageCache;

    AttachmentDisplayInfo() = default;
    AttachmentDisplayInfo(QString title, std::optional<QUrl> fileURL, Attachment::DisplayStyle displayStyle,
                          Attachment::DisplaySize displaySize, bool darkAppearance, bool lowResolution);

    /// The largest backing scale of the screens, at least 1.0.
    [[nodiscard]] static double maximumBackingScale();
    [[nodiscard]] bool fileSizeIsBelowLimit() const;
    /// Whether the file can be shown as a picture: drawings always, PDF
    /// documents below the size limit, other files by extension alone, and
    /// files without an extension by opening them.
    [[nodiscard]] static bool canDisplayImage(const QUrl &forFileAt);
    [[nodiscard]] bool hasImageForDisplay() const override;
    [[nodiscard]] bool imageAdaptsToTheme() const override;
    /// The largest picture shown, in points (width, height).
    [[nodiscard]] std::pair<double, double> maximumImageDimensionsForDisplay() const;
    /// "IMG_2041@100~2.0", "IMG_2041@50~2.0-lowres", "IMG_2041_thumbnail",
    /// "Sketch_dark_thumbnail"; none without a file.
    [[nodiscard]] std::optional<QString> cachingIdentifier() const;
    /// The picture at its bounded size. The first page of a PDF document
    /// comes from `PDFPageRenderer`: none while it renders in the background.
    [[nodiscard]] std::optional<platform::Image> imageForDisplay() const override;
};

} // namespace ondrix
