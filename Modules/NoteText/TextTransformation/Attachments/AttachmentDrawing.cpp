/*
 * Turns platform colours and fonts into their Qt counterparts, fits pictures into boxes, and
 * renders a drawing callback into a platform image. makeImage takes its scale as given, so it must
 * be finite and positive; sanitizedScale yields such a value.
 */
#include "TextTransformation/Attachments/AttachmentDrawing.h"
#include "Platform/Images/QtImage.h"

#include <QPainter>
#include <cmath>

namespace ondrix::attachmentdrawing {

QColor qColor(const platform::Color &color) {
    return QColor::fromRgbF(float(color.red()), float(color.green()), float(color.blue()), float(color.alpha()));
}

QFont qFont(const platform::Font &font) {
    QFont result;
    if (!font.isSystemFont())
        result.setFamily(font.family());
    // A size that is zero, negative or not finite leaves Qt's default size in place.
    if (font.pointSize() > 0 && std::isfinite(font.pointSize()))
        result.setPointSizeF(font.pointSize());
    result.setBold(font.traits().testFlag(platform::FontTrait::bold) || font.weight() >= platform::Font::boldWeight);
    result.setItalic(font.traits().testFlag(platform::FontTrait::italic));
    return result;
}

QRectF fitted(QSizeF pixels, QRectF box) {
    if (pixels.width() <= 0 || pixels.height() <= 0)
        return QRectF(box.topLeft(), QSizeF(0, 0));
    // The 1.0 prevents enlargement. A 400 x 200 picture in a 100 x 100 box gets min(0.25, 0.5,
    // 1.0) = 0.25 and becomes 100 x 50.
    const double scale = std::min({box.width() / pixels.width(), box.height() / pixels.height(), 1.0});
    return QRectF(box.topLeft(), pixels * scale);
}

QRectF fittedCentred(QSizeF pixels, QRectF box) {
    QRectF rect = fitted(pixels, box);
    rect.moveCenter(box.center());
    return rect;
}

double sanitizedScale(double scale) {
    return std::isfinite(scale) && scale > 1.0 ? std::min(scale, 16.0) : 1.0;
}

std::optional<platform::Image> makeImage(double width, double height, double scale, bool flipped,
                                         const std::function<void(QPainter &)> &draw) {
    // The negated form also rejects NaN. The area limit counts square points, before the scale is
    // applied.
    if (!(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0 && width * height < 1e8))
        return std::nullopt;
    // Rounding up keeps a partly covered last pixel: 10.2 points at scale 2 need 21 pixels.
    const int pixelWidth = std::max(1, int(std::ceil(width * scale)));
    const int pixelHeight = std::max(1, int(std::ceil(height * scale)));
    QImage image(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    // A new QImage has undefined contents, so it must be cleared before painting.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is mirrored or handed on.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        draw(painter);
    }
    if (!flipped)
        image = image.mirrored(false, true);
    // Set only after painting: QPainter applies the device pixel ratio itself, so setting it
    // earlier would scale the drawing twice.
    image.setDevicePixelRatio(scale);
    return platform::Image(image);
}

} // namespace ondrix::attachmentdrawing
