#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace platform {

/// Writes each file of `files` (path, data) as `writeFileAtomically` would,
/// one after the other in the order listed: each appears whole under its
/// name, and only once every file listed before it has. Their data is
/// flushed to disk together, before the first of them appears, rather than
/// file by file: one wait for the disk for the lot. A power cut thus leaves
/// the files in place in order up to some point, each whole, as writing them
/// one by one does. Returns how many are in place, from the first; fewer than
/// all, with the reason in `errorText` and the index of the file that could
/// not be written in `failed` when given, and errno set, when one could not.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT qsizetype writeFilesAtomicallyInOrder(const QList<std::pair<QString, QByteArray>> &files,
                                                                          QString *errorText = nullptr,
                                                                          qsizetype *failed = nullptr);

} // namespace platform
