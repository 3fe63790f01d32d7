#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"

namespace orvex {

namespace detail {
struct EncodedChange;
}

/// A key-value store kept as a change log per device. Every write records
/// changes (key, value, timestamp) under the store's own device; the logs of
/// other devices are appended as they arrive by sync, with their original
/// timestamps. A read gives, for each key, the latest change over all
/// devices: the greatest timestamp, and of equal timestamps the one of the
/// greater device identifier, so every copy of the store agrees on the value
/// whatever order the changes arrived in.
///
/// On disk a store is a folder (its location) holding one SQLite database in
/// write-ahead-log mode and a "blobs" folder of files stored with it. Several
/// processes may use the same folder at once (the main application and the
/// share extension, each as its own device); `syncNow` takes in what the
/// others wrote. Without a location the store lives in memory, its blobs in a
/// temporary folder, both gone with the object.
///
/// Every write is committed to disk before it returns, so there is never
/// anything pending: `saveNow` and `waitUntilFinished` only wait for the
/// operations running on other threads. The database is opened on first use
/// and may be closed again when the process holds too many open (see
/// `setMaximumOpenDatabaseCount`), after `closeDatabaseNow` or after
/// `tearDownNow`; it opens again on the next use.
///
/// Values are property-list values, the null object and whole attributed
/// strings, stored in their CBOR form; the null object stands for "no
/// value". Timestamps are microseconds since 2001 (see `Timestamp`). Every
/// member may be called from any thread. Failures throw ChangeLogStoreError.
///
/// The store posts `didChangeNotification()` on the default notification
/// centre, with the store (as `const ChangeLogStore *`) as object, after each
/// write that changed its content and when `syncNow` finds changes of other
/// writers; the user information holds the changed keys.
class ORVEX_FOUNDATION_EXPORT ChangeLogStore {
    class State;

public:
    /// A batch of writes made as one: every write and read of the store
    /// between the batch's start and its `commit` runs in one SQLite
    /// transaction, so a reader (or a process started after a crash) sees
    /// all of them or none, and the store posts one change notification, with
    /// every changed key, when the batch commits. A batch that ends without
    /// `commit` (a write failed, an exception left the caller) rolls every
    /// write of it back and posts nothing.
    ///
    /// A batch begun inside another one on the same store is a savepoint:
    /// its roll-back undoes only its own writes, and its commit leaves them to
    /// the outer batch. The thread that begins a batch holds the store until
    /// the batch ends; other threads' calls wait for it. A tear-down or close
    /// asked for meanwhile happens when the outermost batch ends. End a batch
    /// on the thread that began it, before the store goes.
    class Batch {
    public:
        /// Opens the batch, which takes the store's write lock at once.
        /// Throws ChangeLogStoreError when the store cannot be opened.
        explicit Batch(ChangeLogStore &store);
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        /// Rolls back unless committed; never throws.
        ~Batch();
        /// Commits (or, nested, keeps the writes for the outer batch). Throws
        /// ChangeLogStoreError when the commit fails; nothing is written then.
        void commit();

    private:
        struct Scope;
        std::unique_ptr<Scope> m_scope;
    };

    /// Runs `work` in a batch and returns its result: committed when `work`
    /// returns, rolled back when it throws (the exception goes on).
    template <typename Work>
    decltype(auto) performBatch(Work &&work) {
        Batch batch(*this);
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            std::invoke(std::forward<Work>(work));
            batch.commit();
        } else {
            auto result = std::invoke(std::forward<Work>(work));
            batch.commit();
            return result;
        }
    }

    /// Defers, while it lives, the index of latest changes that writes keep
    /// up to date now and then: a long series of writes (an import of
    /// thousands of notes) would otherwise rewrite that index again and again
    /// as it grows, each time more of it. When the last deferral of the store
    /// ends, the waiting changes are folded in at once, in one pass, if as
    /// many wait as a write would fold: a read after a large import then
    /// finds none waiting, and a small one leaves no more waiting than its
    /// writes would have. Reads stay correct meanwhile (a read folds what
    /// waits, as ever); a fold that fails at the end (a full disk) is logged
    /// and left to the next read. May be made and ended on any thread.
    class FoldDeferral {
    public:
        explicit FoldDeferral(ChangeLogStore &store);
        FoldDeferral(const FoldDeferral &) = delete;
        FoldDeferral &operator=(const FoldDeferral &) = delete;
        /// Folds when it is the store's last deferral; never throws.
        ~FoldDeferral();

    private:
        std::shared_ptr<State> m_state;
    };

    /// Whether the calling code runs inside a batch of this store.
    [[nodiscard]] bool isInBatch() const;

    [[nodiscard]] static QString didChangeNotification();
    /// User-information key of the notification: the changed keys (QStringList).
    [[nodiscard]] static QString changedKeysKey();
    /// The database's file name inside the store folder, and the blob folder's.
    [[nodiscard]] static QString databaseFileName();
    [[nodiscard]] static QString blobFolderName();
    /// Whether fetchChangesAfterEarlierRead would find changes in the store
    /// in `folder`, asked of its database file without opening the store;
    /// none when that cannot be told so (no database there, another format,
    /// a file that cannot be read).
    [[nodiscard]] static std::optional<bool> hasChangesAfterEarlierRead(const QString &folder, qint64 since,
                                                                        qint64 certainlyReadThrough,
                                                                        qint64 readThroughSequence);
    /// A text that stays the same while nothing is written into the store
    /// in `folder` and changes with each write (by any program); none while
    /// a write is under way or when the store keeps no count of its writes.
    /// A reader that read the store after taking the mark has read every
    /// write the mark counts: while the mark is unchanged, the store holds
    /// nothing it did not read.
    [[nodiscard]] static std::optional<QString> settledWriteMark(const QString &folder);
    /// For a program that looks at stores' files as above and then opens
    /// one of them as a store (an automation link): the connection a look
    /// opened is kept and the store takes it, rather than opening the file a
    /// second time. Off by default; turning it off closes those kept.
    static void keepConnectionsOfFileLooks(bool keep);

    /// A store over a local folder URL, or in memory without one; nothing is
    /// opened or created yet. Throws ChangeLogStoreError (invalidLocation)
    /// for a URL that is not a local file.
    ChangeLogStore(const std::optional<QUrl> &location, const QString &deviceIdentifier);
    ChangeLogStore(const ChangeLogStore &) = delete;
    ChangeLogStore &operator=(const ChangeLogStore &) = delete;
    virtual ~ChangeLogStore();

    // Switches kept for callers that turn them off. The store caches no
    // values beyond SQLite's own page cache, and it coordinates with other
    // processes through SQLite's locks, so neither changes what it does.
    [[nodiscard]] bool isValueCacheEnabled() const;
    void setValueCacheEnabled(bool enabled);
    [[nodiscard]] bool isFileCoordinationEnabled() const;
    void setFileCoordinationEnabled(bool enabled);

    [[nodiscard]] bool isInMemory() const;
    [[nodiscard]] std::optional<QUrl> location() const;
    [[nodiscard]] QString deviceIdentifier() const;

    /// True after `loadNow` until `tearDownNow`.
    [[nodiscard]] bool isLoaded() const;
    /// Opens the store, creating its folder and database when the location
    /// holds none yet; afterwards reads see every change in the store's files.
    void loadNow();
    /// Takes in what other writers have added since the store last looked,
    /// and posts the change notification with their keys when there is any.
    void syncNow();
    void saveNow();
    void waitUntilFinished();
    /// Closes the database files; the store opens them again when next used.
    void closeDatabaseNow();
    /// Ends the store's work: closes its database and marks it not loaded.
    /// The object stays usable: a later load, read or write opens it again.
    /// An in-memory store keeps its content.
    void tearDownNow();

    /// The timestamp of each device's latest change.
    [[nodiscard]] QMap<QString, qint64> latestTimestampsByDevice();
    /// The identifiers of the devices other than this store's that have
    /// changes in it, in order.
    [[nodiscard]] QStringList foreignDeviceIdentifiers();

    // Change queries give records in ascending order of timestamp, equal
    // timestamps of all devices ordered as reads resolve them (device
    // identifier, then key). "Since" excludes the timestamp itself, so asking
    // again from the latest timestamp seen gives only newer changes; a range
    // "from … to" includes both ends.
    [[nodiscard]] QList<ChangeRecord> fetchChangesSinceTimestamp(qint64 timestamp);
    /// The changes fetchChangesSinceTimestamp(since) gives, less those an
    /// earlier read had certainly read: stamped at most
    /// `certainlyReadThrough` and written before it, as the number the
    /// earlier read gave tells (the number of the latest change written when
    /// a read looks, which grows with every write whatever the writers'
    /// clocks). With the number of this read, for the next.
    struct ChangesRead {
        QList<ChangeRecord> records;
        qint64 throughSequence = 0;
    };
    /// The number of the newest change the file holds now (0 for none), as
    /// `sequenceAfter` of a write counts them.
    [[nodiscard]] qint64 latestSequence();
    [[nodiscard]] ChangesRead fetchChangesAfterEarlierRead(qint64 since, qint64 certainlyReadThrough,
                                                           qint64 readThroughSequence);
    [[nodiscard]] QList<ChangeRecord> fetchChangesForDeviceIdentifier(const QString &deviceIdentifier,
                                                                      qint64 sinceTimestamp);
    [[nodiscard]] QList<ChangeRecord> fetchChangesForDeviceIdentifier(const QString &deviceIdentifier,
                                                                      qint64 fromTimestamp, qint64 toTimestamp);
    /// The timestamps of `fetchChangesForDeviceIdentifier(deviceIdentifier,
    /// sinceTimestamp)`, in the same order; no value is read.
    [[nodiscard]] QList<qint64> fetchChangeTimestampsForDeviceIdentifier(const QString &deviceIdentifier,
                                                                         qint64 sinceTimestamp);
    /// For each key beginning with `prefix` (compared exactly, character by
    /// character), its latest change, in order of keys: over all devices, or
    /// only among the changes of `deviceIdentifier` when one is given.
    /// Over all devices the read first tries to fold the changes that writes
    /// left out of the index of latest changes into it; when that cannot be
    /// written (a full disk, another writer holding the lock for more than a
    /// moment) it reads the index and the waiting changes together instead,
    /// with the same result.
    [[nodiscard]] QList<ChangeRecord> fetchMostRecentChangesMatchingKeyPrefix(
        const QString &prefix, const std::optional<QString> &deviceIdentifier = std::nullopt);

    /// Records one change per entry under this store's device, all with one
    /// timestamp, in one transaction, and returns that timestamp (0 for an
    /// empty dictionary, which writes nothing). The timestamp is later than
    /// every change already in the store. The null object (or an invalid
    /// QVariant) records "no value". Refuses the whole dictionary, writing
    /// nothing, when a key is not valid UTF-16 or a value has no stored form
    /// (an object of a type that is no property-list value, nesting past 256
    /// levels).
    qint64 setEntriesFromDictionary(const QVariantMap &dictionary);
    /// One entry of `setEntries`: a key and its value.
    using Entry = std::pair<QString, QVariant>;
    /// As `setEntriesFromDictionary`, for entries listed in any order: of
    /// several entries with one key the last listed is recorded, as the last
    /// insertion into a dictionary would be. Spares a large save the building
    /// of a dictionary of every entry.
    qint64 setEntries(QList<Entry> entries);
    /// What one write recorded: its timestamp (0 when nothing was written)
    /// and the number of the newest change in the file just before and just
    /// after it. No other writer adds a change between the two, so the
    /// changes numbered after `sequenceBefore` up to `sequenceAfter` are
    /// this write's and no one else's.
    struct EntriesWritten {
        qint64 timestamp = 0;
        qint64 sequenceBefore = 0;
        qint64 sequenceAfter = 0;
    };
    /// `setEntries`, saying which change numbers the write took.
    EntriesWritten setEntriesNumbered(QList<Entry> entries);
    /// Appends another device's changes to its log with their own timestamps,
    /// in one transaction. Changes the log holds already (same device,
    /// timestamp and key) are skipped, so the same changes may arrive twice.
    /// Refuses all of them, appending nothing, when one has an invalid key or
    /// value or a timestamp outside what a store can hold.
    void appendChanges(const QList<ChangeRecord> &changes, const QString &deviceIdentifier);
    /// Makes the store over the local folder URL `location`, whose database
    /// file is not there yet, holding each device's changes as
    /// `appendChanges` would append them, before the file appears: a store
    /// that arrives whole (a first download) is written without a flush per
    /// step and flushed once. False, writing nothing, when the database file
    /// is there already; the changes are then for `appendChanges`. Throws
    /// ChangeLogStoreError as `appendChanges` does (invalidRecord, with
    /// nothing made) and for a folder or file that cannot be made.
    static bool makeWithChanges(const QUrl &location, const QList<std::pair<QString, QList<ChangeRecord>>> &changesByDevice);
    /// Removes the database files that processes which died while making a
    /// store left under the folder of store folders at the local folder URL
    /// `storesFolder` (files made under names of their own, never put in
    /// place): each one would otherwise stay, as large as its store. Files
    /// that a living process or thread is still making stay, as does every
    /// other file. Returns how many leftovers went.
    static int removeLeftoversOfMaking(const QUrl &storesFolder);

    // Blobs: files stored with the store, each under a path that must be one
    // plain file name (see `isValidBlobPath`); the blob identifier is that
    // path. Lookups of invalid paths find nothing; other operations refuse
    // them with an error.
    [[nodiscard]] static bool isValidBlobPath(const QString &relativePath);
    [[nodiscard]] std::optional<QString> absolutePathForBlobAtPath(const QString &relativePath);
    /// The absolute paths of the blobs whose path begins with `prefix`, in
    /// order of their paths; a blob written through any store object is
    /// found at once.
    [[nodiscard]] virtual QStringList absolutePathsForBlobsWithPrefix(const QString &prefix);
    /// Copies the file at `sourcePath` in as the blob at `toPath`, replacing
    /// one there in a single step.
    virtual void writeBlobFromPath(const QString &sourcePath, const QString &toPath);
    /// Removing a blob that does not exist does nothing.
    virtual void deleteBlobAtPath(const QString &relativePath);
    [[nodiscard]] QByteArray blobDataAtPath(const QString &relativePath);
    void enumerateBlobIdentifiers(const std::function<void(const QString &blobIdentifier)> &block);

    /// How many store databases the process keeps open at most; past it the
    /// least recently used idle ones are closed. In-memory stores are not
    /// counted, as closing would lose them.
    [[nodiscard]] static int maximumOpenDatabaseCount();
    static void setMaximumOpenDatabaseCount(int count);
    [[nodiscard]] bool isDatabaseOpen() const;

private:
    void postDidChange(const QStringList &keys);
    EntriesWritten writeEntries(const QList<detail::EncodedChange> &entries);

    std::shared_ptr<State> d;
};

} // namespace orvex
