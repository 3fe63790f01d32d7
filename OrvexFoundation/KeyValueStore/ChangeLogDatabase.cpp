#include "OrvexFoundation/KeyValueStore/ChangeLogDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogWriteCount.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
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
#include "OrvexFoundation/KeyValueStore/NewStoreFileHold.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/ValueCbor.h"

namespace orvex::detail {

namespace {

const QString inMemoryPath = QStringLiteral(":memory:");
constexpr qint64 minimumPageSize = 512;

/// Clears a statement's bindings when it goes out of scope: values bound
/// without a copy must not outlive the list they point into.
struct ClearedBindings {
    explicit ClearedBindings(SQLiteStatement &statement) : rows(statement) {}
    SQLiteStatement &rows;
    ClearedBindings(const ClearedBindings &) = delete;
    ClearedBindings &operator=(const ClearedBindings &) = delete;
    ~ClearedBindings() { rows.clearBindings(); }
};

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

/// Writes `bytes` as the new file at `path`, flushed when `flush`; false,
/// with errno set, when it cannot.
bool changeLogDatabaseWriteNewFile(const QString &path, const QByteArray &bytes, bool flush) {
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
    const bool flushed = !flush || ::fsync(file) == 0;
    const int error = errno;
    ::close(file);
    errno = error;
    return flushed;
}

/// Flushes the file at `path` to disk; false, with errno set, when it cannot.
bool changeLogDatabaseFlushFile(const QString &path) {
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const bool flushed = ::fsync(file) == 0;
    const int error = errno;
    ::close(file);
    errno = error;
    return flushed;
}

/// The key of a change as SQL of a query joining its object and property.
#define CHANGE_LOG_KEY "objects.name || properties.name"

/// The row of a log joined to its device, stamp and key's parts.
#define CHANGE_LOG_NAMES                                                                                              \
    " JOIN objects ON objects.id = log.object JOIN properties ON properties.id = log.property"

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

void ChangeLogDatabase::makeFile(const QString &path) { (void)putNewFileInPlace(path, {}); }

bool ChangeLogDatabase::makeFileWithChanges(const QString &path,
                                            const QList<std::pair<QString, QList<EncodedChange>>> &changesByDevice) {
    if (QFileInfo::exists(path))
        return false;
    return putNewFileInPlace(path, [&](const QString &made) { fillNewFile(made, changesByDevice); });
}

void ChangeLogDatabase::fillNewFile(const QString &made,
                                    const QList<std::pair<QString, QList<EncodedChange>>> &changesByDevice) {
    {
        ChangeLogDatabase database(made);
        // No reader knows the file yet: its transactions need no flush
        // each, only the whole file's once it is complete.
        database.m_database.execute(QStringLiteral("PRAGMA synchronous = OFF"));
        // Nor does any reader count its writes: put in place, it is a file
        // no reader has a mark of.
        database.m_countsWrites = false;
        for (const auto &[device, changes] : changesByDevice)
            if (!changes.isEmpty())
                (void)database.appendChanges(device, changes, Fold::whenBatchWaits);
    }
    // Closing the only connection wrote its log into the file.
    if (QFileInfo::exists(made + QStringLiteral("-wal")))
        throw SQLiteError(SQLITE_IOERR, QStringLiteral("The new store database was left with its log: ") + made);
}

void ChangeLogDatabase::layOutNewFile(const QString &made, bool flush) {
    ChangeLogDatabaseEmptyFile &empty = changeLogDatabaseEmptyFile();
    const QByteArray laidOut = [&] {
        const std::lock_guard lock(empty.mutex);
        return empty.bytes;
    }();
    bool written = false;
    if (!laidOut.isEmpty()) {
        written = changeLogDatabaseWriteNewFile(made, laidOut, flush);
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
            written = !flush || ::fsync(file.handle()) == 0;
            // Kept only when it is the whole file, its log written in.
            if (written && bytes.size() >= minimumPageSize && file.error() == QFileDevice::NoError
                && !QFileInfo::exists(made + QStringLiteral("-wal"))) {
                const std::lock_guard lock(empty.mutex);
                empty.bytes = bytes;
            }
        }
    }
    if (!written) {
        const int flushError = errno;
        throw SQLiteError(SQLITE_IOERR, QStringLiteral("Cannot write the new store database to disk: ")
                                            + QString::fromLocal8Bit(std::strerror(flushError)) + QStringLiteral(": ") + made);
    }
}

bool ChangeLogDatabase::putNewFileInPlace(const QString &path, const std::function<void(const QString &)> &fill) {
    const QString made = path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128);
    const NewStoreFileHold hold = NewStoreFileHold::claim(made);
    buildNewFile(made, fill);
    return placeNewFile(made, path);
}

void ChangeLogDatabase::makeUnplacedFileWithChanges(const QString &made,
                                                    const QList<std::pair<QString, QList<EncodedChange>>> &changesByDevice) {
    buildNewFile(made, [&](const QString &file) { fillNewFile(file, changesByDevice); });
}

void ChangeLogDatabase::removeNewFile(const QString &made) {
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(made + suffix);
}

void ChangeLogDatabase::buildNewFile(const QString &made, const std::function<void(const QString &)> &fill) {
    try {
        // A file filled further is flushed once, when it is complete.
        layOutNewFile(made, !fill);
        if (fill) {
            fill(made);
            if (!changeLogDatabaseFlushFile(made)) {
                const int flushError = errno;
                throw SQLiteError(SQLITE_IOERR, QStringLiteral("Cannot write the new store database to disk: ")
                                                    + QString::fromLocal8Bit(std::strerror(flushError)) + QStringLiteral(": ") + made);
            }
        }
    } catch (...) {
        removeNewFile(made);
        throw;
    }
}

bool ChangeLogDatabase::placeNewFile(const QString &made, const QString &path) {
    // A link never replaces: of several processes making the store at once,
    // the first one's file stays and the others use it.
    const QByteArray from = QFile::encodeName(made);
    const QByteArray to = QFile::encodeName(path);
    int result = ::link(from.constData(), to.constData());
    if (result != 0 && errno != EEXIST)   // file systems without hard links
        result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    const int error = errno;
    removeNewFile(made);
    if (result != 0 && error != EEXIST)
        throw SQLiteError(SQLITE_CANTOPEN, QStringLiteral("Cannot put the new store database in place: ")
                                               + QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(": ") + path);
    // The new name itself must survive a power loss.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return result == 0;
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
    SQLiteStatement &query = statement(m_latestSequence, "SELECT coalesce(max(lastSequence), 0) FROM stamps");
    query.step();
    const qint64 sequence = query.integer(0);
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
    // The stamps with a change after `after` hold every such change.
    SQLiteStatement query = m_database.prepare(QStringLiteral(
        "SELECT DISTINCT " CHANGE_LOG_KEY " AS key FROM stamps CROSS JOIN log ON log.stamp = stamps.id" CHANGE_LOG_NAMES
        " WHERE stamps.lastSequence > ?1 AND log.sequence > ?1 AND log.sequence <= ?2 ORDER BY key"));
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
        "INSERT INTO latest (object, property, stamp) "
        "SELECT log.object, log.property, log.stamp FROM stamps CROSS JOIN log ON log.stamp = stamps.id "
        "WHERE stamps.lastSequence > ?1 AND log.sequence > ?1 AND log.sequence <= ?2 ORDER BY log.object, log.property "
        "ON CONFLICT (object, property) DO UPDATE SET stamp = excluded.stamp "
        "WHERE (SELECT timestamp, (SELECT identifier FROM devices WHERE id = device) FROM stamps WHERE id = excluded.stamp)"
        " > (SELECT timestamp, (SELECT identifier FROM devices WHERE id = device) FROM stamps WHERE id = latest.stamp)");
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
        "ON CONFLICT (identifier) DO UPDATE SET latestTimestamp = "
        "max(coalesce(latestTimestamp, excluded.latestTimestamp), excluded.latestTimestamp)");
    upsert.bind(1, deviceIdentifier);
    upsert.bind(2, timestamp);
    upsert.run();
}

// Inside the write transaction, under SQLite's write lock: see
// ChangeLogWriteCount. A transaction of several writes counts once.
void ChangeLogDatabase::countWriteUntilTransactionEnds() {
    if (!m_countsWrites || m_database.path() == inMemoryPath || m_database.holdsUntilTransactionEnds())
        return;
    m_database.holdUntilTransactionEnds(ChangeLogWriteCount::countWrite(m_database.path()));
}

void ChangeLogDatabase::foldWhenBatchWaits() {
    m_database.transaction([&] { foldIntoLatestWhenFull(); });
}

ChangeLogWrite ChangeLogDatabase::setEntries(const QString &deviceIdentifier, const QList<EncodedChange> &entries,
                                             const HybridLogicalClock &clock, Fold fold) {
    return m_database.transaction([&] {
        if (!entries.isEmpty())
            countWriteUntilTransactionEnds();
        ChangeLogWrite write;
        write.sequenceBefore = latestSequence();
        // Taken inside the write transaction, so no other writer can add a
        // later change between reading the latest timestamp and using it.
        write.timestamp = clock.timestampAfter(latestTimestamp());
        write.sequenceAfter = write.sequenceBefore;
        write.keys.reserve(entries.size());
        if (!entries.isEmpty()) {
            WriteIds ids;
            const qint64 device = deviceId(deviceIdentifier);
            // Every row of a save has its stamp, and takes the next number:
            // the save writes them all or fails.
            const qint64 newest = write.sequenceBefore + entries.size();
            const qint64 stamp = stampId(ids, device, write.timestamp, newest);
            insertNewObjectNames(ids, entries);
            // Rows go in groups of `insertGroupSize` per statement, the rest one by
            // one, numbered in the order they are listed.
            qint64 sequence = write.sequenceBefore;
            for (qsizetype next = 0; next < entries.size();) {
                const int count = entries.size() - next >= insertGroupSize ? insertGroupSize : 1;
                SQLiteStatement &rows = insertRows(count == insertGroupSize);
                // The values are bound without a copy; the bindings go before `entries` may.
                const ClearedBindings clearBindings{rows};
                for (int row = 0; row < count; ++row) {
                    const EncodedChange &entry = entries.at(next + row);
                    const auto [object, property] = keyNameIds(ids, entry.key);
                    rows.bindInteger(1 + 5 * row, stamp);
                    rows.bindInteger(2 + 5 * row, object);
                    rows.bindInteger(3 + 5 * row, property);
                    rows.bindInteger(4 + 5 * row, sequence + 1 + row);
                    rows.bindBlobWithoutCopy(5 + 5 * row, entry.value);
                }
                rows.run();
                if (m_database.changes() != count)
                    throw SQLiteError(SQLITE_CONSTRAINT, QStringLiteral("A change of the save was refused"));
                sequence += count;
                next += count;
            }
            // The stamp may have been there before (changes written by hand).
            markStampSequence(stamp, newest);
            write.sequenceAfter = newest;
        }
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
        if (changes.isEmpty())
            return write;
        countWriteUntilTransactionEnds();
        write.keys.reserve(changes.size());
        WriteIds ids;
        const qint64 device = deviceId(deviceIdentifier);
        std::optional<qint64> latest;
        QHash<qint64, qint64> newestByStamp;
        qint64 sequence = write.sequenceBefore;
        QList<RowKey> keys;
        keys.reserve(insertGroupSize);
        QList<qsizetype> taken;
        // Rows go in groups of `insertGroupSize` per statement, the rest one by one,
        // as in a save. A row left out by OR IGNORE is either a change the log
        // holds already (from before, or listed earlier in this append),
        // which is skipped, or a refused one, which fails the append.
        for (qsizetype next = 0; next < changes.size();) {
            const int count = changes.size() - next >= insertGroupSize ? insertGroupSize : 1;
            SQLiteStatement &rows = insertRows(count == insertGroupSize);
            keys.clear();
            {
                // The values are bound without a copy; the bindings go before `changes` may.
                const ClearedBindings clearBindings{rows};
                for (int row = 0; row < count; ++row) {
                    const EncodedChange &change = changes.at(next + row);
                    keys.append(rowKey(ids, device, change.timestamp, change.key));
                    rows.bindInteger(1 + 5 * row, keys.back().stamp);
                    rows.bindInteger(2 + 5 * row, keys.back().object);
                    rows.bindInteger(3 + 5 * row, keys.back().property);
                    rows.bindInteger(4 + 5 * row, sequence + 1 + row);
                    rows.bindBlobWithoutCopy(5 + 5 * row, change.value);
                }
                rows.run();
            }
            taken.clear();
            if (m_database.changes() == count) {
                for (int row = 0; row < count; ++row)
                    taken.append(row);
            } else {
                // A row of this statement holds the number it was given; a
                // change found with another number was there before.
                for (int row = 0; row < count; ++row) {
                    const std::optional<qint64> found = changeSequence(keys.at(row));
                    if (!found)
                        throw SQLiteError(SQLITE_CONSTRAINT, QStringLiteral("The change ") + changes.at(next + row).key
                                                                 + QStringLiteral(" of the append was refused"));
                    if (*found == sequence + 1 + row)
                        taken.append(row);
                }
            }
            for (qsizetype position = 0; position < taken.size(); ++position) {
                const qsizetype row = taken.at(position);
                const EncodedChange &change = changes.at(next + row);
                // The changes taken are numbered one after another, as those
                // of every write: past a skipped one the next move down.
                const qint64 number = sequence + 1 + position;
                if (number != sequence + 1 + row)
                    renumberChange(keys.at(row), number);
                write.keys.append(change.key);
                latest = latest ? std::max(*latest, change.timestamp) : change.timestamp;
                qint64 &newest = newestByStamp[keys.at(row).stamp];
                newest = std::max(newest, number);
            }
            sequence += taken.size();
            next += count;
        }
        write.sequenceAfter = sequence;
        for (auto stamp = newestByStamp.cbegin(); stamp != newestByStamp.cend(); ++stamp)
            markStampSequence(stamp.key(), stamp.value());
        if (latest) {
            recordDevice(deviceIdentifier, *latest);
            write.timestamp = *latest;
            if (fold == Fold::whenBatchWaits)
                foldIntoLatestWhenFull();
        }
        return write;
    });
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
    // Each device's changes are a range of its stamps; the devices with a
    // latest change recorded name them all.
    SQLiteStatement query = m_database.prepare(QStringLiteral(
        "SELECT " CHANGE_LOG_KEY " AS key, log.value, stamps.timestamp FROM devices"
        " CROSS JOIN stamps ON stamps.device = devices.id CROSS JOIN log ON log.stamp = stamps.id" CHANGE_LOG_NAMES
        " WHERE devices.latestTimestamp IS NOT NULL AND stamps.timestamp > ?1"
        " ORDER BY stamps.timestamp, devices.identifier, key"));
    query.bind(1, timestamp);
    return readRecords(query);
}

namespace {

// The changes of changesSince after `since` (?1), less those an earlier read
// had certainly read: stamped at most ?2 and numbered at most ?3. The two
// parts go through each device's stamps by time and through the stamps with
// changes numbered after ?3.
const char changeLogChangesAfterEarlierRead[] =
    "SELECT " CHANGE_LOG_KEY ", log.value, stamps.timestamp, devices.identifier, log.sequence FROM devices"
    " CROSS JOIN stamps ON stamps.device = devices.id CROSS JOIN log ON log.stamp = stamps.id" CHANGE_LOG_NAMES
    " WHERE devices.latestTimestamp IS NOT NULL AND stamps.timestamp > ?2"
    " UNION SELECT " CHANGE_LOG_KEY ", log.value, stamps.timestamp, devices.identifier, log.sequence FROM stamps"
    " CROSS JOIN log ON log.stamp = stamps.id JOIN devices ON devices.id = stamps.device" CHANGE_LOG_NAMES
    " WHERE devices.latestTimestamp IS NOT NULL AND stamps.lastSequence > ?3 AND log.sequence > ?3"
    " AND stamps.timestamp > ?1";

} // namespace

ChangeLogDatabase::ChangesRead ChangeLogDatabase::changesAfterEarlierRead(qint64 since, qint64 certainlyReadThrough,
                                                                          qint64 readThroughSequence) {
    // The largest number and the changes come from one look at the file:
    // a write between the two would otherwise count as read.
    const bool ownTransaction = !m_database.isInTransaction();
    if (ownTransaction)
        m_database.execute(QStringLiteral("BEGIN DEFERRED"));
    try {
        SQLiteStatement latest = m_database.prepare(QStringLiteral("SELECT coalesce(max(lastSequence), 0) FROM stamps"));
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
        "SELECT " CHANGE_LOG_KEY " AS key, log.value, stamps.timestamp FROM devices"
        " CROSS JOIN stamps ON stamps.device = devices.id CROSS JOIN log ON log.stamp = stamps.id" CHANGE_LOG_NAMES
        " WHERE devices.identifier = ?1 AND stamps.timestamp > ?2 ORDER BY stamps.timestamp, key"));
    query.bind(1, deviceIdentifier);
    query.bind(2, timestamp);
    return readRecords(query);
}

QList<ChangeRecord> ChangeLogDatabase::changesBetween(qint64 fromTimestamp, qint64 toTimestamp,
                                                      const QString &deviceIdentifier) {
    SQLiteStatement query = m_database.prepare(QStringLiteral(
        "SELECT " CHANGE_LOG_KEY " AS key, log.value, stamps.timestamp FROM devices"
        " CROSS JOIN stamps ON stamps.device = devices.id CROSS JOIN log ON log.stamp = stamps.id" CHANGE_LOG_NAMES
        " WHERE devices.identifier = ?1 AND stamps.timestamp >= ?2 AND stamps.timestamp <= ?3"
        " ORDER BY stamps.timestamp, key"));
    query.bind(1, deviceIdentifier);
    query.bind(2, fromTimestamp);
    query.bind(3, toTimestamp);
    return readRecords(query);
}

namespace {

// Key ranges of mostRecentChanges: keys from ?1 below ?2, whose objects lie
// from ?4 (the prefix up to its last colon, the least object a key of the
// prefix can have) below ?2, which the index of object names finds.
#define CHANGE_LOG_IN_RANGE                                                                                           \
    " objects.name >= ?4 AND objects.name < ?2 AND " CHANGE_LOG_KEY " >= ?1 AND " CHANGE_LOG_KEY " < ?2"
#define CHANGE_LOG_FROM " objects.name >= ?4 AND " CHANGE_LOG_KEY " >= ?1"
#define CHANGE_LOG_OBJECTS_IN_RANGE " objects.name >= ?4 AND objects.name < ?2"
#define CHANGE_LOG_OBJECTS_FROM " objects.name >= ?4"

// The latest change of each key of the range among those of device ?3.
// SQLite takes the other columns of an aggregate query with max() from the
// row that holds the maximum.
#define CHANGE_LOG_DEVICE_LATEST(range)                                                                               \
    "SELECT " CHANGE_LOG_KEY " AS key, log.value, max(stamps.timestamp) FROM devices"                                \
    " CROSS JOIN stamps ON stamps.device = devices.id CROSS JOIN log ON log.stamp = stamps.id" CHANGE_LOG_NAMES      \
    " WHERE devices.identifier = ?3 AND" range " GROUP BY log.object, log.property ORDER BY key"

// Each key's change in "latest".
#define CHANGE_LOG_LATEST(range)                                                                                      \
    "SELECT " CHANGE_LOG_KEY " AS key, log.value, stamps.timestamp FROM objects"                                     \
    " CROSS JOIN latest ON latest.object = objects.id JOIN properties ON properties.id = latest.property"            \
    " JOIN log ON log.stamp = latest.stamp AND log.object = latest.object AND log.property = latest.property"        \
    " JOIN stamps ON stamps.id = latest.stamp WHERE" range " ORDER BY key"

// "latest" and the waiting changes together, each key's greatest
// (timestamp, device) winning as in a fold; one statement, so one consistent
// view of both.
#define CHANGE_LOG_LATEST_WITH_WAITING(objectRange, range)                                                            \
    "WITH candidates AS ("                                                                                            \
    " SELECT latest.object, latest.property, latest.stamp FROM objects"                                               \
    " CROSS JOIN latest ON latest.object = objects.id WHERE" objectRange                                              \
    " UNION ALL"                                                                                                      \
    " SELECT log.object, log.property, log.stamp FROM stamps CROSS JOIN log ON log.stamp = stamps.id"                 \
    " WHERE stamps.lastSequence > (SELECT sequence FROM latestUpTo)"                                                  \
    " AND log.sequence > (SELECT sequence FROM latestUpTo)),"                                                         \
    " ranked AS (SELECT candidates.object, candidates.property, candidates.stamp, row_number() OVER"                  \
    " (PARTITION BY candidates.object, candidates.property ORDER BY stamps.timestamp DESC, devices.identifier DESC)" \
    " AS place FROM candidates JOIN stamps ON stamps.id = candidates.stamp JOIN devices ON devices.id = stamps.device)" \
    " SELECT " CHANGE_LOG_KEY " AS key, log.value, stamps.timestamp FROM ranked"                                    \
    " JOIN objects ON objects.id = ranked.object JOIN properties ON properties.id = ranked.property"                  \
    " JOIN log ON log.stamp = ranked.stamp AND log.object = ranked.object AND log.property = ranked.property"          \
    " JOIN stamps ON stamps.id = ranked.stamp WHERE ranked.place = 1 AND" range " ORDER BY key"

} // namespace

QList<ChangeRecord> ChangeLogDatabase::mostRecentChanges(const QString &keyPrefix,
                                                         const std::optional<QString> &deviceIdentifier) {
    // Kept prepared: reading records one by one asks this for every record.
    // Keys are ordered by their whole text, which the order of their objects
    // and then properties is not ("A:b:c" comes before "A:d").
    const std::optional<QString> upperBound = prefixUpperBound(keyPrefix);
    SQLiteStatement &query = [&]() -> SQLiteStatement & {
        if (deviceIdentifier) {
            if (upperBound)
                return statement(m_deviceLatestInRange, CHANGE_LOG_DEVICE_LATEST(CHANGE_LOG_IN_RANGE));
            return statement(m_deviceLatestFrom, CHANGE_LOG_DEVICE_LATEST(CHANGE_LOG_FROM));
        }
        if (!bringLatestUpToDate()) {
            if (upperBound)
                return statement(m_latestWithWaitingInRange,
                                 CHANGE_LOG_LATEST_WITH_WAITING(CHANGE_LOG_OBJECTS_IN_RANGE, CHANGE_LOG_IN_RANGE));
            return statement(m_latestWithWaitingFrom,
                             CHANGE_LOG_LATEST_WITH_WAITING(CHANGE_LOG_OBJECTS_FROM, CHANGE_LOG_FROM));
        }
        if (upperBound)
            return statement(m_latestInRange, CHANGE_LOG_LATEST(CHANGE_LOG_IN_RANGE));
        return statement(m_latestFrom, CHANGE_LOG_LATEST(CHANGE_LOG_FROM));
    }();
    query.bind(1, keyPrefix);
    if (upperBound)
        query.bind(2, *upperBound);
    if (deviceIdentifier)
        query.bind(3, *deviceIdentifier);
    query.bind(4, ChangeLogKey::of(keyPrefix).object);
    return readRecords(query);
}

QMap<QString, qint64> ChangeLogDatabase::latestTimestampsByDevice() {
    SQLiteStatement query = m_database.prepare(
        QStringLiteral("SELECT identifier, latestTimestamp FROM devices WHERE latestTimestamp IS NOT NULL"));
    QMap<QString, qint64> timestamps;
    while (query.step())
        timestamps.insert(query.text(0), query.integer(1));
    return timestamps;
}

#undef CHANGE_LOG_LATEST_WITH_WAITING
#undef CHANGE_LOG_LATEST
#undef CHANGE_LOG_DEVICE_LATEST
#undef CHANGE_LOG_FROM
#undef CHANGE_LOG_OBJECTS_FROM
#undef CHANGE_LOG_OBJECTS_IN_RANGE
#undef CHANGE_LOG_IN_RANGE
#undef CHANGE_LOG_NAMES
#undef CHANGE_LOG_KEY

} // namespace orvex::detail
