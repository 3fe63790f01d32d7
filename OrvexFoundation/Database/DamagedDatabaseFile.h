#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <optional>

namespace orvex {

class SQLiteDatabase;
class SQLiteError;

/// Whether SQLite found the file to be no database ("file is not a
/// database") or its content broken ("database disk image is malformed").
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool isDamagedDatabaseError(const SQLiteError &error);

/// Why the SQLite file is damaged, when a read of every page of it (every
/// table and index, stopping at the first fault) finds a fault; none for a
/// sound, missing or empty file, and for a file that cannot be read for
/// another reason (busy, say), which its own opening then meets. A file of
/// a hundred megabytes takes a fraction of a second, a usual one a few
/// milliseconds.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<QString> damageFoundByReadingWholeFile(const QString &path);
/// The same read over a connection already open to the file, which saves a
/// second opening (and the closing's checkpoint) of it.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<QString> damageFoundByReadingWholeFile(SQLiteDatabase &database);

/// Moves a damaged SQLite file aside to "<path>.damaged-<UTC time>", its log
/// and index files ("-wal", "-shm") with it: a new file made in its place
/// must not take in the log of the damaged one. Gives the new path, or none
/// when a file could not be moved (what was moved stays moved).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<QString> setDamagedDatabaseFileAside(const QString &path);

/// Removes the log and index files of a database file that is missing or
/// empty: SQLite would otherwise replay the log of a file that is gone into
/// the new one.
ORVEX_FOUNDATION_EXPORT void removeOrphanedDatabaseLog(const QString &path);

} // namespace orvex
