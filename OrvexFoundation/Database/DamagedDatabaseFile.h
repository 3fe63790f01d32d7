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

/// What a clean read of the whole file proves holds until the file is
/// written or the machine restarts. The state of the SQLite file at `path`
/// a clean read is recorded against: the boot, the file's identity, size
/// and times (the write-ahead log is left out: SQLite checks the frames it
/// reads from it); none when it cannot be told. Take it before the read, so
/// that a write during the read makes it stale.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<QString> databaseFileState(const QString &path);
/// Whether the file at `path` was found sound by a whole read while in the
/// state it is in now (recorded with recordSoundDatabaseFile).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool isDatabaseFileKnownSound(const QString &path);
/// Records that a whole read found the file at `path`, in `state`, sound,
/// in a small file beside it ("<path>-sound"); a record that cannot be
/// written only has the next opening read the file again.
ORVEX_FOUNDATION_EXPORT void recordSoundDatabaseFile(const QString &path, const QString &state);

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
