#include "Platform/Images/ImageReading.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>
#include "Platform/Images/HeifDecoder.h"

namespace platform {

namespace {

/// The Qt image formats read from shared input. Other plugins (TGA, MNG,
/// WBMP, icons of other systems) are left out: their formats are not among
/// the image types, and each extra parser is one more to trust.
const QSet<QByteArray> &readableQtFormats() {
    static const QSet<QByteArray> formats = {"png", "jpeg", "jpg", "gif", "tiff", "tif", "webp", "bmp", "ico"};
    return formats;
}

QSize sizeWithin(QSize size, qint64 pixelCount) {
    const double scale = std::sqrt(double(pixelCount) / (double(size.width()) * double(size.height())));
    return QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
}

bool exceedsLimit(QSize size) {
    return size.isValid() && qint64(size.width()) * qint64(size.height()) > maximumDecodedPixelCount;
}

std::optional<Image> readWithQt(QIODevice &device) {
    const QByteArray format = QImageReader::imageFormat(&device).toLower();
    if (format.isEmpty() || !readableQtFormats().contains(format))
        return std::nullopt;
    QImageReader reader(&device, format);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (exceedsStoredPixelLimit(size))
        return std::nullopt;
    if (exceedsLimit(size))
        reader.setScaledSize(sizeWithin(size, maximumDecodedPixelCount));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return Image(image);
}

/// HEIC and HEIF through the installed decoder, scaled down to the decoded
/// limit as every other format is.
std::optional<Image> readHeif(const QByteArray &data) {
    const std::shared_ptr<const HeifDecoder> decoder = HeifDecoder::installed();
    std::optional<Image> result = decoder ? decoder->primaryImage(data) : std::nullopt;
    if (!result)
        return std::nullopt;
    const QSize size(result->width(), result->height());
    if (exceedsLimit(size))
        *result = Image(result->qImage().scaled(sizeWithin(size, maximumDecodedPixelCount), Qt::KeepAspectRatio,
                                                Qt::SmoothTransformation));
    return result;
}

} // namespace

const QStringList &imageTypes() {
    static const QStringList types = {
        QStringLiteral("public.jpeg"),         QStringLiteral("public.png"),  QStringLiteral("com.compuserve.gif"),
        QStringLiteral("public.tiff"),         QStringLiteral("public.heic"), QStringLiteral("public.heif"),
        QStringLiteral("org.webmproject.webp"), QStringLiteral("com.microsoft.bmp"),
        QStringLiteral("com.microsoft.ico"),
    };
    return types;
}

bool exceedsStoredPixelLimit(QSize size) {
    return size.isValid() && qint64(size.width()) * qint64(size.height()) > maximumStoredPixelCount;
}

bool looksLikeHEIF(const QByteArray &data) {
    if (data.size() < 12 || data.mid(4, 4) != "ftyp")
        return false;
    static const QSet<QByteArray> brands = {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1"};
    return brands.contains(data.mid(8, 4));
}

std::optional<Image> imageWithData(const QByteArray &data) {
    if (data.isEmpty())
        return std::nullopt;
    if (looksLikeHEIF(data))
        return readHeif(data);
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readWithQt(buffer);
}

std::optional<Image> heifImageFitting(const QByteArray &data, const std::function<int(QSize)> &longestSideFor) {
    const std::shared_ptr<const HeifDecoder> decoder = HeifDecoder::installed();
    return decoder ? decoder->imageFitting(data, longestSideFor) : std::nullopt;
}

std::optional<Image> imageWithContentsOfFile(const QString &path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // HEIF decodes from the whole file in memory; look at its header first.
    const QByteArray head = file.peek(12);
    if (looksLikeHEIF(head))
        return readHeif(file.readAll());
    return readWithQt(file);
}

} // namespace platform
