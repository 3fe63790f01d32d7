#include <QImage>
#include <QSize>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <vector>
#include "Platform/Images/HeifDecoder.h"
#include "Platform/Images/ImageReading.h"
#include "Platform/Images/QtImage.h"

namespace platform {

namespace {

struct HeifContextDeleter {
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HeifHandleDeleter {
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct HeifImageDeleter {
    void operator()(heif_image *image) const { heif_image_release(image); }
};

using HeifContextPtr = std::unique_ptr<heif_context, HeifContextDeleter>;
using HeifHandlePtr = std::unique_ptr<heif_image_handle, HeifHandleDeleter>;

/// The file's context, read without copying the bytes (which must outlive it).
HeifContextPtr readHeifContext(const QByteArray &data) {
    HeifContextPtr context(heif_context_alloc());
    if (!context)
        return nullptr;
    // libheif refuses images wider or higher than this before decoding.
    heif_context_set_maximum_image_size_limit(context.get(), 32768);
    if (heif_context_read_from_memory_without_copy(context.get(), data.constData(), std::size_t(data.size()), nullptr)
            .code != heif_error_Ok)
        return nullptr;
    return context;
}

HeifHandlePtr primaryHeifHandle(heif_context *context) {
    heif_image_handle *handle = nullptr;
    if (heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok)
        return nullptr;
    return HeifHandlePtr(handle);
}

/// The size of an image as shown, its orientation applied.
QSize heifHandleSize(const heif_image_handle *handle) {
    return QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
}

/// One image of the file decoded whole; none when it stores more pixels than
/// any reader decodes (the planes alone would be too large to hold) or does
/// not decode.
std::optional<QImage> decodeHeifHandle(const heif_image_handle *handle) {
    const QSize size = heifHandleSize(handle);
    if (!size.isValid() || size.isEmpty() || exceedsStoredPixelLimit(size))
        return std::nullopt;
    const bool hasAlpha = heif_image_handle_has_alpha_channel(handle) != 0;
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle, &rawImage, heif_colorspace_RGB,
                          hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
                .code != heif_error_Ok ||
        !rawImage)
        return std::nullopt;
    std::unique_ptr<heif_image, HeifImageDeleter> image(rawImage);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The decoded image has its orientation applied, so its size may differ
    // from the stored one.
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    const int bytesPerPixel = hasAlpha ? 4 : 3;
    if (!plane || width <= 0 || height <= 0 || stride < width * bytesPerPixel)
        return std::nullopt;
    QImage result(width, height, hasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (result.isNull())
        return std::nullopt;
    for (int row = 0; row < height; ++row)
        std::memcpy(result.scanLine(row), plane + std::ptrdiff_t(row) * stride, std::size_t(width * bytesPerPixel));
    return result;
}

/// The smallest thumbnail the file stores for the image whose longer side
/// reaches `longestSide` and whose proportions are the image's own (a
/// thumbnail cut or turned differently would show another picture); none
/// when no thumbnail will do.
HeifHandlePtr heifThumbnailReaching(const heif_image_handle *image, int longestSide) {
    const int count = heif_image_handle_get_number_of_thumbnails(image);
    if (count <= 0)
        return nullptr;
    std::vector<heif_item_id> identifiers(std::size_t(count), 0);
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(image, identifiers.data(), count);
    const QSize imageSize = heifHandleSize(image);
    const double proportions = double(imageSize.width()) / double(imageSize.height());
    HeifHandlePtr best;
    for (int index = 0; index < listed; ++index) {
        heif_image_handle *raw = nullptr;
        if (heif_image_handle_get_thumbnail(image, identifiers[std::size_t(index)], &raw).code != heif_error_Ok || !raw)
            continue;
        HeifHandlePtr thumbnail(raw);
        const QSize size = heifHandleSize(thumbnail.get());
        if (size.isEmpty() || std::max(size.width(), size.height()) < longestSide)
            continue;
        // Thumbnails are scaled with whole pixels: allow the rounding of one.
        const double tolerance = 1.0 / double(std::min(size.width(), size.height()));
        if (std::abs(double(size.width()) / double(size.height()) / proportions - 1.0) > tolerance)
            continue;
        if (!best || qint64(size.width()) * size.height() <
                         qint64(heifHandleSize(best.get()).width()) * heifHandleSize(best.get()).height())
            best = std::move(thumbnail);
    }
    return best;
}

/// HEIC and HEIF through libheif.
class LibheifDecoder final : public HeifDecoder {
public:
    [[nodiscard]] std::optional<Image> primaryImage(const QByteArray &data) const override {
        const HeifContextPtr context = readHeifContext(data);
        const HeifHandlePtr handle = context ? primaryHeifHandle(context.get()) : nullptr;
        if (!handle)
            return std::nullopt;
        const std::optional<QImage> decoded = decodeHeifHandle(handle.get());
        if (!decoded)
            return std::nullopt;
        return Image(*decoded);
    }

    [[nodiscard]] std::optional<Image> imageFitting(const QByteArray &data,
                                                   const std::function<int(QSize)> &longestSideFor) const override {
        const HeifContextPtr context = readHeifContext(data);
        const HeifHandlePtr primary = context ? primaryHeifHandle(context.get()) : nullptr;
        if (!primary)
            return std::nullopt;
        const QSize size = heifHandleSize(primary.get());
        if (!size.isValid() || size.isEmpty())
            return std::nullopt;
        const int longest = std::max(size.width(), size.height());
        const int wanted = std::clamp(longestSideFor(size), 1, longest);
        std::optional<QImage> decoded;
        if (wanted < longest)
            if (const HeifHandlePtr thumbnail = heifThumbnailReaching(primary.get(), wanted))
                decoded = decodeHeifHandle(thumbnail.get());
        if (!decoded)
            decoded = decodeHeifHandle(primary.get());
        if (!decoded)
            return std::nullopt;
        // The bound is on the longer side, however the decoder turned the picture.
        if (std::max(decoded->width(), decoded->height()) > wanted)
            *decoded = decoded->scaled(wanted, wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return Image(*decoded);
    }
};

} // namespace

} // namespace platform

/// What the platform calls when it loads this module, the first time a HEIC
/// or HEIF picture is read.
extern "C" Q_DECL_EXPORT platform::HeifDecoder *ondrixMakeHeifDecoder() {
    return new platform::LibheifDecoder;
}
