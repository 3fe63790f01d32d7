#pragma once
#include <QByteArray>
#include <QImage>
#include <cstring>
#include <optional>
#include <libheif/heif.h>

namespace testsupport {

/// Builds HEIC files with libheif's own encoder, for tests and benchmarks of
/// the HEIF reader. Each file is made in memory; none when the library has
/// no HEVC encoder.
class HeifFixture {
public:
    /// The picture as the file's primary image, with `thumbnail` (scaled by
    /// the encoder to fit a square of `thumbnailBox` pixels) stored as its
    /// thumbnail when given.
    [[nodiscard]] static QByteArray heic(const QImage &picture, const std::optional<QImage> &thumbnail = std::nullopt,
                                         int thumbnailBox = 320) {
        heif_context *context = heif_context_alloc();
        heif_encoder *encoder = nullptr;
        if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
            heif_context_free(context);
            return {};
        }
        heif_encoder_set_lossy_quality(encoder, 90);
        heif_image *image = planeOf(picture);
        heif_image_handle *handle = nullptr;
        bool encoded = heif_context_encode_image(context, image, encoder, nullptr, &handle).code == heif_error_Ok;
        heif_image_release(image);
        if (encoded && thumbnail) {
            heif_image *small = planeOf(*thumbnail);
            heif_image_handle *thumbnailHandle = nullptr;
            encoded = heif_context_encode_thumbnail(context, small, handle, encoder, nullptr, thumbnailBox,
                                                    &thumbnailHandle)
                          .code == heif_error_Ok;
            if (thumbnailHandle)
                heif_image_handle_release(thumbnailHandle);
            heif_image_release(small);
        }
        if (handle)
            heif_image_handle_release(handle);
        heif_encoder_release(encoder);
        QByteArray bytes;
        if (encoded) {
            heif_writer writer{};
            writer.writer_api_version = 1;
            writer.write = [](heif_context *, const void *data, size_t size, void *userdata) {
                static_cast<QByteArray *>(userdata)->append(static_cast<const char *>(data), qsizetype(size));
                return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
            };
            heif_context_write(context, &writer, &bytes);
        }
        heif_context_free(context);
        return bytes;
    }

private:
    [[nodiscard]] static heif_image *planeOf(const QImage &source) {
        const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
        heif_image *image = nullptr;
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + std::ptrdiff_t(y) * stride, rgb.constScanLine(y), std::size_t(rgb.width()) * 3);
        return image;
    }
};

} // namespace testsupport
