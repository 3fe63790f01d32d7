#include "TextTransformation/Attachments/FullWidthImageRepresentation.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include "Platform/Images/QtImage.h"
#include "TextTransformation/Attachments/AttachmentDrawing.h"

namespace ondrix {

using namespace attachmentdrawing;

namespace {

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
    const double width = std::isfinite(boxWidth) ? std::max(boxWidth, minimumWidth) : minimumWidth;
    const QRectF rect = fitted(pixelSize(m_imageProvider->imageForDisplay()), QRectF(0, 0, width, maximumHeight));
    return {std::max(rect.width(), minimumWidth), std::max(rect.height(), minimumHeight)};
}

std::pair<double, double> FullWidthImageRepresentation::size(double forAvailableWidth) const {
    return fittedSize((forAvailableWidth - rightPaddingInLineFragment) * double(rawValue(m_displaySize)));
}

std::pair<double, double> FullWidthImageRepresentation::imageSize(double forAvailableWidth) const {
    return fittedSize(forAvailableWidth);
}

std::optional<platform::Image> FullWidthImageRepresentation::image(double forAvailableWidth, bool drawFlipped) const {
    // Plain variables: lambdas cannot capture structured bindings everywhere.
    const std::pair<double, double> cell = imageSize(forAvailableWidth);
    const double width = cell.first;
    const double height = cell.second;
    return makeImage(width, height, m_backingScale, drawFlipped, [&](QPainter &painter) {
        const std::optional<platform::Image> picture = m_imageProvider->imageForDisplay();
        const QRectF inner = QRectF(0, 0, width, height).adjusted(drawingPadding, drawingPadding, -drawingPadding, -drawingPadding);
        QRectF pictureRect = fitted(pixelSize(picture), inner);
        pictureRect.setSize(QSizeF(std::max(pictureRect.width(), 12.0), std::max(pictureRect.height(), 12.0)));
        if (m_appearance.drawsWhiteBackgroundForPrinting)
            painter.fillRect(QRectF(0, 0, width, height), Qt::white);
        const QColor behind = qColor(m_appearance.behindImageColor);
        const double coverage = std::min(pictureRect.width() / inner.width(), pictureRect.height() / inner.height());
        if (coverage < 0.9) {
            QPainterPath rounded;
            rounded.addRoundedRect(inner, cornerRadius, cornerRadius);
            painter.save();
            painter.setClipPath(rounded);
            painter.fillRect(inner, behind);
            painter.restore();
        }
        QPainterPath picturePath;
        picturePath.addRoundedRect(pictureRect, cornerRadius, cornerRadius);
        painter.save();
        painter.setClipPath(picturePath);
        painter.fillRect(pictureRect, behind);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (picture && !picture->isNull())
            painter.drawImage(pictureRect, picture->qImage());
        painter.restore();
    });
}

} // namespace ondrix
