/*
 * Works out how large an attachment's picture appears in the text column and hands the drawing to
 * the installed painting. Both public size methods end in fittedSize, which fits the provider's
 * picture into a box and enforces the minimum cell; they differ only in the box width they pass.
 * The picture is fetched from the provider on each call and its size is not stored here, so a
 * changed picture shows in the next result.
 */
#include "TextTransformation/Attachments/FullWidthImageRepresentation.h"

#include <cmath>
#include "TextTransformation/Attachments/AttachmentGeometry.h"
#include "TextTransformation/Attachments/NoteTextPainting.h"

namespace ondrix {

using namespace attachmentdrawing;

namespace {

// Missing and null images give 0 by 0, while a real image counts as at least 1 by 1.
QSizeF pixelSize(const std::optional<platform::Image> &image) {
    if (!image || image->isNull())
        return QSizeF(0, 0);
    return QSizeF(std::max(1, image->width()), std::max(1, image->height()));
}

} // namespace

FullWidthImageRepresentation::FullWidthImageRepresentation(std::shared_ptr<const AttachmentImageProvider> imageProvider,
                                                           AttachmentAppearance appearance,
                                                           Attachment::DisplaySize displaySize, double backingScale)
    : m_imageProvider(std::move(imageProvider)), m_appearance(std::move(appearance)), m_displaySize(displaySize),
      m_backingScale(sanitizedScale(backingScale)) {}

std::pair<double, double> FullWidthImageRepresentation::fittedSize(double boxWidth) const {
    // A NaN or infinite width falls back to 30, and so does a narrow or negative one.
    const double width = std::isfinite(boxWidth) ? std::max(boxWidth, minimumWidth) : minimumWidth;
    const QRectF rect = fitted(pixelSize(m_imageProvider->imageForDisplay()), QRectF(0, 0, width, maximumHeight));
    // The floor applies to each side by itself: a fitted 300 by 6 becomes 300 by 30, so the cell
    // may not keep the picture's proportions.
    return {std::max(rect.width(), minimumWidth), std::max(rect.height(), minimumHeight)};
}

std::pair<double, double> FullWidthImageRepresentation::size(double forAvailableWidth) const {
    // The padding comes off before scaling: 640 available with a raw value of 0.5 gives (640 - 40)
    // * 0.5 = 300.
    return fittedSize((forAvailableWidth - rightPaddingInLineFragment) * double(rawValue(m_displaySize)));
}

std::pair<double, double> FullWidthImageRepresentation::imageSize(double forAvailableWidth) const {
    return fittedSize(forAvailableWidth);
}

std::optional<platform::Image> FullWidthImageRepresentation::image(double forAvailableWidth, bool drawFlipped) const {
    const std::shared_ptr<const NoteTextPainting> painting = NoteTextPainting::installed();
    if (!painting)
        return std::nullopt;
    // The width counts as the cell's own here, so neither the line padding nor the display size is
    // applied.
    const std::pair<double, double> cell = imageSize(forAvailableWidth);
    return painting->fullWidthImage(*this, cell.first, cell.second, drawFlipped);
}

} // namespace ondrix
