#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QString>
#include <QSize>
#include <QStringList>
#include <functional>
#include <optional>
#include "Platform/Images/Image.h"

namespace platform {

/// The type identifiers of the image formats this platform decodes, in the
/// fixed order in which decoders offer them to an item provider: JPEG, PNG,
/// GIF, TIFF, HEIC, HEIF, WebP, BMP, ICO.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT const QStringList &imageTypes();

/// Images larger than this many pixels are decoded scaled down to about
/// this count, keeping their proportions, so that shared input cannot make
/// the process allocate without bound.
inline constexpr qint64 maximumDecodedPixelCount = qint64(1) << 25;
/// Pictures that store more pixels than this are not decoded at all: even
/// decoded scaled down, most formats read every stored pixel, and a small
/// file can declare billions of them (a PNG of zeros compresses a thousand
/// to one). Every reader here refuses them before reading any pixel.
inline constexpr qint64 maximumStoredPixelCount = 4 * maximumDecodedPixelCount;
/// The size a picture of this size is decoded at when it holds more than
/// `maximumDecodedPixelCount` pixels (its proportions kept); none when it
/// is decoded whole.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<QSize> decodedSizeFor(QSize size);
/// Whether a picture of this stored size is refused.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool exceedsStoredPixelLimit(QSize size);

/// The image in the bytes of an image file of one of `imageTypes()`, with
/// its EXIF orientation applied; none for anything else (the format is told
/// by the content, never by a name). HEIC and HEIF go through the installed
/// `HeifDecoder`; without one they are no picture.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<Image> imageWithData(const QByteArray &data);
/// The same for the file at a local path; none when it cannot be read.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<Image> imageWithContentsOfFile(const QString &path);

/// The picture in the bytes of a HEIC or HEIF file, scaled so that its
/// longer side is `longestSideFor` its shown size (never enlarged). When the
/// file stores a thumbnail of the picture at least that large, the smallest
/// such thumbnail is decoded instead of the picture; otherwise the picture
/// is decoded once. None when the bytes hold no such picture, or no
/// `HeifDecoder` is installed.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<Image> heifImageFitting(const QByteArray &data,
                                                    const std::function<int(QSize)> &longestSideFor);

/// Whether the bytes begin like an ISO base-media file whose brand is one of
/// the HEIF image brands.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool looksLikeHEIF(const QByteArray &data);

} // namespace platform
