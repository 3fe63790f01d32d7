#pragma once
#include <QString>
#include <optional>

namespace orvex {

class SQLiteError;

/// Whether SQLite found the file to be no database ("file is not a
/// database") or its content broken ("database disk image is malformed").
[[nodiscard]] bool isDamagedDatabaseError(const SQLiteError &error);

/// Moves a damaged SQLite file aside to "<path>.damaged-<UTC time>", its log
/// and index files ("-wal", "-shm") with it: a new file made in its place
/// must not take in the log of the damaged one. Gives the new path, or none
/// when a file could not be moved (what was moved stays moved).
[[nodiscard]] std::optional<QString> setDamagedDatabaseFileAside(const QString &path);

/// Removes the log and index files of a database file that is missing or
/// empty: SQLite would otherwise replay the log of a file that is gone into
/// the new one.
void removeOrphanedDatabaseLog(const QString &path);

} // namespace orvex
