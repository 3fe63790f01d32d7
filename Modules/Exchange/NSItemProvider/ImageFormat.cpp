/*
 * Names an image format from its leading bytes alone. The first byte picks the case, and two of
 * the cases need twelve bytes to decide.
 */
#include "NSItemProvider/ImageFormat.h"

namespace ondrix {

namespace {

bool isASCII(QByteArrayView bytes) {
    for (const char byte : bytes) {
        // Where `char` is signed, a byte such as 0x89 would be negative without the cast and pass
        // as ASCII.
        if (static_cast<unsigned char>(byte) > 0x7F)
            return false;
    }
    return true;
}

} // namespace

ImageFormat imageFormat(const QByteArray &data) {
    // Empty data has no first byte to read: it names no format.
    if (data.isEmpty())
        return ImageFormat::unknown;
    switch (static_cast<unsigned char>(data.at(0))) {
    case 0x89:
        return ImageFormat::png;
    case 0xFF:
        return ImageFormat::jpg;
    case 0x47:
        return ImageFormat::gif;
    case 0x49:
    case 0x4D:
        return ImageFormat::tiff;
    case 0x52: {
        if (data.size() < 12)
            return ImageFormat::unknown;
        const QByteArrayView head(data.constData(), 12);
        if (isASCII(head) && head.startsWith("RIFF") && head.endsWith("WEBP"))
            return ImageFormat::webp;
        return ImageFormat::unknown;
    }
    case 0x00: {
        if (data.size() < 12)
            return ImageFormat::unknown;
        // The brand follows the first eight bytes: 00 00 00 18 "ftyp" "heic" gives `heic`, while
        // "mif1" in the same place gives `unknown`.
        const QByteArrayView brand(data.constData() + 8, 4);
        if (isASCII(brand) && (brand == "heic" || brand == "heix" || brand == "hevc" || brand == "hevx"))
            return ImageFormat::heic;
        return ImageFormat::unknown;
    }
    default:
        return ImageFormat::unknown;
    }
}

} // namespace ondrix
