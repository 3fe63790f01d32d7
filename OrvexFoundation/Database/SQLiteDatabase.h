#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QVariantList>
#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include "OrvexFoundation/Database/SQLiteStatement.h"
#include "OrvexFoundation/Database/CommitDurability.h"

struct sqlite3;

namespace orvex {

namespace detail {
struct SQLiteConnection;
}

/// One connection to an SQLite database file, opened (and created when
/// missing) with write-ahead logging, foreign keys on and a busy timeout, so
/// that a reader never blocks the writer and a second connection to the same
/// file waits for a lock instead of failing at once.
///
/// Thread confinement: a connection and its statements are used by one
/// thread at a time. Give each connection to one serial queue (or guard it
/// with one lock) and open another connection for another queue; SQLite
/// keeps connections to the same file consistent with each other.
///
/// Every failure throws SQLiteError with SQLite's own message.
class ORVEX_FOUNDATION_EXPORT SQLiteDatabase {
public:
    struct Options {
        /// How long a statement waits for another connection's lock before
        /// failing with SQLITE_BUSY. Long, so that saves of several busy
        /// writers (or one slow one) wait their turn instead of failing, but
        /// bounded, so that a lock that is never released is reported.
        std::chrono::milliseconds busyTimeout{30'000};
        /// Whether a missing file is created; else opening it fails.
        bool createWhenMissing = true;
        CommitDurability durability = CommitDurability::synced;
    };

    /// Opens the database at `path`, creating the file (not its folder) when
    /// it does not exist, unless the options say otherwise.
    explicit SQLiteDatabase(const QString &path);
    SQLiteDatabase(const QString &path, const Options &options);
    SQLiteDatabase(SQLiteDatabase &&other) noexcept;
    SQLiteDatabase &operator=(SQLiteDatabase &&other) noexcept;
    SQLiteDatabase(const SQLiteDatabase &) = delete;
    SQLiteDatabase &operator=(const SQLiteDatabase &) = delete;
    /// Closes the connection once the last statement prepared on it is gone.
    ~SQLiteDatabase();

    [[nodiscard]] QString path() const;

    /// Runs one or more statements separated by semicolons, without
    /// parameters, ignoring any rows they return.
    void execute(const QString &sql);
    /// Runs one statement with its parameters bound, ignoring any rows.
    void execute(const QString &sql, const QVariantList &parameters);
    [[nodiscard]] SQLiteStatement prepare(const QString &sql);

    /// Runs `work` in a transaction and returns its result: committed when
    /// `work` returns, rolled back when it throws (the exception then goes
    /// on to the caller). Inside another transaction it becomes a savepoint,
    /// so an inner failure undoes only the inner work, provided the caller
    /// catches it. If SQLite itself abandons the transaction (after a full
    /// disk, for example), every later statement inside it throws instead of
    /// running outside it, and the outer commit fails.
    template <typename Work>
    decltype(auto) transaction(Work &&work) {
        Transaction scope(*this);
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            std::invoke(std::forward<Work>(work));
            scope.commit();
        } else {
            auto result = std::invoke(std::forward<Work>(work));
            scope.commit();
            return result;
        }
    }

    /// The current lock wait (see Options); a change holds for the
    /// connection's later statements.
    [[nodiscard]] std::chrono::milliseconds busyTimeout() const;
    void setBusyTimeout(std::chrono::milliseconds timeout);

    [[nodiscard]] bool isInTransaction() const;
    /// The row id of the latest successful insert on this connection.
    [[nodiscard]] qint64 lastInsertRowId() const;
    /// The rows changed by the latest insert, update or delete.
    [[nodiscard]] qint64 changes() const;

    /// The schema version kept in the file's header ("user_version"), 0 in a
    /// new file; owners use it to tell which layout a file has.
    [[nodiscard]] int userVersion();
    void setUserVersion(int version);

    /// The page size for files whose rows are many and small (a store's
    /// properties, its change log): with SQLite's 4 KiB pages a save of
    /// thousands of rows wrote four times as many pages, each written to the
    /// log, read back and written again into the file.
    static constexpr int manySmallRowsPageSize = 16'384;
    /// Lays a new, empty file out with pages of `bytes`. The size is fixed
    /// once a file is laid out and a file in WAL mode keeps it, so the file
    /// leaves WAL mode for the change and returns to it, failed or not. It
    /// needs the file to itself: another connection makes it fail (after the
    /// busy timeout), and may make the return fail too (see
    /// `restoreWriteAheadLog`).
    void layOutWithPageSize(int bytes);
    /// Puts the file back into WAL mode (nothing to do when it is).
    void restoreWriteAheadLog();

    /// Keeps `hold` until the outer transaction now open has ended,
    /// committed or rolled back, and lets go of it then (at once outside a
    /// transaction): a lock that must outlast the commit of a write made
    /// inside a savepoint. Replaces what was kept before.
    void holdUntilTransactionEnds(std::shared_ptr<void> hold);
    /// Whether the transaction now open was given something to keep.
    [[nodiscard]] bool holdsUntilTransactionEnds() const;

    /// The SQLite handle, for installing SQL functions on the connection.
    [[nodiscard]] sqlite3 *nativeHandle() const;

    /// One level of `transaction`: the outer transaction or a savepoint.
    /// Owners that open a transaction over several calls of their own hold
    /// one of these; the rest use `transaction`.
    class Transaction {
    public:
        explicit Transaction(SQLiteDatabase &database);
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        /// Rolls back unless committed; never throws (a failed roll-back is
        /// logged, and SQLite then still holds nothing of the work).
        ~Transaction();
        void commit();

    private:
        void rollBack() noexcept;
        std::shared_ptr<detail::SQLiteConnection> m_connection;
        int m_level = 0;
        bool m_finished = false;
    };

private:
    [[nodiscard]] detail::SQLiteConnection &connection() const;

    std::shared_ptr<detail::SQLiteConnection> m_connection;
};

} // namespace orvex
