#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>

namespace ondrix {

/// The format of image data as its leading bytes tell it.
enum class ImageFormat { png, jpg, gif, tiff, heic, webp, unknown };

/// The first byte decides: 0x89 PNG, 0xFF JPEG, "G" GIF, "I" or "M" TIFF;
/// "R" is WebP when the first twelve bytes read "RIFF", four bytes, "WEBP";
/// 0x00 is HEIC when bytes 8 to 11 read "heic", "heix", "hevc" or "hevx".
/// Anything else, and data without a byte, is `unknown`.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT ImageFormat imageFormat(const QByteArray &data);

} // namespace ondrix
