#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>

namespace orvex {

/// What `unzipped` inflates at most unless told otherwise: far above any
/// payload the library writes, far below what would exhaust memory.
inline constexpr qsizetype defaultMaximumUnzippedSize = qsizetype(256) * 1024 * 1024;

/// How hard `gzipped` tries: any level gives a standard member every reader
/// takes; `fastest` (the `gzip -1` level) spends a fraction of the time for
/// somewhat larger output.
enum class GzipLevel { standard, fastest };

/// One gzip member (RFC 1952) holding `data`, as the `gzip` tool writes it.
/// Throws `GzipError` only when the compressor fails.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QByteArray gzipped(const QByteArray &data, GzipLevel level = GzipLevel::standard);

/// The bytes of every gzip member in `data`, one after another, as `zcat`
/// gives them. Any standard member is read: with or without a name, comment,
/// extra field or header checksum. Throws `GzipError` when `data` is not gzip,
/// is damaged or truncated, has bytes after the last member, or inflates to
/// more than `maximumSize` bytes (checked while inflating, so a small bomb
/// never takes that memory).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QByteArray unzipped(const QByteArray &data, qsizetype maximumSize = defaultMaximumUnzippedSize);

} // namespace orvex
