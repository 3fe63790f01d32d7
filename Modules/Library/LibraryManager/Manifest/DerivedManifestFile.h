#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QUrl>

namespace ondrix {

/// For a manifest whose entries its owner can learn again (a cache of what
/// is elsewhere): before it is opened, a file that SQLite finds damaged
/// anywhere ("not a database", a malformed page) is moved aside, so that the
/// manifest opens new and empty instead of stopping the library. Logs once,
/// as a warning, the damage and `whatFollows` (what the owner does about the
/// lost entries). Whether the file was damaged.
ONDRIX_LIBRARY_EXPORT bool setDamagedManifestFileAside(const QUrl &url, const QString &whatFollows);

/// Whether the manifest's file holds nothing yet: missing or empty.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT bool manifestFileIsMissingOrEmpty(const QUrl &url);

} // namespace ondrix
