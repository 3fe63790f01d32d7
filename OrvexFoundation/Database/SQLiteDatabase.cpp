/*
 * Opens an SQLite connection, runs SQL text on it and nests transactions by means of savepoints.
 * The connection object is shared by the database, its statements and its transaction scopes, so
 * all of them see the same transaction depth, busy timeout and held object. SQL text becomes an
 * SQLiteStatement, whose step() refuses to run once SQLite has dropped the enclosing transaction.
 * Scopes must end in the reverse order of their opening, because each takes its level from the
 * depth it found. A process-wide list of weak pointers lets the two log functions reach
 * connections that are still open.
 */
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include <QFile>
#include <sqlite3.h>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Database/SQLiteConnection.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "OrvexFoundation/Database/SQLiteLogsAtClose.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace orvex {

namespace {

// The connections of the process, for leaveLogsOfOpenDatabasesAtClose.
struct SQLiteOpenConnections {
    std::mutex mutex;
    // Weak, so that being listed does not keep a connection open.
    std::vector<std::weak_ptr<detail::SQLiteConnection>> connections;
};

SQLiteOpenConnections &sqliteOpenConnections() {
    static SQLiteOpenConnections *const open = new SQLiteOpenConnections;   // never destroyed: used until exit
    return *open;
}

void rememberOpenConnection(const std::shared_ptr<detail::SQLiteConnection> &connection) {
    SQLiteOpenConnections &open = sqliteOpenConnections();
    const std::lock_guard lock(open.mutex);
    // Sweeping on each registration keeps the list from growing with every database ever opened.
    std::erase_if(open.connections, [](const std::weak_ptr<detail::SQLiteConnection> &known) { return known.expired(); });
    open.connections.push_back(connection);
}

constexpr qint64 largestLogLeftAtClose = 1024 * 1024;

} // namespace

void leaveLogsOfOpenDatabasesAtClose() {
    SQLiteOpenConnections &open = sqliteOpenConnections();
    const std::lock_guard lock(open.mutex);
    for (const std::weak_ptr<detail::SQLiteConnection> &known : open.connections) {
        // The locked pointer keeps the connection open for this round. If its other owners let go
        // meanwhile, it closes here with the mutex held, so the connection's destructor must not
        // take this mutex.
        const std::shared_ptr<detail::SQLiteConnection> connection = known.lock();
        // SQLite hands back a null handle when it could not allocate one.
        if (!connection || !connection->handle)
            continue;
        const QFileInfo log(connection->path + QStringLiteral("-wal"));
        // The limit is inclusive: a log of 1,048,576 bytes stays, one byte more is copied at the
        // close.
        if (log.exists() && log.size() <= largestLogLeftAtClose)
            sqlite3_db_config(connection->handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
}

void leaveLogAtClose(const QString &path) {
    SQLiteOpenConnections &open = sqliteOpenConnections();
    const std::lock_guard lock(open.mutex);
    for (const std::weak_ptr<detail::SQLiteConnection> &known : open.connections) {
        const std::shared_ptr<detail::SQLiteConnection> connection = known.lock();
        // Compares the text given at opening, so `path` must be spelled the same way; a relative
        // and an absolute path to one file do not match.
        if (connection && connection->handle && connection->path == path)
            sqlite3_db_config(connection->handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
}

SQLiteDatabase::SQLiteDatabase(const QString &path) : SQLiteDatabase(path, Options{}) {}

SQLiteDatabase::SQLiteDatabase(const QString &path, const Options &options) {
    sqlite3 *handle = nullptr;
    // SQLITE_OPEN_EXRESCODE makes the open itself return an extended code, which error() can then
    // match against the handle's extended code to pick the handle's own message.
    const int result = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                       SQLITE_OPEN_READWRITE | (options.createWhenMissing ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_EXRESCODE,
                                       nullptr);
    // Even a failed open hands back a handle (to carry the message), which
    // the connection object closes.
    m_connection = std::make_shared<detail::SQLiteConnection>(handle, path);
    // A failed open is listed too; its entry expires when the constructor throws, and a later
    // registration sweeps it out.
    rememberOpenConnection(m_connection);
    if (result != SQLITE_OK) {
        const SQLiteError error = m_connection->error(result);
        throw SQLiteError(error.code(), error.message() + QStringLiteral(": ") + path);
    }
    sqlite3_extended_result_codes(handle, 1);
    // Must come before the first statement: the default of 0 would make the busy handler give up
    // at once, and restoreWriteAheadLog() computes its deadline from this value.
    m_connection->busyTimeout = options.busyTimeout;
    // SQLite keeps this raw pointer. It stays valid when the SQLiteDatabase is moved, since the
    // connection object lives on the heap and closes the handle in its own destructor.
    sqlite3_busy_handler(handle, &detail::SQLiteConnection::waitWhileBusy, m_connection.get());
    // The first statement reads the file, so a file that is no database
    // fails here, inside the constructor.
    restoreWriteAheadLog();
    // The setting belongs to the connection and is not stored in the file, so each opening has to
    // repeat it.
    execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    // In WAL mode NORMAL does not flush the log at each commit: commits survive a crash of the
    // program, but the latest may be lost when the power fails.
    if (options.durability == CommitDurability::survivesCrash)
        execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
}

// Moving leaves the source with a null pointer, which connection() reports as a fatal error. Open
// statements and transaction scopes hold the connection themselves and are not disturbed.
SQLiteDatabase::SQLiteDatabase(SQLiteDatabase &&other) noexcept = default;
SQLiteDatabase &SQLiteDatabase::operator=(SQLiteDatabase &&other) noexcept = default;
SQLiteDatabase::~SQLiteDatabase() = default;

detail::SQLiteConnection &SQLiteDatabase::connection() const {
    if (!m_connection)
        fatalError(QStringLiteral("Use of a moved-from SQLiteDatabase"));
    return *m_connection;
}

QString SQLiteDatabase::path() const {
    return connection().path;
}

// Compiles and runs one statement per round, so a later one can use a table that an earlier one
// created. A failure stops the script there, and what ran before stays done unless a transaction
// encloses the call.
void SQLiteDatabase::execute(const QString &sql) {
    detail::SQLiteConnection &connection = this->connection();
    const QByteArray utf8 = sql.toUtf8();
    const char *remaining = utf8.constData();
    const char *const end = remaining + utf8.size();
    while (remaining < end) {
        sqlite3_stmt *handle = nullptr;
        const char *tail = nullptr;
        const int result = sqlite3_prepare_v2(connection.handle, remaining, int(end - remaining), &handle, &tail);
        if (result != SQLITE_OK)
            connection.fail(result, sql);
        // Moves on before the null check; otherwise the `continue` would compile the same comment
        // again for ever.
        remaining = tail;
        if (!handle)   // only white space or a comment was left
            continue;
        // Takes over the handle, so it is finalised even when run() throws. The statement carries
        // only its own text, so a failure while running names that part and not the whole script.
        SQLiteStatement statement(m_connection, handle, QString::fromUtf8(sqlite3_sql(handle)));
        statement.run();
    }
}

// A second statement in the text or a wrong number of values throws before anything runs.
void SQLiteDatabase::execute(const QString &sql, const QVariantList &parameters) {
    SQLiteStatement statement = prepare(sql);
    statement.bind(parameters);
    statement.run();
}

SQLiteStatement SQLiteDatabase::prepare(const QString &sql) {
    detail::SQLiteConnection &connection = this->connection();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *handle = nullptr;
    const char *tail = nullptr;
    const int result = sqlite3_prepare_v2(connection.handle, utf8.constData(), int(utf8.size()), &handle, &tail);
    if (result != SQLITE_OK)
        connection.fail(result, sql);
    if (!handle)
        throw SQLiteError(SQLITE_MISUSE, QStringLiteral("No statement to prepare"), sql);
    // Owns the handle before the rest of the text is checked, so the throw below finalises it.
    SQLiteStatement statement(m_connection, handle, sql);
    // Only white space may follow the first statement: "SELECT 1; " passes, while "SELECT 1;
    // SELECT 2" and "SELECT 1; -- note" are refused.
    for (const char *rest = tail; rest && *rest; ++rest) {
        if (!QChar::isSpace(uchar(*rest)))
            throw SQLiteError(SQLITE_MISUSE, QStringLiteral("Only one statement can be prepared at a time"), sql);
    }
    return statement;
}

std::chrono::milliseconds SQLiteDatabase::busyTimeout() const {
    return connection().busyTimeout;
}

void SQLiteDatabase::setBusyTimeout(std::chrono::milliseconds timeout) {
    // Setting the field is enough, because waitWhileBusy() reads it on each call.
    connection().busyTimeout = timeout;
}

bool SQLiteDatabase::isInTransaction() const {
    // Asks SQLite and not the depth counter: true also after a BEGIN run as plain SQL, and false
    // once SQLite has rolled back by itself while a scope is still open.
    return sqlite3_get_autocommit(connection().handle) == 0;
}

qint64 SQLiteDatabase::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(connection().handle);
}

qint64 SQLiteDatabase::changes() const {
    return sqlite3_changes64(connection().handle);
}

int SQLiteDatabase::userVersion() {
    SQLiteStatement statement = prepare(QStringLiteral("PRAGMA user_version"));
    const bool hasRow = statement.step();
    const int version = hasRow ? int(statement.integer(0)) : 0;
    statement.reset();
    return version;
}

void SQLiteDatabase::setUserVersion(int version) {
    // Pragmas take no bound parameters; the text is made from an integer.
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

void SQLiteDatabase::layOutWithPageSize(int bytes) {
    try {
        // The order matters: page_size only records the wish, and VACUUM then rebuilds the file
        // with it. VACUUM fails inside a transaction, so call this outside one.
        execute(QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA page_size = %1; VACUUM").arg(bytes));
    } catch (...) {
        // If this throws as well, its error replaces the first one.
        restoreWriteAheadLog();
        throw;
    }
    restoreWriteAheadLog();
}

void SQLiteDatabase::restoreWriteAheadLog() {
    // Connections opening a new file together each hold a read of it while
    // they ask to switch its journal, and SQLite answers "busy" at once
    // rather than have them wait for each other: the switch is asked again
    // until the busy timeout has passed, as any other statement would wait.
    const auto deadline = std::chrono::steady_clock::now() + busyTimeout();
    for (;;) {
        try {
            execute(QStringLiteral("PRAGMA journal_mode = WAL"));
            return;
        } catch (const SQLiteError &error) {
            // resultCode() drops the extended part, so SQLITE_BUSY_RECOVERY (261) counts as
            // SQLITE_BUSY (5). The deadline is checked after an attempt, so a timeout of 0 still
            // gets one try.
            if (error.resultCode() != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

namespace {

QString savepointName(int level) {
    return QStringLiteral("orvex_savepoint_%1").arg(level);
}

} // namespace

SQLiteDatabase::Transaction::Transaction(SQLiteDatabase &database) : m_connection(database.m_connection) {
    detail::SQLiteConnection &connection = database.connection();
    // The outer scope finds depth 0 and uses BEGIN; one inside it finds 1 and opens
    // orvex_savepoint_1, leaving the depth at 2.
    m_level = connection.transactionDepth;
    // IMMEDIATE takes the write lock at once: a transaction that only later
    // tried to upgrade from reading to writing could fail with SQLITE_BUSY
    // half-way through its work.
    database.execute(m_level == 0 ? QStringLiteral("BEGIN IMMEDIATE")
                                  : QStringLiteral("SAVEPOINT ") + savepointName(m_level));
    // Raised only after the SQL has succeeded. Raised earlier, it would make transactionWasLost()
    // true and step() would refuse the BEGIN itself; and when the constructor throws, no
    // destructor runs to lower it again.
    ++connection.transactionDepth;
}

SQLiteDatabase::Transaction::~Transaction() {
    if (!m_finished)
        rollBack();
}

void SQLiteDatabase::Transaction::commit() {
    detail::SQLiteConnection &connection = *m_connection;
    if (connection.transactionWasLost())
        throw SQLiteError(SQLITE_ABORT, QStringLiteral("The transaction was rolled back after an earlier failure"));
    const QByteArray sql = m_level == 0 ? QByteArrayLiteral("COMMIT")
                                        : (QStringLiteral("RELEASE ") + savepointName(m_level)).toUtf8();
    const int result = sqlite3_exec(connection.handle, sql.constData(), nullptr, nullptr, nullptr);
    // Throws with m_finished still false and the depth unchanged, so the destructor rolls back.
    if (result != SQLITE_OK)
        connection.fail(result, QString::fromUtf8(sql));
    m_finished = true;
    // Must come before transactionScopeEnded(), which lets go of the held object only at depth 0:
    // going from 2 to 1 keeps it, from 1 to 0 releases it.
    --connection.transactionDepth;
    connection.transactionScopeEnded();
}

void SQLiteDatabase::Transaction::rollBack() noexcept {
    detail::SQLiteConnection &connection = *m_connection;
    m_finished = true;
    // Lowered one level per scope even if SQLite has ended everything, so the depth stays above 0,
    // and step() keeps refusing, until the outermost scope is gone.
    --connection.transactionDepth;
    // What the outer transaction kept goes once the roll-back is done.
    const auto ended = qScopeGuard([&connection] { connection.transactionScopeEnded(); });
    // When SQLite has already rolled the whole transaction back there is
    // nothing left to undo, and a ROLLBACK would only fail.
    if (sqlite3_get_autocommit(connection.handle) != 0)
        return;
    // ROLLBACK TO undoes the work but leaves the savepoint open; RELEASE removes it. Both %1
    // markers receive the same name.
    const QByteArray sql = m_level == 0
                               ? QByteArrayLiteral("ROLLBACK")
                               : (QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(savepointName(m_level))).toUtf8();
    const int result = sqlite3_exec(connection.handle, sql.constData(), nullptr, nullptr, nullptr);
    // Logged and not thrown, since this function is noexcept and may run while another exception
    // unwinds.
    if (result != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(connection.handle));
        ORVEX_LOG_ERROR(QStringLiteral("Failed to roll back a transaction on ") + connection.path +
                        QStringLiteral(": ") + message);
    }
}

sqlite3 *SQLiteDatabase::nativeHandle() const { return connection().handle; }

void SQLiteDatabase::holdUntilTransactionEnds(std::shared_ptr<void> hold) {
    detail::SQLiteConnection &connection = this->connection();
    // Only Transaction scopes count here; a BEGIN run as plain SQL leaves the depth at 0.
    if (connection.transactionDepth == 0)
        return;   // nothing to wait for
    // A flag apart from the pointer, so that a null `hold` also counts as given.
    connection.holdsUntilTransactionEnds = true;
    connection.heldUntilTransactionEnds = std::move(hold);
}

bool SQLiteDatabase::holdsUntilTransactionEnds() const { return connection().holdsUntilTransactionEnds; }

} // namespace orvex
