/*
 * Makes, reads, scales and encodes pictures with QImage and QImageReader. Pixels come out of an
 * `Image` through `qImage()`, and each result is wrapped in a new `Image`, so the codec holds no
 * state between calls. Both readers ask for the stored size and apply the pixel limit before they
 * decode anything. `read()` takes a device and a fixed set of formats; `readFitting()` takes a
 * path, works out a target size from the wanted maximum, and has fallbacks for files Qt cannot
 * read.
 */
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include "Platform/Images/ImageCodec.h"
#include "Platform/Images/ImageReading.h"
#include "Platform/Images/PlatformImage.h"
#include "Platform/Images/QtImage.h"

namespace platform {

namespace {

/// The Qt image formats read from shared input. Other plugins (TGA, MNG,
/// WBMP, icons of other systems) are left out: their formats are not among
/// the image types, and each extra parser is one more to trust.
const QSet<QByteArray> &readableQtFormats() {
    // Lower-case names, as `read()` lowers the detected format before it looks here. Some formats
    // stand under two spellings, so either one passes.
    static const QSet<QByteArray> formats = {"png", "jpeg", "jpg", "gif", "tiff", "tif", "webp", "bmp", "ico"};
    return formats;
}

/// Pictures through Qt's image readers and writers.
class QtImageCodec final : public ImageCodec {
public:
    // A width or height of zero or less makes a null QImage, which becomes an empty `Image`.
    [[nodiscard]] Image filled(int width, int height, quint32 rgb) const override {
        QImage image(width, height, QImage::Format_RGB32);
        // The top byte is alpha: 0x336699 becomes 0xFF336699, an opaque colour.
        image.fill(QColor::fromRgb(QRgb(0xFF000000u | rgb)));
        return Image(image);
    }

    [[nodiscard]] quint32 pixel(const Image &image, int x, int y) const override {
        const QImage pixels = image.qImage();
        // Gives 0xAARRGGBB. An empty image has no valid position, so it gives 0 like a point
        // outside; a fully transparent black pixel gives 0 too.
        return pixels.valid(x, y) ? pixels.pixel(x, y) : 0;
    }

    [[nodiscard]] std::optional<QByteArray> encoded(const Image &image, const char *format,
                                                   int quality) const override {
        const QImage pixels = image.qImage();
        if (pixels.isNull())
            return std::nullopt;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // The buffer writes straight into `bytes`. An unknown format name or a failed write ends
        // here as no value, never as partly written data.
        if (!buffer.open(QIODevice::WriteOnly) || !pixels.save(&buffer, format, quality))
            return std::nullopt;
        return bytes;
    }

    [[nodiscard]] Image overWhite(const Image &image) const override {
        const QImage pixels = image.qImage();
        // An empty image also reports no alpha channel and is returned as it is, so the painter
        // below always has pixels to work on.
        if (!pixels.hasAlphaChannel())
            return image;
        QImage opaque(pixels.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        // The painter's default mode blends by alpha: black at alpha 128 over white gives a grey
        // of about 127.
        painter.drawImage(0, 0, pixels);
        // Painting ends before the image is wrapped, because copying a QImage that still has an
        // active painter makes a deep copy.
        painter.end();
        return Image(opaque);
    }

    [[nodiscard]] Image scaledToFit(const Image &image, int width, int height) const override {
        // Width and height are a box, not the final size: 400x200 fitted into 100x100 gives
        // 100x50. A picture smaller than the box is enlarged to fit.
        return Image(image.qImage().scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    [[nodiscard]] std::optional<Image> read(QIODevice &device) const override {
        const QByteArray format = QImageReader::imageFormat(&device).toLower();
        if (format.isEmpty() || !readableQtFormats().contains(format))
            return std::nullopt;
        QImageReader reader(&device, format);
        reader.setAutoTransform(true);
        // The reader goes by the format checked above rather than letting the content choose
        // again.
        reader.setDecideFormatFromContent(false);
        // Comes from the picture's header where the format allows it, so a huge picture can be
        // refused before memory is taken for its pixels.
        const QSize size = reader.size();
        if (exceedsStoredPixelLimit(size))
            return std::nullopt;
        // The scaled size applies to the stored orientation; the automatic rotation follows it.
        if (const std::optional<QSize> decoded = decodedSizeFor(size))
            reader.setScaledSize(*decoded);
        QImage image;
        if (!reader.read(&image) || image.isNull())
            return std::nullopt;
        return Image(image);
    }

    [[nodiscard]] std::optional<Image> readFitting(const QString &path, std::optional<double> maximumWidth,
                                                  std::optional<double> maximumHeight) const override {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize stored = reader.size();
        if (exceedsStoredPixelLimit(stored))
            return std::nullopt;
        if (!reader.canRead()) {
            // HEIC and HEIF: the file's own thumbnail when it is large enough,
            // otherwise the picture decoded once and scaled down.
            QFile file(path);
            // `peek()` leaves the file position at the start, so `readAll()` below still gets the
            // whole file.
            if (file.open(QIODevice::ReadOnly) && looksLikeHEIF(file.peek(12)))
                return heifImageFitting(file.readAll(), [&](QSize shown) {
                    const qint64 longest = maximumPixelSize(std::pair<qint64, qint64>(shown.width(), shown.height()),
                                                            maximumWidth, maximumHeight);
                    // The limit is 64-bit; anything above the int range becomes the largest int
                    // instead of wrapping round.
                    return int(std::min<qint64>(longest, std::numeric_limits<int>::max()));
                });
            // Other formats Qt does not read decode whole, within the
            // decoder's own size limit, and are scaled down afterwards.
            const std::optional<Image> whole = imageWithContentsOfFile(path);
            if (!whole)
                return std::nullopt;
            const qint64 longest = maximumPixelSize(std::pair<qint64, qint64>(whole->width(), whole->height()),
                                                    maximumWidth, maximumHeight);
            // Each side is capped by the picture's own, so a small picture is not asked to grow:
            // 100x50 with a limit of 800 passes 100 and 50.
            return whole->resized(int(std::min<qint64>(longest, whole->width())),
                                  int(std::min<qint64>(longest, whole->height())));
        }
        const std::optional<std::pair<qint64, qint64>> size =
            stored.isValid() ? std::optional(std::pair<qint64, qint64>(stored.width(), stored.height())) : std::nullopt;
        const qint64 longest = maximumPixelSize(size, maximumWidth, maximumHeight);
        if (stored.isValid() && std::max(stored.width(), stored.height()) > longest) {
            // With 4000x3000 stored and a limit of 1000 the scale is 0.25 and the picture is
            // decoded at 1000x750. A very thin one, 5000x1 with a limit of 100, would round to a
            // height of 0, hence the minimum of 1 below.
            const double scale = double(longest) / double(std::max(stored.width(), stored.height()));
            reader.setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * scale))),
                                       std::max(1, int(std::lround(stored.height() * scale)))));
        } else if (!stored.isValid() || qint64(stored.width()) * qint64(stored.height()) > maximumDecodedPixelCount) {
            // Decoding at full size needs a known size within the pixel count. The product is
            // 64-bit because 50000x50000 already overflows an int.
            return std::nullopt;
        }
        QImage image;
        if (!reader.read(&image) || image.isNull())
            return std::nullopt;
        return Image(image);
    }

    // The primary screen's scale comes first, then the others in Qt's order. Without a GUI
    // application there are no screens to ask, and the list is empty.
    [[nodiscard]] QList<double> screenScales() const override {
        QList<double> scales;
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return scales;
        const QScreen *primary = QGuiApplication::primaryScreen();
        if (primary)
            scales.append(primary->devicePixelRatio());
        for (const QScreen *screen : QGuiApplication::screens())
            if (screen != primary)
                scales.append(screen->devicePixelRatio());
        return scales;
    }
};

} // namespace

} // namespace platform

/// What the platform calls when it loads this module, the first time a
/// picture is made.
extern "C" Q_DECL_EXPORT platform::ImageCodec *ondrixMakeImageCodec() {
    // The caller receives the only pointer to the new codec.
    return new platform::QtImageCodec;
}
