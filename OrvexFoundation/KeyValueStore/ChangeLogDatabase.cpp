#include "OrvexFoundation/KeyValueStore/ChangeLogDatabase.h"
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <vector>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include "OrvexFoundation/Concurrency/ConcurrentMap.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "OrvexFoundation/Database/SQLiteLogsAtClose.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/KeyValueStore/HybridLogicalClock.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/ValueCbor.h"

namespace orvex::detail {

namespace {

const QString inMemoryPath = QStringLiteral(":memory:");
constexpr qint64 minimumPageSize = 512;

/// How long a read waits for the write lock to fold the waiting changes in.
constexpr std::chrono::milliseconds readerFoldTimeout(100);

/// The bytes of a new, empty store file as the first one this process laid
/// out: every new file is the same, so later ones are copies of it rather
/// than laid out again statement by statement.
struct ChangeLogDatabaseEmptyFile {
    std::mutex mutex;
    QByteArray bytes;
};

ChangeLogDatabaseEmptyFile &changeLogDatabaseEmptyFile() {
    static ChangeLogDatabaseEmptyFile file;
    return file;
}

/// The connections that looks at store files (fileHasChangesAfterEarlierRead)
/// opened, kept when the program asked for it, for the store's own opening
/// moments later: a short program (an automation link) looks at every store
/// at its start and then opens the one it writes, which otherwise opens that
/// file twice. The oldest goes when there are more than a program needs.
struct ChangeLogDatabaseLookConnection {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    SQLiteDatabase database;
};

struct ChangeLogDatabaseLookConnections {
    std::mutex mutex;
    bool keep = false;
    std::vector<ChangeLogDatabaseLookConnection> kept;
};

constexpr size_t changeLogDatabaseLookConnectionsKept = 64;

ChangeLogDatabaseLookConnections &changeLogDatabaseLookConnections() {
    // Never destroyed: a connection still kept at exit is one no store took.
    static ChangeLogDatabaseLookConnections *const connections = new ChangeLogDatabaseLookConnections;
    return *connections;
}

/// The file now at `path`, to tell a file made again since from the one a
/// connection has open.
std::optional<std::pair<dev_t, ino_t>> changeLogDatabaseFileIdentity(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return std::pair(info.st_dev, info.st_ino);
}

void changeLogDatabaseKeepLookConnection(const QString &path, const std::pair<dev_t, ino_t> &identity,
                                         SQLiteDatabase &&database) {
    ChangeLogDatabaseLookConnections &connections = changeLogDatabaseLookConnections();
    std::optional<SQLiteDatabase> dropped;   // closed outside the lock
    const std::lock_guard lock(connections.mutex);
    if (!connections.keep)
        return;
    std::vector<ChangeLogDatabaseLookConnection> &kept = connections.kept;
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const auto &connection) { return connection.path == path; });
    const auto gone = same != kept.end() ? same
                      : kept.size() >= changeLogDatabaseLookConnectionsKept ? kept.begin() : kept.end();
    if (gone != kept.end()) {
        dropped.emplace(std::move(gone->database));
        kept.erase(gone);
    }
    kept.push_back(ChangeLogDatabaseLookConnection{path, identity.first, identity.second, std::move(database)});
}

/// The kept connection to the file at `path`, when there is one and the file
/// is still the one it has open.
std::optional<SQLiteDatabase> changeLogDatabaseTakeLookConnection(const QString &path) {
    ChangeLogDatabaseLookConnections &connections = changeLogDatabaseLookConnections();
    std::optional<SQLiteDatabase> taken;
    {
        const std::lock_guard lock(connections.mutex);
        std::vector<ChangeLogDatabaseLookConnection> &kept = connections.kept;
        const auto found = std::find_if(kept.begin(), kept.end(), [&](const auto &connection) { return connection.path == path; });
        if (found == kept.end())
            return std::nullopt;
        const std::optional<std::pair<dev_t, ino_t>> identity = changeLogDatabaseFileIdentity(path);
        if (identity && identity->first == found->device && identity->second == found->inode)
            taken.emplace(std::move(found->database));
        kept.erase(found);
    }
    if (taken) {
        // The look left the log in place at close; the store's connection
        // closes as a connection of its own would.
        sqlite3_db_config(taken->nativeHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
    return taken;
}

/// Writes `bytes` as the new file at `path` and flushes it; false, with
/// errno set, when it cannot.
bool changeLogDatabaseWriteNewFile(const QString &path, const QByteArray &bytes) {
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    const char *next = bytes.constData();
    qsizetype remaining = bytes.size();
    while (remaining > 0) {
        const ssize_t written = ::write(file, next, size_t(remaining));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            ::close(file);
            errno = error;
            return false;
        }
        next += written;
        remaining -= written;
    }
    const bool flushed = ::fsync(file) == 0;
    const int error = errno;
    ::close(file);
    errno = error;
    return flushed;
}

QVariant storedValue(const QByteArray &value) {
    return value.isNull() ? QVariant() : QVariant(value);
}

/// How many rows one statement of a save inserts at once.
constexpr int insertGroupSize = 32;

/// "INSERT … VALUES (?1, ?2, ?3, ?4), (?1, ?2, ?5, ?6), …": device and
/// timestamp are shared by every row of a save.
///
/// OR IGNORE spares SQLite a statement journal: a statement of several rows
/// that may stop on a constraint half-way must be able to undo its own rows,
/// so SQLite copies every page it touches that existed before it, for a
/// save of many rows tens of megabytes through a temporary file. A refused
/// row is found instead by counting the rows inserted, and fails the save.
const QByteArray &insertGroupSQL() {
    static const QByteArray sql = [] {
        QByteArray text = "INSERT OR IGNORE INTO changes (device, timestamp, key, value) VALUES ";
        for (int row = 0; row < insertGroupSize; ++row) {
            if (row > 0)
                text += ", ";
            text += "(?1, ?2, ?" + QByteArray::number(3 + 2 * row) + ", ?" + QByteArray::number(4 + 2 * row) + ')';
        }
        return text;
    }();
    return sql;
}

/// How many rows one statement of an append inserts at once.
constexpr int appendGroupSize = 32;

/// "INSERT OR IGNORE … VALUES (?1, ?2, ?3, ?4), (?1, ?5, ?6, ?7), …": the
/// device is shared by every row of an append. OR IGNORE for the reason given
/// for saves; the rows left out are told apart afterwards.
const QByteArray &appendGroupSQL() {
    static const QByteArray sql = [] {
        QByteArray text = "INSERT OR IGNORE INTO changes (device, timestamp, key, value) VALUES ";
        for (int row = 0; row < appendGroupSize; ++row) {
            if (row > 0)
                text += ", ";
            text += "(?1, ?" + QByteArray::number(2 + 3 * row) + ", ?" + QByteArray::number(3 + 3 * row) + ", ?"
                    + QByteArray::number(4 + 3 * row) + ')';
        }
        return text;
    }();
    return sql;
}

} // namespace

std::optional<QString> prefixUpperBound(const QString &prefix) {
    QList<uint> codePoints = prefix.toUcs4();
    while (!codePoints.isEmpty()) {
        uint &last = codePoints.last();
        if (last < 0x10FFFF) {
            ++last;
            if (last == 0xD800)   // surrogates are no characters of their own
                last = 0xE000;
            return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()), codePoints.size());
        }
        codePoints.removeLast();
    }
    return std::nullopt;
}

ChangeLogDatabase::ChangeLogDatabase(const QString &path) : m_database(openFile(path)) {
    const int version = m_database.userVersion();
    if (version == 0 && path != inMemoryPath)
        throw ChangeLogStoreError(ChangeLogStoreError::Case::damagedDatabase,
                                  path + QStringLiteral(" is empty or holds no store"));
    if (version != formatVersion)
        createLayout(m_database);
}

ChangeLogDatabase::~ChangeLogDatabase() = default;

SQLiteDatabase ChangeLogDatabase::openFile(const QString &path) {
    if (path != inMemoryPath) {
        if (!QFileInfo::exists(path))
            makeFile(path);
        // Shorter than SQLite's smallest page, the file holds nothing of a
        // store unless its log does; SQLite would take it for an empty
        // database and write a new header over what is left.
        if (QFileInfo(path).size() < minimumPageSize && QFileInfo(path + QStringLiteral("-wal")).size() == 0)
            throw ChangeLogStoreError(ChangeLogStoreError::Case::damagedDatabase,
                                      path + QStringLiteral(" is empty or cut short"));
    }
    try {
        std::optional<SQLiteDatabase> looked =
            path == inMemoryPath ? std::nullopt : changeLogDatabaseTakeLookConnection(path);
        SQLiteDatabase database = looked ? std::move(*looked)
                                         : SQLiteDatabase(path, SQLiteDatabase::Options{.createWhenMissing = path == inMemoryPath});
        // Every save must be on disk when it returns, including across a
        // power loss: the share extension ends right after saving the user's note.
        database.execute(QStringLiteral("PRAGMA synchronous = FULL"));
        (void)database.userVersion();   // reads the first page and the schema
        return database;
    } catch (const SQLiteError &error) {
        // A file that cannot even be opened holds nothing a read could reach;
        // damage found later, by a read, leaves the rest of the store readable.
        if (error.resultCode() != SQLITE_NOTADB && error.resultCode() != SQLITE_CORRUPT)
            throw;
        ChangeLogStoreError damaged(ChangeLogStoreError::Case::damagedDatabase, path + QStringLiteral(": ")
                                                                                   + error.description());
        damaged.setUnderlyingError(std::make_shared<SQLiteError>(error));
        throw damaged;
    }
}

void ChangeLogDatabase::makeFile(const QString &path) {
    const QString made = path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128);
    const auto removeMade = [&] {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(made + suffix);
    };
    try {
        ChangeLogDatabaseEmptyFile &empty = changeLogDatabaseEmptyFile();
        const QByteArray laidOut = [&] {
            const std::lock_guard lock(empty.mutex);
            return empty.bytes;
        }();
        bool flushed = false;
        if (!laidOut.isEmpty()) {
            flushed = changeLogDatabaseWriteNewFile(made, laidOut);
        } else {
            {
                // Closing the only connection writes the log into the file
                // itself, so the file is whole alone. No reader knows its
                // name yet: its making needs no flush step by step (each one
                // also flushing the folder), only the whole file's before it
                // is put in place.
                SQLiteDatabase database(made);
                database.execute(QStringLiteral("PRAGMA synchronous = OFF"));
                // Stores made before keep their pages.
                database.layOutWithPageSize(SQLiteDatabase::manySmallRowsPageSize);
                createLayout(database);
            }
            QFile file(made);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                flushed = ::fsync(file.handle()) == 0;
                // Kept only when it is the whole file, its log written in.
                if (flushed && bytes.size() >= minimumPageSize && file.error() == QFileDevice::NoError
                    && !QFileInfo::exists(made + QStringLiteral("-wal"))) {
                    const std::lock_guard lock(empty.mutex);
                    empty.bytes = bytes;
                }
            }
        }
        if (!flushed) {
            const int flushError = errno;
            throw SQLiteError(SQLITE_IOERR, QStringLiteral("Cannot write the new store database to disk: ")
                                                + QString::fromLocal8Bit(std::strerror(flushError)) + QStringLiteral(": ") + path);
        }
    } catch (...) {
        removeMade();
        throw;
    }
    // A link never replaces: of several processes making the store at once,
    // the first one's file stays and the others use it.
    const QByteArray from = QFile::encodeName(made);
    const QByteArray to = QFile::encodeName(path);
    int result = ::link(from.constData(), to.constData());
    if (result != 0 && errno != EEXIST)   // file systems without hard links
        result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    const int error = errno;
    removeMade();
    if (result != 0 && error != EEXIST)
        throw SQLiteError(SQLITE_CANTOPEN, QStringLiteral("Cannot put the new store database in place: ")
                                               + QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(": ") + path);
    // The new name itself must survive a power loss.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void ChangeLogDatabase::createLayout(SQLiteDatabase &database) {
    // Checked again inside the transaction: two processes may open a new
    // store at the same moment, and only the first may lay it out.
    database.transaction([&] {
        const int version = database.userVersion();
        if (version == formatVersion)
            return;
        if (version == 0) {
            database.execute(QStringLiteral(
                "CREATE TABLE changes ("
                " sequence INTEGER PRIMARY KEY,"
                " device TEXT NOT NULL,"
                " timestamp INTEGER NOT NULL,"
                " key TEXT NOT NULL,"
                " value BLOB,"
                " UNIQUE (device, timestamp, key));"
                "CREATE TABLE latest ("
                " key TEXT PRIMARY KEY,"
                " timestamp INTEGER NOT NULL,"
                " device TEXT NOT NULL,"
                " change INTEGER NOT NULL) WITHOUT ROWID;"
                "CREATE TABLE devices ("
                " identifier TEXT PRIMARY KEY,"
                " latestTimestamp INTEGER NOT NULL) WITHOUT ROWID;"));
        } else if (version != 1) {
            throw ChangeLogStoreError(ChangeLogStoreError::Case::unsupportedFormat,
                                      database.path() + QStringLiteral(" has format ") + QString::number(version));
        }
        // A file of the first format kept "latest" complete with every write.
        database.execute(QStringLiteral("CREATE TABLE latestUpTo (sequence INTEGER NOT NULL);"
                                          "INSERT INTO latestUpTo SELECT coalesce(max(sequence), 0) FROM changes;"));
        database.setUserVersion(formatVersion);
    });
}

SQLiteStatement &ChangeLogDatabase::statement(std::optional<SQLiteStatement> &cached, const char *sql) {
    if (!cached)
        cached.emplace(m_database.prepare(QString::fromLatin1(sql)));
    return *cached;
}

bool ChangeLogDatabase::othersMayHaveWritten() {
    SQLiteStatement &query = statement(m_dataVersionQuery, "PRAGMA data_version");
    query.step();
    const qint64 version = query.integer(0);
    query.reset();
    const bool changed = !m_dataVersion || *m_dataVersion != version;
    m_dataVersion = version;
    return changed;
}

qint64 ChangeLogDatabase::latestSequence() {
    SQLiteStatement &query = statement(m_latestSequence, "SELECT max(sequence) FROM changes");
    query.step();
    const qint64 sequence = query.isNull(0) ? 0 : query.integer(0);
    query.reset();
    return sequence;
}

qint64 ChangeLogDatabase::latestTimestamp() {
    SQLiteStatement &query = statement(m_latestTimestamp, "SELECT max(latestTimestamp) FROM devices");
    query.step();
    const qint64 timestamp = query.isNull(0) ? std::numeric_limits<qint64>::min() : query.integer(0);
    query.reset();
    return timestamp;
}

QStringList ChangeLogDatabase::keysChangedAfter(qint64 after, qint64 upTo) {
    SQLiteStatement query = m_database.prepare(
        QStringLiteral("SELECT DISTINCT key FROM changes WHERE sequence > ?1 AND sequence <= ?2 ORDER BY key"));
    query.bind(1, after);
    query.bind(2, upTo);
    QStringList keys;
    while (query.step())
        keys.append(query.text(0));
    return keys;
}

qint64 ChangeLogDatabase::latestUpTo() {
    SQLiteStatement &query = statement(m_latestUpTo, "SELECT sequence FROM latestUpTo");
    query.step();
    const qint64 sequence = query.integer(0);
    query.reset();
    return sequence;
}

void ChangeLogDatabase::foldIntoLatest(qint64 after, qint64 upTo) {
    // Sorted by key, so each page of "latest" is written once however many
    // of its keys changed. Ties of timestamps go to the greater device
    // identifier, compared as SQLite compares text (code points), the same on
    // every installation; with that rule the order in which changes are
    // folded does not matter.
    SQLiteStatement &fold = statement(
        m_foldLatest,
        "INSERT INTO latest (key, timestamp, device, change) "
        "SELECT key, timestamp, device, sequence FROM changes WHERE sequence > ?1 AND sequence <= ?2 ORDER BY key "
        "ON CONFLICT (key) DO UPDATE SET timestamp = excluded.timestamp, device = excluded.device, "
        "change = excluded.change "
        "WHERE (excluded.timestamp, excluded.device) > (latest.timestamp, latest.device)");
    fold.bind(1, after);
    fold.bind(2, upTo);
    fold.run();
    SQLiteStatement &mark = statement(m_markLatestUpTo, "UPDATE latestUpTo SET sequence = ?1");
    mark.bind(1, upTo);
    mark.run();
}

void ChangeLogDatabase::foldIntoLatestWhenBehindBy(qint64 changeCount) {
    const qint64 upTo = latestSequence();
    const qint64 after = latestUpTo();
    if (upTo - after >= changeCount)
        foldIntoLatest(after, upTo);
}

void ChangeLogDatabase::foldIntoLatestWhenFull() {
    // A fold rewrites the pages of "latest" its changes fall on, for a large
    // batch most of the index. Waiting until as many changes wait as the
    // index has taken in already keeps that work per change about the same
    // however large the store grows; the upper bound caps what one read or
    // write may have to fold.
    const qint64 upTo = latestSequence();
    const qint64 after = latestUpTo();
    if (upTo - after >= std::clamp(after, minimumFoldBatch, maximumFoldBatch))
        foldIntoLatest(after, upTo);
}

bool ChangeLogDatabase::bringLatestUpToDate() {
    if (latestUpTo() >= latestSequence())
        return true;
    // A read waits only briefly for the write lock: answering without the
    // fold costs a little more than with it, and a read must not wait for
    // (or fail with) another writer's long transaction.
    struct RestoreTimeout {
        SQLiteDatabase &database;
        std::chrono::milliseconds timeout;
        ~RestoreTimeout() { database.setBusyTimeout(timeout); }
    } restore{m_database, m_database.busyTimeout()};
    m_database.setBusyTimeout(readerFoldTimeout);
    try {
        // Checked again under the write lock: another connection may have
        // folded the same changes meanwhile.
        m_database.transaction([&] { foldIntoLatestWhenBehindBy(1); });
        return true;
    } catch (const SQLiteError &error) {
        ORVEX_LOG_VERBOSE(QStringLiteral("Reading the latest values of ") + m_database.path()
                          + QStringLiteral(" without folding the waiting changes in: ") + error.description());
        return false;
    }
}

void ChangeLogDatabase::recordDevice(const QString &deviceIdentifier, qint64 timestamp) {
    SQLiteStatement &upsert = statement(
        m_upsertDevice,
        "INSERT INTO devices (identifier, latestTimestamp) VALUES (?1, ?2) "
        "ON CONFLICT (identifier) DO UPDATE SET latestTimestamp = max(latestTimestamp, excluded.latestTimestamp)");
    upsert.bind(1, deviceIdentifier);
    upsert.bind(2, timestamp);
    upsert.run();
}

void ChangeLogDatabase::foldWhenBatchWaits() {
    m_database.transaction([&] { foldIntoLatestWhenFull(); });
}

ChangeLogWrite ChangeLogDatabase::setEntries(const QString &deviceIdentifier, const QList<EncodedChange> &entries,
                                             const HybridLogicalClock &clock, Fold fold) {
    return m_database.transaction([&] {
        ChangeLogWrite write;
        write.sequenceBefore = latestSequence();
        // Taken inside the write transaction, so no other writer can add a
        // later change between reading the latest timestamp and using it.
        write.timestamp = clock.timestampAfter(latestTimestamp());
        write.sequenceAfter = write.sequenceBefore;
        write.keys.reserve(entries.size());
        // Rows go in groups of `insertGroupSize` per statement, the rest one
        // by one: one statement run costs about what several rows cost, and
        // the rows of one statement are numbered in the order they are listed.
        // Bindings stay from one run to the next: only keys and values change.
        SQLiteStatement &group = statement(m_insertChangeGroup, insertGroupSQL().constData());
        group.bind(1, deviceIdentifier);
        group.bind(2, write.timestamp);
        qsizetype next = 0;
        for (; entries.size() - next >= insertGroupSize; next += insertGroupSize) {
            for (int row = 0; row < insertGroupSize; ++row) {
                const EncodedChange &entry = entries.at(next + row);
                group.bind(3 + 2 * row, entry.key);
                group.bind(4 + 2 * row, storedValue(entry.value));
            }
            group.run();
            if (m_database.changes() != insertGroupSize)
                throw SQLiteError(SQLITE_CONSTRAINT, QStringLiteral("A change of the save was refused"));
        }
        SQLiteStatement &insert = statement(
            m_insertChange, "INSERT INTO changes (device, timestamp, key, value) VALUES (?1, ?2, ?3, ?4)");
        insert.bind(1, deviceIdentifier);
        insert.bind(2, write.timestamp);
        for (; next < entries.size(); ++next) {
            const EncodedChange &entry = entries.at(next);
            insert.bind(3, entry.key);
            insert.bind(4, storedValue(entry.value));
            insert.run();
        }
        if (!entries.isEmpty())
            write.sequenceAfter = m_database.lastInsertRowId();
        for (const EncodedChange &entry : entries)
            write.keys.append(entry.key);
        recordDevice(deviceIdentifier, write.timestamp);
        if (fold == Fold::whenBatchWaits)
            foldIntoLatestWhenFull();
        return write;
    });
}

void ChangeLogDatabase::shrinkLogWhenLarge() {
    const QString path = m_database.path();
    if (path == inMemoryPath || QFileInfo(path + QStringLiteral("-wal")).size() < largeLogBytes)
        return;
    struct RestoreTimeout {
        SQLiteDatabase &database;
        std::chrono::milliseconds timeout;
        ~RestoreTimeout() { database.setBusyTimeout(timeout); }
    } restore{m_database, m_database.busyTimeout()};
    m_database.setBusyTimeout(readerFoldTimeout);
    try {
        // The written changes are committed already: a checkpoint that cannot
        // finish (a reader holds an old snapshot) loses nothing.
        m_database.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const SQLiteError &error) {
        ORVEX_LOG_VERBOSE(QStringLiteral("Leaving the write-ahead log of ") + path + QStringLiteral(" for later: ")
                          + error.description());
    }
}

ChangeLogWrite ChangeLogDatabase::appendChanges(const QString &deviceIdentifier, const QList<EncodedChange> &changes,
                                                Fold fold) {
    return m_database.transaction([&] {
        ChangeLogWrite write;
        write.sequenceBefore = latestSequence();
        write.sequenceAfter = write.sequenceBefore;
        write.keys.reserve(changes.size());
        std::optional<qint64> latest;
        // Rows go in groups of `appendGroupSize` per statement, the rest one
        // by one, as in a save. A row left out by OR IGNORE is either a change
        // the log holds already (from before, or listed earlier in this
        // append), which is skipped, or a refused one, which fails the append.
        SQLiteStatement &group = statement(m_appendChangeGroup, appendGroupSQL().constData());
        SQLiteStatement &single = statement(m_appendChange, "INSERT OR IGNORE INTO changes (device, timestamp, key, value) "
                                                            "VALUES (?1, ?2, ?3, ?4)");
        group.bind(1, deviceIdentifier);
        single.bind(1, deviceIdentifier);
        const auto noteInserted = [&](const EncodedChange &change) {
            write.keys.append(change.key);
            latest = latest ? std::max(*latest, change.timestamp) : change.timestamp;
        };
        qsizetype next = 0;
        while (next < changes.size()) {
            const qsizetype count = changes.size() - next >= appendGroupSize ? appendGroupSize : 1;
            if (count == appendGroupSize) {
                for (int row = 0; row < appendGroupSize; ++row) {
                    const EncodedChange &change = changes.at(next + row);
                    group.bind(2 + 3 * row, change.timestamp);
                    group.bind(3 + 3 * row, change.key);
                    group.bind(4 + 3 * row, storedValue(change.value));
                }
                group.run();
            } else {
                const EncodedChange &change = changes.at(next);
                single.bind(2, change.timestamp);
                single.bind(3, change.key);
                single.bind(4, storedValue(change.value));
                single.run();
            }
            const qint64 newestBefore = write.sequenceAfter;
            const qint64 inserted = m_database.changes();
            if (inserted > 0)
                write.sequenceAfter = m_database.lastInsertRowId();
            if (inserted == count) {
                for (qsizetype position = next; position < next + count; ++position)
                    noteInserted(changes.at(position));
            } else {
                // The inserted rows' numbers rise in the order listed; a row
                // whose change has a number no greater than the last one
                // taken is a change that was there before, or one listed
                // twice.
                qint64 lastTaken = newestBefore;
                for (qsizetype position = next; position < next + count; ++position) {
                    const EncodedChange &change = changes.at(position);
                    const std::optional<qint64> sequence = changeSequence(deviceIdentifier, change);
                    if (!sequence)
                        throw SQLiteError(SQLITE_CONSTRAINT, QStringLiteral("The change ") + change.key
                                                                 + QStringLiteral(" of the append was refused"));
                    if (*sequence > lastTaken) {
                        lastTaken = *sequence;
                        noteInserted(change);
                    }
                }
            }
            next += count;
        }
        if (latest) {
            recordDevice(deviceIdentifier, *latest);
            write.timestamp = *latest;
            if (fold == Fold::whenBatchWaits)
                foldIntoLatestWhenFull();
        }
        return write;
    });
}

std::optional<qint64> ChangeLogDatabase::changeSequence(const QString &deviceIdentifier, const EncodedChange &change) {
    SQLiteStatement &query = statement(m_changeSequence,
                                       "SELECT sequence FROM changes WHERE device = ?1 AND timestamp = ?2 AND key = ?3");
    query.bind(1, deviceIdentifier);
    query.bind(2, change.timestamp);
    query.bind(3, change.key);
    std::optional<qint64> sequence;
    if (query.step())
        sequence = query.integer(0);
    query.reset();
    return sequence;
}

QList<ChangeRecord> ChangeLogDatabase::readRecords(SQLiteStatement &query) {
    // Rows are (key, value, timestamp). The rows are read first; decoding
    // their values needs nothing of the database, so a long read (a whole
    // store, or a change set to send) decodes them in slices on a few
    // threads. The first value in row order that cannot be read is reported.
    struct Row {
        QString key;
        std::optional<QByteArray> value;
        qint64 timestamp = 0;
    };
    QList<Row> rows;
    while (query.step())
        rows.append(Row{query.text(0), query.isNull(1) ? std::nullopt : std::optional(query.blob(1)), query.integer(2)});
    constexpr std::size_t slice = 256;
    return concurrentMapInSlices<QList<ChangeRecord>>(std::size_t(rows.size()), slice, [&](std::size_t position) {
        const Row &row = rows.at(qsizetype(position));
        QVariant value;
        if (row.value) {
            try {
                value = platform::decodeValue(*row.value);
            } catch (const platform::Error &error) {
                throw ChangeLogStoreError(ChangeLogStoreError::Case::corruptValue,
                                          row.key + QStringLiteral(" in ") + m_database.path() + QStringLiteral(": ") +
                                              error.description());
            }
        }
        return ChangeRecord(row.key, std::move(value), row.timestamp);
    });
}

QList<ChangeRecord> ChangeLogDatabase::changesSince(qint64 timestamp) {
    // Each device's changes are a range of the (device, timestamp, key)
    // index; the devices table names them all.
    SQLiteStatement query = m_database.prepare(QStringLiteral(
        "SELECT key, value, timestamp FROM changes "
        "WHERE device IN (SELECT identifier FROM devices) AND timestamp > ?1 "
        "ORDER BY timestamp, device, key"));
    query.bind(1, timestamp);
    return readRecords(query);
}

namespace {

// The changes of changesSince after `since` (?1), less those an earlier read
// had certainly read: stamped at most ?2 and numbered at most ?3. The two
// parts use the (device, timestamp, key) index and the row numbers.
const char changeLogChangesAfterEarlierRead[] =
    "SELECT key, value, timestamp, device, sequence FROM changes "
    "WHERE device IN (SELECT identifier FROM devices) AND timestamp > ?2 "
    "UNION SELECT key, value, timestamp, device, sequence FROM changes "
    "WHERE device IN (SELECT identifier FROM devices) AND sequence > ?3 AND timestamp > ?1";

} // namespace

ChangeLogDatabase::ChangesRead ChangeLogDatabase::changesAfterEarlierRead(qint64 since, qint64 certainlyReadThrough,
                                                                          qint64 readThroughSequence) {
    // The largest number and the changes come from one look at the file:
    // a write between the two would otherwise count as read.
    const bool ownTransaction = !m_database.isInTransaction();
    if (ownTransaction)
        m_database.execute(QStringLiteral("BEGIN DEFERRED"));
    try {
        SQLiteStatement latest = m_database.prepare(QStringLiteral("SELECT coalesce(max(sequence), 0) FROM changes"));
        latest.step();
        ChangesRead read;
        read.throughSequence = latest.integer(0);
        latest.reset();
        SQLiteStatement query = m_database.prepare(QString::fromLatin1(changeLogChangesAfterEarlierRead) +
                                                   QStringLiteral(" ORDER BY 3, 4, 1"));
        query.bind(1, since);
        query.bind(2, std::max(since, certainlyReadThrough));
        query.bind(3, readThroughSequence);
        read.records = readRecords(query);
        if (ownTransaction)
            m_database.execute(QStringLiteral("COMMIT"));
        return read;
    } catch (...) {
        if (ownTransaction) {
            try {
                m_database.execute(QStringLiteral("ROLLBACK"));
            } catch (const SQLiteError &) {
                // Ended already: nothing was written.
            }
        }
        throw;
    }
}

std::optional<bool> ChangeLogDatabase::fileHasChangesAfterEarlierRead(const QString &path, qint64 since,
                                                                      qint64 certainlyReadThrough,
                                                                      qint64 readThroughSequence) {
    if (QFileInfo(path).size() < minimumPageSize)
        return std::nullopt;
    try {
        // Taken before opening: a file made again after it is not the one
        // the connection has open.
        const std::optional<std::pair<dev_t, ino_t>> identity = changeLogDatabaseFileIdentity(path);
        SQLiteDatabase database(path, SQLiteDatabase::Options{.createWhenMissing = false});
        // It only reads: the log stays as the store's writers left it.
        leaveLogAtClose(path);
        if (database.userVersion() != formatVersion)
            return std::nullopt;
        std::optional<bool> found;
        {
            SQLiteStatement query = database.prepare(QStringLiteral("SELECT EXISTS (") +
                                                     QString::fromLatin1(changeLogChangesAfterEarlierRead) +
                                                     QStringLiteral(")"));
            query.bind(1, since);
            query.bind(2, std::max(since, certainlyReadThrough));
            query.bind(3, readThroughSequence);
            if (query.step())
                found = query.integer(0) != 0;
        }   // the statement ends here, and with it the read
        if (found && identity)
            changeLogDatabaseKeepLookConnection(path, *identity, std::move(database));
        return found;
    } catch (const SQLiteError &) {
        return std::nullopt;
    }
}

void ChangeLogDatabase::keepConnectionsOfFileLooks(bool keep) {
    ChangeLogDatabaseLookConnections &connections = changeLogDatabaseLookConnections();
    std::vector<ChangeLogDatabaseLookConnection> dropped;   // closed outside the lock
    const std::lock_guard lock(connections.mutex);
    connections.keep = keep;
    if (!keep)
        dropped.swap(connections.kept);
}

QList<ChangeRecord> ChangeLogDatabase::changesSince(qint64 timestamp, const QString &deviceIdentifier) {
    SQLiteStatement query = m_database.prepare(QStringLiteral(
        "SELECT key, value, timestamp FROM changes WHERE device = ?1 AND timestamp > ?2 ORDER BY timestamp, key"));
    query.bind(1, deviceIdentifier);
    query.bind(2, timestamp);
    return readRecords(query);
}

QList<ChangeRecord> ChangeLogDatabase::changesBetween(qint64 fromTimestamp, qint64 toTimestamp,
                                                      const QString &deviceIdentifier) {
    SQLiteStatement query = m_database.prepare(
        QStringLiteral("SELECT key, value, timestamp FROM changes "
                       "WHERE device = ?1 AND timestamp >= ?2 AND timestamp <= ?3 ORDER BY timestamp, key"));
    query.bind(1, deviceIdentifier);
    query.bind(2, fromTimestamp);
    query.bind(3, toTimestamp);
    return readRecords(query);
}

QList<ChangeRecord> ChangeLogDatabase::mostRecentChanges(const QString &keyPrefix,
                                                         const std::optional<QString> &deviceIdentifier) {
    // Kept prepared: reading records one by one asks this for every record.
    const std::optional<QString> upperBound = prefixUpperBound(keyPrefix);
    SQLiteStatement &query = [&]() -> SQLiteStatement & {
        if (deviceIdentifier) {
            // SQLite takes the other columns of an aggregate query with max()
            // from the row that holds the maximum.
            if (upperBound)
                return statement(m_deviceLatestInRange,
                                 "SELECT key, value, max(timestamp) FROM changes "
                                 "WHERE device = ?3 AND key >= ?1 AND key < ?2 GROUP BY key ORDER BY key");
            return statement(m_deviceLatestFrom, "SELECT key, value, max(timestamp) FROM changes "
                                                 "WHERE device = ?3 AND key >= ?1 GROUP BY key ORDER BY key");
        }
        if (!bringLatestUpToDate()) {
            // "latest" and the waiting changes together, each key's greatest
            // (timestamp, device) winning as in a fold; one statement, so one
            // consistent view of both.
            if (upperBound)
                return statement(m_latestWithWaitingInRange,
                                 "WITH candidates AS ("
                                 " SELECT key, timestamp, device, change FROM latest WHERE key >= ?1 AND key < ?2"
                                 " UNION ALL"
                                 " SELECT key, timestamp, device, sequence FROM changes"
                                 " WHERE sequence > (SELECT sequence FROM latestUpTo) AND key >= ?1 AND key < ?2),"
                                 " ranked AS (SELECT key, timestamp, change, row_number() OVER"
                                 " (PARTITION BY key ORDER BY timestamp DESC, device DESC) AS place FROM candidates) "
                                 "SELECT ranked.key, changes.value, ranked.timestamp FROM ranked "
                                 "JOIN changes ON changes.sequence = ranked.change "
                                 "WHERE ranked.place = 1 ORDER BY ranked.key");
            return statement(m_latestWithWaitingFrom,
                             "WITH candidates AS ("
                             " SELECT key, timestamp, device, change FROM latest WHERE key >= ?1"
                             " UNION ALL"
                             " SELECT key, timestamp, device, sequence FROM changes"
                             " WHERE sequence > (SELECT sequence FROM latestUpTo) AND key >= ?1),"
                             " ranked AS (SELECT key, timestamp, change, row_number() OVER"
                             " (PARTITION BY key ORDER BY timestamp DESC, device DESC) AS place FROM candidates) "
                             "SELECT ranked.key, changes.value, ranked.timestamp FROM ranked "
                             "JOIN changes ON changes.sequence = ranked.change "
                             "WHERE ranked.place = 1 ORDER BY ranked.key");
        }
        if (upperBound)
            return statement(m_latestInRange,
                             "SELECT latest.key, changes.value, latest.timestamp FROM latest "
                             "JOIN changes ON changes.sequence = latest.change "
                             "WHERE latest.key >= ?1 AND latest.key < ?2 ORDER BY latest.key");
        return statement(m_latestFrom, "SELECT latest.key, changes.value, latest.timestamp FROM latest "
                                       "JOIN changes ON changes.sequence = latest.change "
                                       "WHERE latest.key >= ?1 ORDER BY latest.key");
    }();
    query.bind(1, keyPrefix);
    if (upperBound)
        query.bind(2, *upperBound);
    if (deviceIdentifier)
        query.bind(3, *deviceIdentifier);
    return readRecords(query);
}

QMap<QString, qint64> ChangeLogDatabase::latestTimestampsByDevice() {
    SQLiteStatement query = m_database.prepare(QStringLiteral("SELECT identifier, latestTimestamp FROM devices"));
    QMap<QString, qint64> timestamps;
    while (query.step())
        timestamps.insert(query.text(0), query.integer(1));
    return timestamps;
}

} // namespace orvex::detail
