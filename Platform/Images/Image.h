#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QSharedDataPointer>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QImage;
QT_END_NAMESPACE

namespace platform {

class ImageData;

/// A decoded picture, as a value: copies share their pixels. It keeps the
/// toolkit's image type out of headers, so that code that only hands
/// pictures on (item providers, decoders, note text) builds without the
/// graphics library; code that draws converts with `qImage()`. The platform
/// library never links the graphics library: what needs it (decoding,
/// encoding, scaling) is done by the images module (`ImageCodec`), loaded
/// the first time a picture is made, so a program that never makes one never
/// loads the graphics library.
class ONDRIX_PLATFORM_EXPORT Image {
public:
    /// The empty image.
    Image();
    /// The conversions to and from the toolkit's image are defined in
    /// "Platform/Images/QtImage.h", which only code built against the
    /// graphics library includes.
    inline explicit Image(const QImage &image);
    Image(const Image &);
    Image(Image &&) noexcept;
    Image &operator=(const Image &);
    Image &operator=(Image &&) noexcept;
    ~Image();

    /// An opaque image of one colour (0xRRGGBB).
    [[nodiscard]] static Image filled(int width, int height, quint32 rgb);

    [[nodiscard]] bool isNull() const;
    [[nodiscard]] int width() const;
    [[nodiscard]] int height() const;
    /// The colour at a point as 0xAARRGGBB; 0 outside the image.
    [[nodiscard]] quint32 pixel(int x, int y) const;
    [[nodiscard]] inline QImage qImage() const;

    /// PNG data; none for the empty image.
    [[nodiscard]] std::optional<QByteArray> pngData() const;
    /// JPEG data at a compression quality from 0.0 (smallest) to 1.0 (best);
    /// transparent parts are laid over white, since JPEG has none. None for
    /// the empty image.
    [[nodiscard]] std::optional<QByteArray> jpegData(double compressionQuality) const;
    /// Data in the format the name gives ("PNG", "JPEG", "TIFF", "BMP",
    /// "GIF", "WEBP"); none when it cannot be written.
    [[nodiscard]] std::optional<QByteArray> encoded(const char *format) const;
    /// Scaled down, keeping its proportions, to fit inside width × height
    /// (4000 × 3000 into 800 × 800 gives 800 × 600); an image that already
    /// fits is returned unchanged, never enlarged.
    [[nodiscard]] Image resized(int toFitWidth, int toFitHeight) const;

private:
    /// The pixels are held as the toolkit's image, which only code built
    /// against the graphics library looks into (through QtImage.h).
    void setPixels(std::shared_ptr<const void> pixels, int width, int height);
    [[nodiscard]] const void *pixels() const;

    QSharedDataPointer<ImageData> d;
};

} // namespace platform
