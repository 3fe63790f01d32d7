#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QString>

namespace platform {

/// Replaces the file at `path` by `data` as one step: readers see the old
/// file or the whole new one, never a part. Returns false, with the reason in
/// `errorText` when given, if the data could not be written in full (a full
/// disk, a file-size limit, no permission); the old file is then untouched.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool writeFileAtomically(const QString &path, const QByteArray &data, QString *errorText = nullptr);

/// As `writeFileAtomically`, without waiting for the data to reach the disk:
/// for files that only save work (a token to go on from, a cache), which a
/// power cut may leave old, new or empty. Readers still see the old file or
/// the whole new one.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool writeFileAtomicallyWithoutFlush(const QString &path, const QByteArray &data,
                                                                          QString *errorText = nullptr);

} // namespace platform
