#include "Platform/Images/PlatformImage.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <cmath>
#include <limits>
#include "Platform/Images/ImageReading.h"
#include "Platform/Images/PDFDocumentRenderer.h"

namespace platform {

namespace {

QMutex extensionsMutex;
QMutex scalesMutex;
std::optional<QList<double>> scalesOverride;

QSet<QString> &storedExtensions() {
    static QSet<QString> extensions{
        "3fr",  "8bps", "arw",  "astc", "atx",  "avci", "bmp",  "bmpf", "cr2",  "cr3",  "crw",  "cur",  "dcr",
        "dds",  "dng",  "dxo",  "efx",  "erf",  "exr",  "fax",  "fff",  "g3",   "gif",  "giff", "hdr",  "heic",
        "heif", "icns", "ico",  "iiq",  "j2c",  "j2k",  "jfax", "jfif", "jfx",  "jp2",  "jpe",  "jpeg", "jpf",
        "jpg",  "jps",  "ktx",  "mos",  "mpo",  "mrw",  "nef",  "nrw",  "orf",  "pam",  "pbm",  "pct",  "pef",
        "pfm",  "pgm",  "pic",  "pict", "png",  "pngf", "ppm",  "ps",   "psb",  "psd",  "pvr",  "raf",  "raw",
        "rgb",  "rw2",  "rwl",  "sgi",  "sr2",  "srf",  "srw",  "targa", "tga", "tif",  "tiff", "tpic"};
    return extensions;
}

} // namespace

QSet<QString> imageExtensions() {
    const QMutexLocker lock(&extensionsMutex);
    return storedExtensions();
}

void setImageExtensions(const QSet<QString> &extensions) {
    const QMutexLocker lock(&extensionsMutex);
    storedExtensions() = extensions;
}

bool isImage(const QByteArray &data) {
    return imageWithData(data).has_value();
}

bool isImage(const QString &path, bool byLoadingImage) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (!byLoadingImage && !extension.isEmpty())
        return imageExtensions().contains(extension);
    return imageWithContentsOfFile(path).has_value();
}

qint64 maximumPixelSize(std::optional<std::pair<qint64, qint64>> pixelSize, std::optional<double> maximumWidth,
                        std::optional<double> maximumHeight) {
    const double maximum = maximumWidth ? *maximumWidth : maximumHeight.value_or(0);
    if (!pixelSize || pixelSize->first <= 0 || pixelSize->second <= 0)
        return qint64(maximum);
    // Along the limited side the picture stays within the maximum; the
    // other side may be longer, and the loader limits the longer side.
    const double along = double(maximumWidth ? pixelSize->first : pixelSize->second);
    const double across = double(maximumWidth ? pixelSize->second : pixelSize->first);
    return qint64(std::max(maximum, std::ceil(std::min(maximum / along, 1.0) * across)));
}

std::optional<Image> imageWithContentsOfFile(const QString &path, std::optional<double> maximumWidth,
                                             std::optional<double> maximumHeight) {
    if (maximumWidth && maximumHeight)
        qFatal("We currently only support providing a maximum width OR height");
    if (!maximumWidth && !maximumHeight)
        return imageWithContentsOfFile(path);
    const double given = maximumWidth ? *maximumWidth : *maximumHeight;
    if (!std::isfinite(given) || given < 1)
        return std::nullopt;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (exceedsStoredPixelLimit(stored))
        return std::nullopt;
    if (!reader.canRead()) {
        // HEIC and HEIF: the file's own thumbnail when it is large enough,
        // otherwise the picture decoded once and scaled down.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && looksLikeHEIF(file.peek(12)))
            return heifImageFitting(file.readAll(), [&](QSize shown) {
                const qint64 longest = maximumPixelSize(std::pair<qint64, qint64>(shown.width(), shown.height()),
                                                        maximumWidth, maximumHeight);
                return int(std::min<qint64>(longest, std::numeric_limits<int>::max()));
            });
        // Other formats Qt does not read decode whole, within the decoder's
        // own size limit, and are scaled down afterwards.
        const std::optional<Image> whole = imageWithContentsOfFile(path);
        if (!whole)
            return std::nullopt;
        const qint64 longest = maximumPixelSize(std::pair<qint64, qint64>(whole->width(), whole->height()),
                                                maximumWidth, maximumHeight);
        return whole->resized(int(std::min<qint64>(longest, whole->width())), int(std::min<qint64>(longest, whole->height())));
    }
    const std::optional<std::pair<qint64, qint64>> size =
        stored.isValid() ? std::optional(std::pair<qint64, qint64>(stored.width(), stored.height())) : std::nullopt;
    const qint64 longest = maximumPixelSize(size, maximumWidth, maximumHeight);
    if (stored.isValid() && std::max(stored.width(), stored.height()) > longest) {
        const double scale = double(longest) / double(std::max(stored.width(), stored.height()));
        reader.setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * scale))),
                                   std::max(1, int(std::lround(stored.height() * scale)))));
    } else if (!stored.isValid() || qint64(stored.width()) * qint64(stored.height()) > maximumDecodedPixelCount) {
        return std::nullopt;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return Image(image);
}

double maximumBackingScale() {
    std::optional<QList<double>> overridden;
    {
        const QMutexLocker lock(&scalesMutex);
        overridden = scalesOverride;
    }
    QList<double> scales = overridden.value_or(QList<double>());
    if (!overridden && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        for (const QScreen *screen : QGuiApplication::screens())
            scales.append(screen->devicePixelRatio());
    double maximum = 1.0;
    for (const double scale : scales)
        // A screen reporting a non-finite or absurd scale is ignored: the
        // scale sizes images and goes into cache keys.
        if (std::isfinite(scale) && scale <= 16.0)
            maximum = std::max(maximum, scale);
    return maximum;
}

std::optional<double> mainScreenBackingScale() {
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !std::isfinite(screen->devicePixelRatio()) || screen->devicePixelRatio() <= 0)
        return std::nullopt;
    return screen->devicePixelRatio();
}

void setScreenBackingScalesOverride(const std::optional<QList<double>> &scales) {
    const QMutexLocker lock(&scalesMutex);
    scalesOverride = scales;
}

bool hasFirstPDFPage(const QString &path) {
    const std::shared_ptr<const PDFDocumentRenderer> renderer = PDFDocumentRenderer::installed();
    return renderer && renderer->hasFirstPage(path);
}

std::pair<double, double> pdfPageImageSize(double pageWidth, double pageHeight) {
    const double scale = std::max({pageWidth / 500.0, pageHeight / 500.0, 1.0});
    const double factor = 2.0 / scale;
    return {pageWidth * factor, pageHeight * factor};
}

std::optional<Image> firstPDFPageImage(const QString &path) {
    const std::shared_ptr<const PDFDocumentRenderer> renderer = PDFDocumentRenderer::installed();
    return renderer ? renderer->firstPageImage(path) : std::nullopt;
}

} // namespace platform
