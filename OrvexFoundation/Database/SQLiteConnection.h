#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <chrono>
#include <memory>
#include "OrvexFoundation/Database/SQLiteError.h"

struct sqlite3;

namespace orvex::detail {

/// The open connection shared by a database and the statements prepared on
/// it, so that a statement that outlives its database object still finds an
/// open connection, and the connection closes after the last of them.
/// Internal to the database classes; never part of their interface.
struct ORVEX_FOUNDATION_EXPORT SQLiteConnection {
    explicit SQLiteConnection(sqlite3 *handle, QString path) : handle(handle), path(std::move(path)) {}
    SQLiteConnection(const SQLiteConnection &) = delete;
    SQLiteConnection &operator=(const SQLiteConnection &) = delete;
    ~SQLiteConnection();

    /// The SQLiteError for `resultCode` with the connection's current
    /// message; make it right after the failing call, before the message is
    /// replaced.
    [[nodiscard]] SQLiteError error(int resultCode, const QString &sql = {}) const;
    [[noreturn]] void fail(int resultCode, const QString &sql = {}) const { throw error(resultCode, sql); }

    /// True while a transaction of ours is open but SQLite has ended it on
    /// its own (it rolls back the whole transaction after some failures, such
    /// as a full disk). Statements must not run then: in autocommit mode each
    /// would be committed on its own, outside the transaction the caller
    /// believes it is in.
    [[nodiscard]] bool transactionWasLost() const;

    /// SQLite's busy handler: waits for another connection's lock in short
    /// naps until `busyTimeout` has passed since the first of them.
    static int waitWhileBusy(void *connection, int attempt);

    sqlite3 *handle = nullptr;
    QString path;
    std::chrono::milliseconds busyTimeout{0};
    std::chrono::steady_clock::time_point busySince;
    /// Open transaction scopes: 0 outside a transaction, 1 in the outer
    /// transaction, more in savepoints.
    int transactionDepth = 0;
    /// What the outer transaction keeps until it ends (SQLiteDatabase::
    /// holdUntilTransactionEnds), and whether anything was given it.
    std::shared_ptr<void> heldUntilTransactionEnds;
    bool holdsUntilTransactionEnds = false;

    /// Called once a transaction scope has ended: the outer one lets go of
    /// what it kept.
    void transactionScopeEnded() {
        if (transactionDepth > 0)
            return;
        holdsUntilTransactionEnds = false;
        heldUntilTransactionEnds.reset();
    }
};

} // namespace orvex::detail
