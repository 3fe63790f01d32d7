/*
 * Gives PersistentCache the functions that turn images into file bytes and back.
 */
#include "TextTransformation/Attachments/PlatformImageCache.h"

#include "Platform/Images/ImageReading.h"

namespace ondrix {

PlatformImageCache::PlatformImageCache(const QString &persistingAt)
    : orvex::PersistentCache<platform::Image>(persistingAt, &PlatformImageCache::encoded, &PlatformImageCache::decoded) {}

QByteArray PlatformImageCache::encoded(const platform::Image &image) {
    // A width of 1300 still gives PNG, 1301 gives JPEG; an image that cannot be encoded yields an
    // empty array.
    const std::optional<QByteArray> data = image.width() > 1300 ? image.jpegData(0.8) : image.pngData();
    return data.value_or(QByteArray());
}

std::optional<platform::Image> PlatformImageCache::decoded(const QByteArray &data) {
    return platform::imageWithData(data);
}

} // namespace ondrix
