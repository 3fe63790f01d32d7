/*
 * Turns the bytes of an image file, from memory or from a path, into an Image. The first twelve
 * bytes decide the route: HEIF brands go to the installed HeifDecoder, everything else to the
 * installed ImageCodec through a QIODevice. Two pure size functions hold the pixel limits, and a
 * missing decoder or codec gives the same empty answer as undecodable data.
 */
#include "Platform/Images/ImageReading.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>
#include "Platform/Images/HeifDecoder.h"
#include "Platform/Images/ImageCodec.h"

namespace platform {

namespace {

/// HEIC and HEIF through the installed decoder, scaled down to the decoded
/// limit as every other format is.
std::optional<Image> readHeif(const QByteArray &data) {
    const std::shared_ptr<const HeifDecoder> decoder = HeifDecoder::installed();
    std::optional<Image> result = decoder ? decoder->primaryImage(data) : std::nullopt;
    if (!result)
        return std::nullopt;
    // decodedSizeFor answers none at or below the limit, and then the picture is kept as decoded.
    if (const std::optional<QSize> decoded = decodedSizeFor(QSize(result->width(), result->height())))
        *result = result->resized(decoded->width(), decoded->height());
    return result;
}

std::optional<Image> readWithCodec(QIODevice &device) {
    const std::shared_ptr<const ImageCodec> codec = ImageCodec::installed();
    return codec ? codec->read(device) : std::nullopt;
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

std::optional<QSize> decodedSizeFor(QSize size) {
    // The product is taken in 64 bits because two int sides can overflow 32. A picture of exactly
    // the limit is decoded whole.
    if (!size.isValid() || qint64(size.width()) * qint64(size.height()) <= maximumDecodedPixelCount)
        return std::nullopt;
    // Both sides shrink by the square root of the area ratio: 16384 × 8192 holds four times the
    // limit, so the scale is 0.5 and the result 8192 × 4096.
    const double scale = std::sqrt(double(maximumDecodedPixelCount) / (double(size.width()) * double(size.height())));
    // Truncation keeps the area within the limit; a very thin picture could lose its short side to
    // 0, hence the minimum of 1.
    return QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
}

bool exceedsStoredPixelLimit(QSize size) {
    // An invalid size is not refused here, and neither is one exactly at the limit, such as 16384
    // × 8192.
    return size.isValid() && qint64(size.width()) * qint64(size.height()) > maximumStoredPixelCount;
}

bool looksLikeHEIF(const QByteArray &data) {
    // Bytes 4 to 7 hold the box type and bytes 8 to 11 the major brand, so 12 bytes are enough.
    // Compatible brands further on are not looked at.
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
    return readWithCodec(buffer);
}

std::optional<Image> heifImageFitting(const QByteArray &data, const std::function<int(QSize)> &longestSideFor) {
    const std::shared_ptr<const HeifDecoder> decoder = HeifDecoder::installed();
    return decoder ? decoder->imageFitting(data, longestSideFor) : std::nullopt;
}

std::optional<Image> imageWithContentsOfFile(const QString &path) {
    // Directories and missing paths stop here, before any open.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // HEIF decodes from the whole file in memory; look at its header first.
    const QByteArray head = file.peek(12);
    if (looksLikeHEIF(head))
        return readHeif(file.readAll());
    return readWithCodec(file);
}

} // namespace platform
