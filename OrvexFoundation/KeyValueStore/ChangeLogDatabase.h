#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"

namespace orvex {
class HybridLogicalClock;
}

namespace orvex::detail {

/// A change ready to be written: the value is already in its stored form,
/// and a null array stands for no value.
struct ORVEX_FOUNDATION_EXPORT EncodedChange {
    QString key;
    QByteArray value;
    qint64 timestamp = 0;   ///< only for appended changes; a save takes the clock's
};

/// Another device's changes encoded for appending; throws
/// ChangeLogStoreError (invalidRecord) for the first that a store cannot hold.
[[nodiscard]] QList<EncodedChange> encodedAppendedChanges(const QList<ChangeRecord> &changes);

/// What one write did. `sequenceBefore` is the newest change number in the
/// file before the write, `sequenceAfter` after it: when the store had seen
/// everything up to `sequenceBefore`, it has now seen everything up to
/// `sequenceAfter`, since nobody else can write during the transaction.
struct ORVEX_FOUNDATION_EXPORT ChangeLogWrite {
    qint64 timestamp = 0;
    QStringList keys;
    qint64 sequenceBefore = 0;
    qint64 sequenceAfter = 0;
};

/// A key split after its last colon: "Section:S1:title" is the property
/// "title" of the object "Section:S1:"; a key without a colon is a property
/// of the object "".
struct ORVEX_FOUNDATION_EXPORT ChangeLogKey {
    QString object;
    QString property;
    [[nodiscard]] static ChangeLogKey of(const QString &key);
};

/// One open connection to a change-log file and the statements prepared on
/// it, with the file's layout and every query. Not thread-safe: the owning
/// store serialises its use. Every failure throws SQLiteError, except a value
/// that does not decode, which throws ChangeLogStoreError (corruptValue).
///
/// Layout (user_version 3):
///   log         one row per change of every device: its stamp, its key as
///               object and property, a sequence number in order of arrival
///               and the value in CBOR (NULL for no value); keyed by stamp and
///               key, so a device never has two changes of one key at one
///               timestamp
///   stamps      per device and timestamp of its changes an integer, and the
///               newest sequence number among those changes (indexed, for the
///               changes after a number)
///   objects,    a key split after its last colon ("Paragraph:P1:" and
///   properties  "content"): each part is stored once and named by an integer
///   devices     per device an integer and the timestamp of its latest change
///               (none for a device only named by a change written by hand)
///   latest      per key the stamp of the change that reads give: the
///               greatest (timestamp, device identifier), so every copy of the
///               store agrees whatever order the changes arrived in
///   latestUpTo  one row: the sequence number up to which "latest" holds the
///               changes; newer ones are folded in by the next read of the
///               latest values, or by the write that leaves as many waiting
///               as were folded before (between `minimumFoldBatch` and
///               `maximumFoldBatch`), or, for writes that defer the fold,
///               by `foldWhenBatchWaits` after the last of them. A read that
///               cannot write the fold (a full disk) reads "latest" and the
///               waiting changes together.
///   changes     a view of the log as one row per change with device and key
///               as text, the shape of the earlier formats
///
/// Keys and device identifiers are stored once each and named by integers
/// everywhere else: spelled out in every change, its index and "latest", they
/// cost several times the text a note saves. The log is keyed by what makes a
/// change unique, so no second index repeats it.
///
/// "latest" is kept behind because it is ordered by key and record keys are
/// random: keeping it current with every write made each save rewrite a page
/// of it per record, several times the cost of the changes themselves, while
/// folding a batch sorted by key writes each page once. The first format
/// (user_version 1) kept "latest" current, the second spelled keys and
/// devices out in every row; opening a file of either moves it onto this
/// layout in one transaction, every change keeping its number.
///
/// Capping the batch keeps what a read may have to fold bounded, but once
/// "latest" holds several batches every fold rewrites most of it again, so a
/// long series of writes (an import of thousands of notes) would cost more
/// per change the larger the store grew. Such a series defers the fold and
/// folds once at its end: its changes, sorted by key, then fill the pages of
/// "latest" in one pass.
class ORVEX_FOUNDATION_EXPORT ChangeLogDatabase {
public:
    /// Opens the file at `path`, or an in-memory database for ":memory:". A
    /// missing file is made whole before it appears: laid out under a name of
    /// its own beside `path` and then linked into place. So a file at `path`
    /// without a layout (empty, cut short), that is no database at all or
    /// whose first pages SQLite finds broken is damaged, and opening it
    /// throws ChangeLogStoreError (damagedDatabase) rather than starting an
    /// empty store over what was there.
    explicit ChangeLogDatabase(const QString &path);
    ChangeLogDatabase(const ChangeLogDatabase &) = delete;
    ChangeLogDatabase &operator=(const ChangeLogDatabase &) = delete;
    ~ChangeLogDatabase();

    static constexpr int formatVersion = 3;
    /// Bounds of how many changes a write may leave out of "latest" before
    /// it folds them in itself: what a read may find waiting, and what one
    /// write pays now and then for the others.
    static constexpr qint64 minimumFoldBatch = 50'000;
    static constexpr qint64 maximumFoldBatch = 500'000;

    /// True the first time it is asked after opening and whenever another
    /// connection has committed since it was last asked.
    [[nodiscard]] bool othersMayHaveWritten();
    [[nodiscard]] qint64 latestSequence();
    /// The keys of the changes numbered after `after`, up to `upTo`.
    [[nodiscard]] QStringList keysChangedAfter(qint64 after, qint64 upTo);

    /// Opens a transaction (a savepoint inside one) that the writes and
    /// reads made before the returned scope ends join: committed by its
    /// `commit`, rolled back when it goes without.
    [[nodiscard]] std::unique_ptr<SQLiteDatabase::Transaction> beginTransaction() {
        return std::make_unique<SQLiteDatabase::Transaction>(m_database);
    }

    /// Whether a write folds the waiting changes into "latest" once a batch
    /// waits, or leaves them all for `foldWhenBatchWaits` (a long series of
    /// writes, such as an import, that folds once at its end).
    enum class Fold { whenBatchWaits, deferred };

    ChangeLogWrite setEntries(const QString &deviceIdentifier, const QList<EncodedChange> &entries,
                              const HybridLogicalClock &clock, Fold fold = Fold::whenBatchWaits);
    ChangeLogWrite appendChanges(const QString &deviceIdentifier, const QList<EncodedChange> &changes,
                                 Fold fold = Fold::whenBatchWaits);
    /// Folds every waiting change into "latest" in one pass when as many
    /// wait as a write would fold, in a transaction of its own (a savepoint
    /// inside one), waiting for the write lock as writes do.
    void foldWhenBatchWaits();
    /// After a write has committed, outside any transaction: when the write-
    /// ahead log has grown past `largeLogBytes`, copies it into the database
    /// and empties it. SQLite keeps the log file at its largest size while
    /// any connection is open, so one long note saved into a store that stays
    /// open would otherwise leave a second copy of every page it wrote beside
    /// the database. Waits only briefly for other connections; when they hold
    /// the log, it stays until a later write.
    void shrinkLogWhenLarge();
    static constexpr qint64 largeLogBytes = 4 * 1024 * 1024;

    [[nodiscard]] QList<ChangeRecord> changesSince(qint64 timestamp);
    /// A later look at the changes after an earlier one (see
    /// ChangeLogStore::fetchChangesAfterEarlierRead).
    struct ChangesRead {
        QList<ChangeRecord> records;
        qint64 throughSequence = 0;
    };
    [[nodiscard]] ChangesRead changesAfterEarlierRead(qint64 since, qint64 certainlyReadThrough, qint64 readThroughSequence);
    /// Whether changesAfterEarlierRead would find any in the file at `path`,
    /// asked of the file alone, without laying it out, migrating or mending
    /// it; none when the file is missing, of another format or cannot be
    /// read (the caller then opens the store as usual).
    [[nodiscard]] static std::optional<bool> fileHasChangesAfterEarlierRead(const QString &path, qint64 since,
                                                                          qint64 certainlyReadThrough,
                                                                          qint64 readThroughSequence);
    /// Whether the connections fileHasChangesAfterEarlierRead opens are kept
    /// (the last few) for opening the same file as a store afterwards, rather
    /// than closed; turning it off closes those kept.
    static void keepConnectionsOfFileLooks(bool keep);
    [[nodiscard]] QList<ChangeRecord> changesSince(qint64 timestamp, const QString &deviceIdentifier);
    [[nodiscard]] QList<ChangeRecord> changesBetween(qint64 fromTimestamp, qint64 toTimestamp,
                                                     const QString &deviceIdentifier);
    /// The timestamps of `changesSince(timestamp, deviceIdentifier)`, in the
    /// same order, without reading the values.
    [[nodiscard]] QList<qint64> changeTimestampsSince(qint64 timestamp, const QString &deviceIdentifier);
    [[nodiscard]] QList<ChangeRecord> mostRecentChanges(const QString &keyPrefix,
                                                        const std::optional<QString> &deviceIdentifier);
    [[nodiscard]] QMap<QString, qint64> latestTimestampsByDevice();

    /// Makes the missing file at `path` holding `changesByDevice` (each
    /// device's changes appended as `appendChanges` appends them) before it
    /// appears under that name: written under a name of its own with no flush
    /// per transaction, flushed once when complete and linked into place, so
    /// a store's first download costs one flush of its file instead of one
    /// for the empty file, two for its first write and two for the log's
    /// checkpoint. False, leaving nothing behind, when a file is at `path`
    /// already (the caller then appends to that one). Throws SQLiteError
    /// when the file cannot be made; nothing is then at `path`.
    static bool makeFileWithChanges(const QString &path,
                                    const QList<std::pair<QString, QList<EncodedChange>>> &changesByDevice);
    /// The first step of makeFileWithChanges alone: the file made whole and
    /// flushed at `made`, a name no reader knows. Throws SQLiteError; nothing
    /// is then left at `made`.
    static void makeUnplacedFileWithChanges(const QString &made,
                                            const QList<std::pair<QString, QList<EncodedChange>>> &changesByDevice);
    /// The second step: the complete file at `made` linked at `path` and the
    /// folder flushed; `made` is removed either way. False when a file was
    /// at `path` already (that one stays).
    static bool placeNewFile(const QString &made, const QString &path);
    /// Removes a file made by makeUnplacedFileWithChanges and never placed.
    static void removeUnplacedFile(const QString &made) { removeNewFile(made); }

private:
    static SQLiteDatabase openFile(const QString &path);
    static void makeFile(const QString &path);
    /// Lays out an empty file at `made`, a name no reader knows, flushed to
    /// disk when `flush`.
    static void layOutNewFile(const QString &made, bool flush);
    /// Lays out a new file under a name of its own, lets `fill` write into
    /// it (flushed once afterwards), links it at `path` and flushes the
    /// folder. False when a file was at `path` already (that one stays).
    static bool putNewFileInPlace(const QString &path, const std::function<void(const QString &)> &fill);
    /// The making of putNewFileInPlace: the file laid out at `made`, filled
    /// and flushed; removed again when that fails.
    static void buildNewFile(const QString &made, const std::function<void(const QString &)> &fill);
    static void fillNewFile(const QString &made, const QList<std::pair<QString, QList<EncodedChange>>> &changesByDevice);
    static void removeNewFile(const QString &made);
    static void createLayout(SQLiteDatabase &database);
    SQLiteStatement &statement(std::optional<SQLiteStatement> &cached, const char *sql);
    [[nodiscard]] qint64 latestTimestamp();
    [[nodiscard]] qint64 latestUpTo();
    void foldIntoLatest(qint64 after, qint64 upTo);
    // Inside a write transaction.
    void foldIntoLatestWhenBehindBy(qint64 changeCount);
    void foldIntoLatestWhenFull();
    /// Outside a transaction: folds in whatever "latest" lacks, in one of its
    /// own. False when that cannot be written (a full disk, a write lock held
    /// long): "latest" then still lacks the changes after `latestUpTo`.
    [[nodiscard]] bool bringLatestUpToDate();
    /// The integers one write has found or given the parts of its changes,
    /// so each is looked up once per write however many changes share it.
    /// Kept no longer than the write: a rolled-back write takes its new
    /// integers with it.
    struct WriteIds {
        QHash<QString, qint64> objects;
        QHash<QString, qint64> properties;
        QHash<qint64, qint64> stamps;   ///< the writing device's, by timestamp
        /// A write's changes come object by object and name a handful of
        /// properties: the object of the change before and the properties
        /// met last are compared before any name is copied and hashed.
        QString lastObject;
        qint64 lastObjectId = -1;
        QList<std::pair<QString, qint64>> recentProperties;
        /// Whether the last object name looked up in the file was new: the
        /// names of a write are new together (an import's notes) or known
        /// together (an edit), so the next one is first inserted, or first
        /// looked for, as that one was.
        bool objectsNew = false;
    };
    /// A change's stamp, object and property: the row's key in the log.
    struct RowKey {
        qint64 stamp = 0;
        qint64 object = 0;
        qint64 property = 0;
    };
    [[nodiscard]] RowKey rowKey(WriteIds &ids, qint64 device, qint64 timestamp, const QString &key);
    /// The integers of the object and the property `key` names (as
    /// ChangeLogKey::of splits it), given them when new.
    [[nodiscard]] std::pair<qint64, qint64> keyNameIds(WriteIds &ids, const QString &key);
    /// The integer of a name of objects or properties, given it when new.
    /// With `isNew`, a name not in `ids` is first inserted when `*isNew`,
    /// first looked for otherwise; `*isNew` then says which it was.
    [[nodiscard]] qint64 nameId(bool object, QHash<QString, qint64> &ids, const QString &name, bool *isNew = nullptr);
    /// Gives the object names of `entries` that the file lacks their integers
    /// in groups of `nameGroupSize` per statement (a save of an import's
    /// notes names thousands of new objects; one statement each cost about
    /// a third of writing the save), and notes them in `ids`. Names it cannot
    /// be sure of are left to `nameId`.
    void insertNewObjectNames(WriteIds &ids, const QList<EncodedChange> &entries);
    static constexpr int nameGroupSize = 32;
    /// The integer naming `deviceIdentifier`, given it when new.
    [[nodiscard]] qint64 deviceId(const QString &deviceIdentifier);
    /// The stamp of the device numbered `device` at `timestamp`, made when
    /// new with `lastSequence` as its newest change's number.
    [[nodiscard]] qint64 stampId(WriteIds &ids, qint64 device, qint64 timestamp, qint64 lastSequence);
    /// Notes `sequence` as the newest number of the changes of `stamp`, when
    /// it is newer.
    void markStampSequence(qint64 stamp, qint64 sequence);
    /// The number of the change at `row` in the log, if there is one.
    [[nodiscard]] std::optional<qint64> changeSequence(const RowKey &row);
    void renumberChange(const RowKey &row, qint64 sequence);
    void recordDevice(const QString &deviceIdentifier, qint64 timestamp);
    /// Counts the write under way, once per transaction, for readers that
    /// ask whether the file changed without opening it.
    void countWriteUntilTransactionEnds();
    /// How many rows one statement of a write inserts at once: one statement
    /// run costs about what several rows cost.
    static constexpr int insertGroupSize = 32;
    /// Inserts rows of the log, `whole` for a group of `insertGroupSize`,
    /// otherwise one.
    SQLiteStatement &insertRows(bool whole);
    [[nodiscard]] QList<ChangeRecord> readRecords(SQLiteStatement &statement);

    SQLiteDatabase m_database;   // first, so it outlives the statements
    /// False for a file being made under a name of its own.
    bool m_countsWrites = true;
    std::optional<qint64> m_dataVersion;
    std::optional<SQLiteStatement> m_insertRows[2];
    std::optional<SQLiteStatement> m_findName[2];
    std::optional<SQLiteStatement> m_insertName[2];
    std::optional<SQLiteStatement> m_insertNameUnlessKnown[2];
    std::optional<SQLiteStatement> m_insertObjectNames;
    std::optional<SQLiteStatement> m_largestObjectId;
    std::optional<SQLiteStatement> m_findDevice;
    std::optional<SQLiteStatement> m_insertDevice;
    std::optional<SQLiteStatement> m_findStamp;
    std::optional<SQLiteStatement> m_insertStamp;
    std::optional<SQLiteStatement> m_markStampSequence;
    std::optional<SQLiteStatement> m_changeSequence;
    std::optional<SQLiteStatement> m_renumberChange;
    std::optional<SQLiteStatement> m_latestUpTo;
    std::optional<SQLiteStatement> m_foldLatest;
    std::optional<SQLiteStatement> m_markLatestUpTo;
    std::optional<SQLiteStatement> m_upsertDevice;
    std::optional<SQLiteStatement> m_latestTimestamp;
    std::optional<SQLiteStatement> m_latestSequence;
    std::optional<SQLiteStatement> m_dataVersionQuery;
    std::optional<SQLiteStatement> m_latestInRange;
    std::optional<SQLiteStatement> m_latestFrom;
    std::optional<SQLiteStatement> m_deviceLatestInRange;
    std::optional<SQLiteStatement> m_deviceLatestFrom;
    std::optional<SQLiteStatement> m_latestWithWaitingInRange;
    std::optional<SQLiteStatement> m_latestWithWaitingFrom;
};

/// The least text greater than every text that begins with `prefix`, in the
/// code-point order SQLite compares UTF-8 text in; none when no such text
/// exists (an empty prefix, or one of U+10FFFF alone). Prefix lookups are range
/// scans between the prefix and this bound: LIKE and GLOB would read "_", "%",
/// "*" and "?" in identifiers as wildcards.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<QString> prefixUpperBound(const QString &prefix);

} // namespace orvex::detail
