#pragma once
#include "OndrixSyncExport.h"
#include <QByteArray>
#include <QVariantMap>
#include <optional>

namespace ondrix {

// Change-set, bundle and bundle-metadata files hold one payload's property
// dictionary as a JSON object, gzip-compressed. Readers accept any standard
// gzip member and any JSON layout; they refuse what inflates past the cap,
// so a small hostile file cannot take the memory.

/// The most a payload file may inflate to.
inline constexpr qsizetype maximumDropboxPayloadFileSize = qsizetype(128) * 1024 * 1024;

/// The file's bytes for a payload dictionary; none when it cannot be written.
[[nodiscard]] ONDRIX_SYNC_EXPORT std::optional<QByteArray> zippedJSONData(const QVariantMap &dictionary);
/// The JSON text inside a payload file; none when it is not gzip, is
/// damaged or inflates past `maximumSize`.
[[nodiscard]] ONDRIX_SYNC_EXPORT std::optional<QByteArray> unzippedPayloadJSON(const QByteArray &fileContents,
                                                            qsizetype maximumSize = maximumDropboxPayloadFileSize);
/// The dictionary of a payload file; none when it is not gzip of a JSON object.
[[nodiscard]] ONDRIX_SYNC_EXPORT std::optional<QVariantMap> dictionaryWithZippedJSONData(const QByteArray &fileContents,
                                                                      qsizetype maximumSize = maximumDropboxPayloadFileSize);
/// The dictionary of a payload's JSON text; none when it is not a JSON object.
[[nodiscard]] ONDRIX_SYNC_EXPORT std::optional<QVariantMap> dictionaryWithPayloadJSON(const QByteArray &json);

} // namespace ondrix
