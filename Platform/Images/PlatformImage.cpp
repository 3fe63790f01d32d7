/*
 * Answers the questions attachment display asks about pictures, screens and PDF pages, mostly by
 * passing them on. Picture loading goes to ImageReading or the installed ImageCodec, and PDF work
 * to the installed PDFDocumentRenderer; when one is missing the answer is false, none or a
 * default. The extension set and the scale override are the only state kept here, each behind its
 * own mutex.
 */
#include "Platform/Images/PlatformImage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <cmath>
#include "Platform/Images/ImageCodec.h"
#include "Platform/Images/ImageReading.h"
#include "Platform/Images/PDFDocumentRenderer.h"

namespace platform {

namespace {

// Guards the set inside storedExtensions.
QMutex extensionsMutex;
QMutex scalesMutex;
// None means the screens are asked. A present but empty list is still an override, and makes
// maximumBackingScale answer 1.0.
std::optional<QList<double>> scalesOverride;

/// The screens' scales, the primary screen's first; none without a
/// graphical application. A program runs one only when it draws, and then
/// the graphics library is loaded already, so asking the images module
/// costs nothing more.
QList<double> screenScales() {
    const QCoreApplication *application = QCoreApplication::instance();
    // The class is tested by name, so this file needs no type from the graphics library.
    if (!application || !application->inherits("QGuiApplication"))
        return {};
    const std::shared_ptr<const ImageCodec> codec = ImageCodec::installed();
    return codec ? codec->screenScales() : QList<double>();
}

// Returns a reference to the one shared set, so callers must hold extensionsMutex for as long as
// they use it.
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
    // The return value is copied while the lock is held, so a later setImageExtensions does not
    // change a set already given out.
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
    // Only the part after the last dot counts: "scan.old.JPG" gives "jpg". The stored extensions
    // are lower case, so a set passed to setImageExtensions must be too.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (!byLoadingImage && !extension.isEmpty())
        return imageExtensions().contains(extension);
    return imageWithContentsOfFile(path).has_value();
}

qint64 maximumPixelSize(std::optional<std::pair<qint64, qint64>> pixelSize, std::optional<double> maximumWidth,
                        std::optional<double> maximumHeight) {
    const double maximum = maximumWidth ? *maximumWidth : maximumHeight.value_or(0);
    // Without a usable stored size the proportions are unknown, so the maximum itself limits the
    // longer side.
    if (!pixelSize || pixelSize->first <= 0 || pixelSize->second <= 0)
        return qint64(maximum);
    // Along the limited side the picture stays within the maximum; the
    // other side may be longer, and the loader limits the longer side.
    const double along = double(maximumWidth ? pixelSize->first : pixelSize->second);
    const double across = double(maximumWidth ? pixelSize->second : pixelSize->first);
    // With a maximum width of 800, a stored 4000 × 3000 gives 800, since the height shrinks to
    // 600. A stored 3000 × 4000 gives 1067, because the height must stay that long for the width
    // to come out near 800. Capping the ratio at 1.0 prevents enlarging: 100 × 2000 gives 2000.
    return qint64(std::max(maximum, std::ceil(std::min(maximum / along, 1.0) * across)));
}

std::optional<Image> imageWithContentsOfFile(const QString &path, std::optional<double> maximumWidth,
                                             std::optional<double> maximumHeight) {
    // qFatal ends the program, so the code below can rely on at most one maximum.
    if (maximumWidth && maximumHeight)
        qFatal("We currently only support providing a maximum width OR height");
    if (!maximumWidth && !maximumHeight)
        return imageWithContentsOfFile(path);
    const double given = maximumWidth ? *maximumWidth : *maximumHeight;
    // Refuses NaN, infinity and values below 1, which keeps the precondition stated for
    // ImageCodec::readFitting.
    if (!std::isfinite(given) || given < 1)
        return std::nullopt;
    const std::shared_ptr<const ImageCodec> codec = ImageCodec::installed();
    return codec ? codec->readFitting(path, maximumWidth, maximumHeight) : std::nullopt;
}

double maximumBackingScale() {
    std::optional<QList<double>> overridden;
    {
        // The lock covers only the copy. Asking the screens may load the images module, and that
        // happens after the lock is released.
        const QMutexLocker lock(&scalesMutex);
        overridden = scalesOverride;
    }
    QList<double> scales = overridden.value_or(QList<double>());
    if (!overridden)
        scales = screenScales();
    // Starting at 1.0 sets the floor: scales of 0.75, 2.0 and 40 give 2.0, and an empty list gives
    // 1.0.
    double maximum = 1.0;
    for (const double scale : scales)
        // A screen reporting a non-finite or absurd scale is ignored: the
        // scale sizes images and goes into cache keys.
        if (std::isfinite(scale) && scale <= 16.0)
            maximum = std::max(maximum, scale);
    return maximum;
}

std::optional<double> mainScreenBackingScale() {
    // Reads the screens directly, so the override set for maximumBackingScale has no effect here,
    // nor does its upper bound of 16.
    const QList<double> scales = screenScales();
    if (scales.isEmpty() || !std::isfinite(scales.first()) || scales.first() <= 0)
        return std::nullopt;
    return scales.first();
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
    // The 1.0 keeps small pages from being stretched to 500 points. A 612 × 792 page has scale
    // 1.584 and comes out at about 773 × 1000, while a 300 × 400 page has scale 1 and is simply
    // doubled to 600 × 800. Callers must pass finite, positive sides.
    const double scale = std::max({pageWidth / 500.0, pageHeight / 500.0, 1.0});
    const double factor = 2.0 / scale;
    return {pageWidth * factor, pageHeight * factor};
}

std::optional<Image> firstPDFPageImage(const QString &path) {
    const std::shared_ptr<const PDFDocumentRenderer> renderer = PDFDocumentRenderer::installed();
    return renderer ? renderer->firstPageImage(path) : std::nullopt;
}

} // namespace platform
