/*
 * Holds a picture as shared, untyped pixels with their width and height, and leaves all pixel work
 * to the installed ImageCodec. Reading a colour, encoding and scaling test for the empty image
 * first and only then fetch the codec. Without a codec the answers fall back to an empty image, 0,
 * no data or the unchanged picture.
 */
#include "Platform/Images/Image.h"

#include <QSharedData>
#include <algorithm>
#include <cmath>
#include "Platform/Images/ImageCodec.h"

namespace platform {

class ImageData : public QSharedData {
public:
    // Null marks the empty image; isNull tests this alone, not the size.
    std::shared_ptr<const void> pixels;
    int width = 0;
    int height = 0;
};

Image::Image() : d(new ImageData) {}
Image::Image(const Image &) = default;
Image::Image(Image &&) noexcept = default;
Image &Image::operator=(const Image &) = default;
Image &Image::operator=(Image &&) noexcept = default;
Image::~Image() = default;

void Image::setPixels(std::shared_ptr<const void> pixels, int width, int height) {
    // Non-const access through d detaches first, so other copies of this Image keep their old
    // pixels.
    d->pixels = std::move(pixels);
    // Null pixels force the size to 0 × 0, whatever was passed.
    d->width = d->pixels ? width : 0;
    d->height = d->pixels ? height : 0;
}

const void *Image::pixels() const { return d->pixels.get(); }

Image Image::filled(int width, int height, quint32 rgb) {
    const std::shared_ptr<const ImageCodec> codec = ImageCodec::installed();
    return codec ? codec->filled(std::max(0, width), std::max(0, height), rgb) : Image();
}

bool Image::isNull() const { return !d->pixels; }
int Image::width() const { return d->width; }
int Image::height() const { return d->height; }

quint32 Image::pixel(int x, int y) const {
    if (!d->pixels || x < 0 || y < 0 || x >= d->width || y >= d->height)
        return 0;
    const std::shared_ptr<const ImageCodec> codec = ImageCodec::installed();
    return codec ? codec->pixel(*this, x, y) : 0;
}

std::optional<QByteArray> Image::encoded(const char *format) const {
    if (!d->pixels)
        return std::nullopt;
    const std::shared_ptr<const ImageCodec> codec = ImageCodec::installed();
    return codec ? codec->encoded(*this, format, -1) : std::nullopt;
}

std::optional<QByteArray> Image::pngData() const { return encoded("PNG"); }

std::optional<QByteArray> Image::jpegData(double compressionQuality) const {
    if (!d->pixels)
        return std::nullopt;
    const std::shared_ptr<const ImageCodec> codec = ImageCodec::installed();
    if (!codec)
        return std::nullopt;
    // 0.8 becomes 80, and 1.7 is clamped to 100. Clamping also keeps a negative quality from
    // reaching the codec as -1, which would mean the format's default.
    const int quality = int(std::lround(std::clamp(compressionQuality, 0.0, 1.0) * 100));
    return codec->encoded(codec->overWhite(*this), "JPEG", quality);
}

Image Image::resized(int toFitWidth, int toFitHeight) const {
    if (!d->pixels || toFitWidth <= 0 || toFitHeight <= 0)
        return *this;
    if (d->width <= toFitWidth && d->height <= toFitHeight)
        return *this;
    const std::shared_ptr<const ImageCodec> codec = ImageCodec::installed();
    // Without a codec the picture comes back at its full size, so the result may not fit the box.
    return codec ? codec->scaledToFit(*this, toFitWidth, toFitHeight) : *this;
}

} // namespace platform
