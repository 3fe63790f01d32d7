#include "OrvexFoundation/KeyValueStore/ChangeLogDatabase.h"
#include <algorithm>
#include <limits>
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/KeyValueStore/HybridLogicalClock.h"
#include "Platform/Values/ValueCbor.h"

namespace orvex::detail {

namespace {

QVariant storedValue(const QByteArray &value) {
    return value.isNull() ? QVariant() : QVariant(value);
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

ChangeLogDatabase::ChangeLogDatabase(const QString &path) : m_database(path) {
    // Every save must be on disk when it returns, including across a power
    // loss: the share extension ends right after saving the user's note.
    m_database.execute(QStringLiteral("PRAGMA synchronous = FULL"));
    if (m_database.userVersion() != formatVersion)
        createLayout();
}

ChangeLogDatabase::~ChangeLogDatabase() = default;

void ChangeLogDatabase::createLayout() {
    // Checked again inside the transaction: two processes may open a new
    // store at the same moment, and only the first may lay it out.
    m_database.transaction([&] {
        const int version = m_database.userVersion();
        if (version == formatVersion)
            return;
        if (version == 0) {
            m_database.execute(QStringLiteral(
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
                                      m_database.path() + QStringLiteral(" has format ") + QString::number(version));
        }
        // A file of the first format kept "latest" complete with every write.
        m_database.execute(QStringLiteral("CREATE TABLE latestUpTo (sequence INTEGER NOT NULL);"
                                          "INSERT INTO latestUpTo SELECT coalesce(max(sequence), 0) FROM changes;"));
        m_database.setUserVersion(formatVersion);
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

void ChangeLogDatabase::bringLatestUpToDate() {
    if (latestUpTo() >= latestSequence())
        return;
    // Checked again under the write lock: another connection may have
    // folded the same changes meanwhile.
    m_database.transaction([&] { foldIntoLatestWhenBehindBy(1); });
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

ChangeLogWrite ChangeLogDatabase::setEntries(const QString &deviceIdentifier, const QList<EncodedChange> &entries,
                                             const HybridLogicalClock &clock) {
    return m_database.transaction([&] {
        ChangeLogWrite write;
        write.sequenceBefore = latestSequence();
        // Taken inside the write transaction, so no other writer can add a
        // later change between reading the latest timestamp and using it.
        write.timestamp = clock.timestampAfter(latestTimestamp());
        SQLiteStatement &insert = statement(
            m_insertChange, "INSERT INTO changes (device, timestamp, key, value) VALUES (?1, ?2, ?3, ?4)");
        write.sequenceAfter = write.sequenceBefore;
        // Bindings stay from one row to the next: only key and value change.
        insert.bind(1, deviceIdentifier);
        insert.bind(2, write.timestamp);
        for (const EncodedChange &entry : entries) {
            insert.bind(3, entry.key);
            insert.bind(4, storedValue(entry.value));
            insert.run();
            write.sequenceAfter = m_database.lastInsertRowId();
            write.keys.append(entry.key);
        }
        recordDevice(deviceIdentifier, write.timestamp);
        foldIntoLatestWhenFull();
        return write;
    });
}

ChangeLogWrite ChangeLogDatabase::appendChanges(const QString &deviceIdentifier, const QList<EncodedChange> &changes) {
    return m_database.transaction([&] {
        ChangeLogWrite write;
        write.sequenceBefore = latestSequence();
        write.sequenceAfter = write.sequenceBefore;
        SQLiteStatement &append = statement(m_appendChange,
                                            "INSERT INTO changes (device, timestamp, key, value) VALUES (?1, ?2, ?3, ?4) "
                                            "ON CONFLICT (device, timestamp, key) DO NOTHING");
        std::optional<qint64> latest;
        append.bind(1, deviceIdentifier);
        for (const EncodedChange &change : changes) {
            append.bind(2, change.timestamp);
            append.bind(3, change.key);
            append.bind(4, storedValue(change.value));
            append.run();
            if (m_database.changes() == 0)
                continue;   // this change is in the log already
            write.sequenceAfter = m_database.lastInsertRowId();
            write.keys.append(change.key);
            latest = latest ? std::max(*latest, change.timestamp) : change.timestamp;
        }
        if (latest) {
            recordDevice(deviceIdentifier, *latest);
            write.timestamp = *latest;
            foldIntoLatestWhenFull();
        }
        return write;
    });
}

QList<ChangeRecord> ChangeLogDatabase::readRecords(SQLiteStatement &query) {
    // Rows are (key, value, timestamp).
    QList<ChangeRecord> records;
    while (query.step()) {
        QVariant value;
        if (!query.isNull(1)) {
            try {
                value = platform::decodeValue(query.blob(1));
            } catch (const platform::Error &error) {
                const QString key = query.text(0);
                query.reset();
                throw ChangeLogStoreError(ChangeLogStoreError::Case::corruptValue,
                                          key + QStringLiteral(" in ") + m_database.path() + QStringLiteral(": ") +
                                              error.description());
            }
        }
        records.append(ChangeRecord(query.text(0), std::move(value), query.integer(2)));
    }
    return records;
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
        bringLatestUpToDate();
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
