#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include "Platform/Images/Image.h"

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace platform {

/// What pictures need of the graphics library: decoding, encoding, scaling
/// and the screens' scales. The graphics library brings a display stack
/// (EGL, X11, fonts) that a program handling notes without pictures never
/// needs, so the implementation lives in a module of its own (OndrixImages)
/// that is loaded the first time a codec is asked for. Where the module is
/// missing no picture decodes, and `Image` answers as the empty image.
class ONDRIX_PLATFORM_EXPORT ImageCodec {
public:
    ImageCodec() = default;
    ImageCodec(const ImageCodec &) = delete;
    ImageCodec &operator=(const ImageCodec &) = delete;
    virtual ~ImageCodec();

    /// What `Image::filled` answers.
    [[nodiscard]] virtual Image filled(int width, int height, quint32 rgb) const = 0;
    /// What `Image::pixel` answers for a picture that is not empty.
    [[nodiscard]] virtual quint32 pixel(const Image &image, int x, int y) const = 0;
    /// The picture in a format ("PNG", "JPEG", …) at a quality from 0 to 100
    /// (-1: the format's default); none when it cannot be written.
    [[nodiscard]] virtual std::optional<QByteArray> encoded(const Image &image, const char *format,
                                                           int quality) const = 0;
    /// The picture with its transparent parts laid over white.
    [[nodiscard]] virtual Image overWhite(const Image &image) const = 0;
    /// The picture scaled smoothly to fit width × height, keeping its proportions.
    [[nodiscard]] virtual Image scaledToFit(const Image &image, int width, int height) const = 0;
    /// The picture in a device holding an image file of a format this
    /// platform reads (told by the content), within the pixel limits of
    /// ImageReading.h; none for anything else.
    [[nodiscard]] virtual std::optional<Image> read(QIODevice &device) const = 0;
    /// What `imageWithContentsOfFile(path, maximumWidth, maximumHeight)`
    /// answers, given one maximum that is finite and at least 1.
    [[nodiscard]] virtual std::optional<Image> readFitting(const QString &path, std::optional<double> maximumWidth,
                                                          std::optional<double> maximumHeight) const = 0;
    /// The scales of the screens, the primary screen's first; empty without
    /// screens. Asked only while a graphical application runs.
    [[nodiscard]] virtual QList<double> screenScales() const = 0;

    /// The installed codec, the module's unless another was installed; null
    /// when there is none. Safe from any thread.
    [[nodiscard]] static std::shared_ptr<const ImageCodec> installed();
    /// Installs a codec (null removes it) and returns the one it replaces,
    /// the module's if none was installed before.
    static std::shared_ptr<const ImageCodec> install(std::shared_ptr<const ImageCodec> codec);
};

} // namespace platform
