#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <memory>
#include <optional>

namespace orvex::detail {

/// A count of the writes into a store's database file, kept beside it in
/// `<database>-writes` (eight random bytes that name the count, then the
/// count itself), so that a reader can tell that nothing was written since
/// it last read the file without opening it.
///
/// Each write counts itself inside its transaction, under SQLite's write
/// lock (so writers count one after another), and keeps a shared flock()
/// on the count file from then until its transaction has ended. A reader
/// takes the count only under an exclusive lock it does not wait for, so a
/// count it takes is settled: every write counted in it has committed or
/// rolled back, and a write still to commit changes it. A process that dies
/// mid-write lets go of its lock with its life and leaves its count raised,
/// which only has readers read once more. The count is not flushed: a mark
/// names the boot it was taken in, so after a power cut no mark of before
/// is taken for the count as it was.
namespace ChangeLogWriteCount {

/// The companion file of the database file at `databasePath`.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString pathFor(const QString &databasePath);

/// Counts one more write into the file at `databasePath`; call it inside
/// the write's transaction and keep what it returns until the transaction
/// has ended, committed or rolled back. When the count cannot be kept, the
/// count file is removed (readers then find no mark and read the file); when
/// it cannot be removed either, throws SQLiteError, and nothing should be
/// written.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::shared_ptr<void> countWrite(const QString &databasePath);

/// A text naming the settled count of the file at `databasePath` with the
/// boot and the database file and its log as they are now: equal to a mark
/// taken earlier only when no write into that file was counted since and
/// the files look as they did; none when a write is under way or the count
/// cannot be read. A count no write made yet starts at none.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<QString> settledMark(const QString &databasePath);

} // namespace ChangeLogWriteCount

} // namespace orvex::detail
