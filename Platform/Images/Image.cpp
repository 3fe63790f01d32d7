#include "Platform/Images/Image.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSharedData>
#include <algorithm>
#include <cmath>

namespace platform {

class ImageData : public QSharedData {
public:
    QImage image;
};

Image::Image() : d(new ImageData) {}
Image::Image(const QImage &image) : d(new ImageData) { d->image = image; }
Image::Image(const Image &) = default;
Image::Image(Image &&) noexcept = default;
Image &Image::operator=(const Image &) = default;
Image &Image::operator=(Image &&) noexcept = default;
Image::~Image() = default;

Image Image::filled(int width, int height, quint32 rgb) {
    QImage image(std::max(0, width), std::max(0, height), QImage::Format_RGB32);
    image.fill(QColor::fromRgb(QRgb(0xFF000000u | rgb)));
    return Image(image);
}

bool Image::isNull() const { return d->image.isNull(); }
int Image::width() const { return d->image.width(); }
int Image::height() const { return d->image.height(); }

quint32 Image::pixel(int x, int y) const {
    if (!d->image.valid(x, y))
        return 0;
    return d->image.pixel(x, y);
}

QImage Image::qImage() const { return d->image; }

std::optional<QByteArray> Image::encoded(const char *format) const {
    if (d->image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !d->image.save(&buffer, format))
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> Image::pngData() const { return encoded("PNG"); }

std::optional<QByteArray> Image::jpegData(double compressionQuality) const {
    if (d->image.isNull())
        return std::nullopt;
    QImage opaque = d->image;
    if (opaque.hasAlphaChannel()) {
        opaque = QImage(d->image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, d->image);
    }
    const int quality = int(std::lround(std::clamp(compressionQuality, 0.0, 1.0) * 100));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !opaque.save(&buffer, "JPEG", quality))
        return std::nullopt;
    return bytes;
}

Image Image::resized(int toFitWidth, int toFitHeight) const {
    if (d->image.isNull() || toFitWidth <= 0 || toFitHeight <= 0)
        return *this;
    if (d->image.width() <= toFitWidth && d->image.height() <= toFitHeight)
        return *this;
    return Image(d->image.scaled(toFitWidth, toFitHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace platform
