#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include "OrvexFoundation/ObjectStore/SortDescriptor.h"
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>
#include "Filter/FilterDatabase.h"
#include "LibraryManager/LibraryService.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "Models/DocumentParts.h"
#include "OrvexFoundation/Merging/MergeContext.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Notifications/Notification.h"

namespace orvex {
class ManagedObject;
class ManagedObjectContext;
class PersistentStore;
class Predicate;

} // namespace orvex

namespace ondrix {

class Device;
class SaveInfo;
class StoreManager;
class UIDatabaseBlobRepository;

/// The library's mirror of every store in one SQLite file,
/// "DerivedInfo/UI Database/UIDatabase.db" under the private root: one
/// main-queue context that the lists and editors read and write, saved only
/// through `save(with:)`. Store changes arrive through `processUpdate` and
/// run one at a time on its update queue.
///
/// Several programs may open one library's database at once (one
/// automation program per link, say). Each save, with the store entries it
/// writes, holds an advisory lock on "UIDatabase.lock" beside the file, so
/// the writes of the programs follow one another; object IDs are reserved
/// in the file and an update writes only what changed (see PersistentStore),
/// so nothing another program saved is overwritten. The stores are the
/// truth: every start applies again the changes each store recorded since
/// the database last caught up with it ("applied through", kept in the
/// file), so a change that never reached the database (a program killed
/// between the store and the database, a program that writes only stores,
/// like the share window) reaches it then. A program without a revision
/// manager (an automation program) does so before it starts; with one, the
/// catch-up runs on the update queue ahead of the revision manager's runs.
class ONDRIX_LIBRARY_EXPORT UIDatabase : public LibraryService,
                   public orvex::MergeContext,
                   public FilterDatabase,
                   public std::enable_shared_from_this<UIDatabase> {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::uiDatabase;

    /// "UIDatabaseWillSaveNotification", "UIDatabaseDidSaveNotification" and
    /// "UIDatabaseDidUpdateTULStoresNotification"; the first two carry the
    /// save's SaveInfo under "UIDatabaseSaveInfoKey" (see `saveInfo(…)`).
    static const QString willSaveNotification;
    static const QString didSaveNotification;
    static const QString didUpdateTULStoresNotification;

    /// Builds the stack without opening the file: `setup()` opens it.
    explicit UIDatabase(LibraryManager &libraryManager);
    ~UIDatabase() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }
    [[nodiscard]] LibraryManager &libraryManager() const override;
    [[nodiscard]] LibraryComponentState state() const override { return m_state.load(); }

    void setup() override;
    void awake() override;
    void start(bool inSuspendedState) override;
    void suspend() override;
    void unsuspend() override;
    /// Waits for the update queue, then saves pending edits; never throws.
    /// On the main thread it keeps serving the main queue while it waits, so
    /// an update run that needs the main context cannot deadlock with it.
    void waitUntilFinished() override;
    /// Saves pending edits; does not wait for the update queue.
    void tearDown() override;

    void processUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &info,
                       CompletionHandler completionHandler) override;
    void processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) override;

    // What filters ask of the database (UIDatabaseFilterQueries.cpp).
    [[nodiscard]] QList<Person> peopleMatching(const orvex::Predicate &predicate) override;
    [[nodiscard]] QList<Tag> tagsMatching(const orvex::Predicate &predicate) override;
    [[nodiscard]] QList<Document> documentsMatching(const orvex::Predicate &predicate) override;
    [[nodiscard]] QHash<QString, QStringList> paragraphIdentifiers(const QStringList &forSectionsWithIdentifiers) override;
    /// The full-text search service of the same library.
    [[nodiscard]] std::shared_ptr<SearchService> fullTextSearchService() const override;

    /// The work of one update or deletion run on the update queue. Empty
    /// until the code that applies store changes installs it; the runs then
    /// answer with an error rather than report changes they did not apply.
    using UpdateRun = std::function<void(UIDatabase &, const std::shared_ptr<Store> &, const StoreUpdateInfo &,
                                         CompletionHandler)>;
    using DeletionRun = std::function<void(UIDatabase &, const QString &, CompletionHandler)>;
    void setUpdateRun(UpdateRun run);
    void setDeletionRun(DeletionRun run);

    /// The database file; worked out once.
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] const std::shared_ptr<orvex::ManagedObjectContext> &managedObjectContext() const { return m_context; }
    [[nodiscard]] const platform::DispatchQueuePtr &updateQueue() const { return m_updateQueue; }

    /// Saves the main context on its queue and waits; the one way to save.
    /// A failed save deletes the objects its validation error names and
    /// tries once more; the second error is thrown.
    virtual void save(const SaveContext &with);
    /// `save(with:)` on the context's queue.
    void performSave(const SaveContext &with);
    /// The context of the save in progress.
    [[nodiscard]] std::optional<SaveContext> currentSaveContext() const { return m_currentSaveContext; }
    /// The save information of the save in progress (will-save to did-save).
    [[nodiscard]] std::shared_ptr<const SaveInfo> saveInfo() const { return m_saveInfo; }
    /// The stores that saves of the database have written to.
    [[nodiscard]] QSet<QString> trackedStoreIdentifiers() const;
    void addTrackedStoreIdentifier(const QString &identifier);

    /// Applies to the database every change of every store recorded since
    /// it last caught up with that store (a few seconds' overlap, for
    /// writes still under way then), holding the write lock for one store
    /// at a time. A store that cannot be read is logged and passed over; a
    /// failed save is thrown. Stops early when the library is torn down.
    void catchUpWithStores();
    /// How far back before the last catch-up the next one reads again.
    static constexpr qint64 catchUpOverlapMicroseconds = 5'000'000;
    /// How long a save waits for another program's write before it fails.
    static constexpr std::chrono::milliseconds writeLockTimeout{60'000};

    /// Holds the lock file beside the database while alive: the other
    /// programs' saves wait. Nests within a process (its saves are already
    /// serialised by the main context's queue). Throws platform::Error when
    /// the lock cannot be had within `writeLockTimeout`.
    class WriteLock {
    public:
        explicit WriteLock(UIDatabase &database);
        ~WriteLock();
        WriteLock(const WriteLock &) = delete;
        WriteLock &operator=(const WriteLock &) = delete;

    private:
        UIDatabase &m_database;
        bool m_counted = false;
    };
    /// "UIDatabase.lock" beside the database file.
    [[nodiscard]] QString writeLockPath() const;

    /// Deletes the objects a validation error names (not saved here).
    void removeInvalidObjects(const platform::Error &referencedInSaveError);

    [[nodiscard]] std::shared_ptr<StoreManager> storeManager() const;
    /// The store for the identifier, made first when asked; none when it
    /// does not exist and may not be made.
    [[nodiscard]] std::shared_ptr<Store> store(const QString &withIdentifier, bool creatingIfNeeded);

    /// Forgets the attachment files of deleted projects that were kept so
    /// that undoing the deletion could bring them back.
    void removeBlobsKeptForUndo();

    /// The blobs of one store, for readers and importers that know only its identifier.
    [[nodiscard]] std::shared_ptr<UIDatabaseBlobRepository> makeBlobRepository(const QString &forStoreWithIdentifier);

    // Generic reads and writes by entity (the typed forms are in UIDatabaseCRUD.h).

    /// Identifier → the first stored property dictionary with it. Throws.
    [[nodiscard]] QHash<QString, QVariantMap> propertyDictionaries(const QString &entityName, const QStringList &identifiers);
    /// The property dictionaries matching, in fetch order. Throws.
    [[nodiscard]] QList<QVariantMap> propertyDictionaries(const QString &entityName, const orvex::Predicate *matching,
                                                          const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo);
    /// Inserts the record's object or updates it when its stored dictionary
    /// differs; an equal dictionary changes nothing. Throws.
    void upsert(const QString &entityName, const QVariantMap &propertyDictionary);
    /// Deletes the object of the identifier and, for document parts, the
    /// child parts `parts` names; logs when it is already gone. Throws.
    void deleteObject(const QString &entityName, const QString &identifier, DocumentParts parts,
                      const QString &valueDescription);
    /// The objects of the entity whose `key` is one of `values`. Throws.
    [[nodiscard]] static QList<std::shared_ptr<orvex::ManagedObject>>
    managedObjects(orvex::ManagedObjectContext &context, const QString &whereKey, const QStringList &isIn,
                   qsizetype limit, const QString &entityName);
    /// Deletes the calendar-event objects of the identifiers; call on the context's queue.
    void deleteCalendarEventObjects(const QStringList &withIdentifiers);

    /// Deletes from the main context the paragraphs, people, tags and
    /// attachments a merge dropped, each with its children; not saved here.
    /// Failures are logged and the next orphan is taken; other values are
    /// passed over.
    void deleteOrphans(const orvex::MergeOrphans &orphans) override;

    // What the library manager asks of its UI database.
    [[nodiscard]] virtual QList<Device> devices() const;
    virtual void upsertOrDelete(const Device &device);
    virtual void performAndWaitThrowingError(const std::function<void()> &body);
    virtual void performSave(const std::weak_ptr<const void> &source);

protected:
    /// For stand-ins in tests: no stack; they override what they use.
    UIDatabase();

private:
    /// Opens the file, setting a damaged one aside (at once, or at the start
    /// after damage was found in use) and having a new one built from the stores.
    [[nodiscard]] std::shared_ptr<orvex::PersistentStore> openStore(const QString &path);
    /// The file beside the database that says damage was found in use.
    [[nodiscard]] static QString damageMarkerPath(const QString &databasePath);
    /// Moves the damaged file aside and logs it; false when it could not be moved.
    static bool setDamagedFileAside(const QString &path, const QString &reason);
    /// Has the revision manager hand every store change over again.
    void forgetProcessedChanges();
    void contextWillSave();
    void contextDidSave();
    /// Turns the main context's pending changes into store entries (one
    /// write per store) and the projects whose stores go at did-save.
    void writeStoreEntries();
    void deletePendingStores();
    /// While a project's deletion can be undone its attachment files wait
    /// in "Kept Blobs" beside the database, and come back with the project.
    [[nodiscard]] QString keptBlobsFolder(const QString &forStoreIdentifier) const;
    void keepBlobsForUndo(const QString &ofStoreWithIdentifier);
    void restoreBlobsKeptForUndo(const QString &intoStoreWithIdentifier);

    // The runs the update queue does by default.
    void applyUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &info, const CompletionHandler &completionHandler);
    void saveAppliedUpdate(const std::shared_ptr<orvex::ManagedObjectContext> &from);
    void saveAndReset(orvex::ManagedObjectContext &context);
    void applyStoreDeletion(const QString &ofStoreWithIdentifier, const CompletionHandler &completionHandler);
    void deleteObjects(const QString &ofStoreWithIdentifier);
    void saveInWaitOrTearDown();

    /// The store's "applied through" mark; distant past when none.
    [[nodiscard]] qint64 appliedThrough(const QString &storeIdentifier);
    /// Where the last catch-up with a store left off, and what its next read
    /// reads again.
    struct CatchUpMarks {
        qint64 since = 0;
        bool marked = false;
        std::optional<qint64> readThroughSequence;
        qint64 certainlyReadThrough = 0;
        qint64 afterSequence = 0;
        /// The store's write mark (ChangeLogStore::settledWriteMark) taken
        /// before the read these marks record: while the store's mark is
        /// still this one, nothing came into it since.
        std::optional<QString> writeMark;
        [[nodiscard]] static CatchUpMarks of(qint64 since, std::optional<qint64> readThroughSequence);
    };
    [[nodiscard]] CatchUpMarks catchUpMarks(const QString &identifier);
    [[nodiscard]] QHash<QString, CatchUpMarks> allCatchUpMarks();
    /// Per identifier, whether a look at the store's file found nothing to
    /// catch up with; false where no look was made or it could not tell.
    [[nodiscard]] std::vector<bool> storesWithNothingNew(const QStringList &identifiers);
    /// The write mark of the store's file, none when it cannot be told.
    [[nodiscard]] std::optional<QString> settledWriteMark(const QString &identifier);
    /// Records the write marks, store by store, that the database is known
    /// to hold every change of (its marks were read before the marks were
    /// taken, and a look after that found nothing newer).
    void recordWriteMarks(const QHash<QString, QString> &marks);
    [[nodiscard]] std::optional<QString> writeMarkAfterOwnWrite(const QString &identifier, qint64 sequenceAfter);
    /// `lookAtFile` false: the store's file was looked at already.
    void catchUpWithStore(const QString &identifier, bool lookAtFile = true);
    /// After a save's database commit (write lock held): moves the catch-up
    /// marks of each store the save wrote over the save's own write, when
    /// nothing else came into that store between the last read and it.
    void markOwnStoreWritesRead();
    void catchUpAtStart();
    void catchUpLoggingFailure();
    void waitForCatchUp();
    std::atomic<bool> m_catchUpPending{false};
    void saveContextSayingWhatWasStored();
    [[nodiscard]] static platform::Error storedButNotMirrored(const QString &reason);
    bool m_storesWrittenInSave = false;
    /// The change numbers each store took for the writes of the save under
    /// way: the store's newest change before its write, and after it.
    struct OwnStoreWrite {
        qint64 timestamp = 0;
        qint64 sequenceBefore = 0;
        qint64 sequenceAfter = 0;
    };
    QHash<QString, OwnStoreWrite> m_ownStoreWrites;
    /// The store writes of a large save, made on a thread of their own while
    /// the database is written; its commit waits for them.
    struct StoreWritesUnderWay;
    std::shared_ptr<StoreWritesUnderWay> m_storeWritesUnderWay;
    /// Waits for the store writes under way (none: returns at once), records
    /// what they wrote and posts the stores' update; throws their failure.
    void finishStoreWrites();

    std::mutex m_writeLockMutex;
    int m_writeLockDepth = 0;
    int m_writeLockFile = -1;
    LibraryManager *m_libraryManager = nullptr;
    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
    mutable std::once_flag m_urlOnce;
    mutable QUrl m_url;
    std::shared_ptr<orvex::PersistentStore> m_store;
    std::shared_ptr<orvex::ManagedObjectContext> m_context;
    platform::DispatchQueuePtr m_updateQueue;
    std::optional<SaveContext> m_currentSaveContext;
    std::shared_ptr<SaveInfo> m_saveInfo;
    mutable std::mutex m_mutex;   // tracked identifiers and the runs
    QSet<QString> m_trackedStoreIdentifiers;
    UpdateRun m_updateRun;
    DeletionRun m_deletionRun;
    // Objects deleted to repair a failed save: the mirror was wrong, not the
    // records, so they never reach the stores.
    QSet<const orvex::ManagedObject *> m_repairDeletions;
    QStringList m_storesToDeleteAfterCommit;
    platform::NotificationToken m_willSaveObserver;
    platform::NotificationToken m_didSaveObserver;
};

} // namespace ondrix
