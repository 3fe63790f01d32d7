#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManagerManifestEntry.h"
#include "LibraryManager/Components/BucketManager/StoreType.h"
#include "LibraryManager/Components/BucketManager/RevisionManagerUpdateContext.h"
#include "LibraryManager/LibraryComponent.h"
#include "LibraryManager/Manifest/ManifestEntry.h"
#include "OrvexFoundation/Concurrency/SafeProperty.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Notifications/Notification.h"

namespace ondrix {

class Attachment;
class Category;
class CategoryRelationship;
class Device;
class Document;
class Section;
class StoreChangeReceiver;
template <ManifestEntry Entry>
class Manifest;

/// The library component that knows every store of one library: it finds
/// the store folders in "Stores", keeps a registry from store identifier to
/// location, opens each store once and keeps it, loads it on demand, watches
/// it for changes, creates and deletes stores, and keeps the store manifest
/// ("Stores.db"): per store and per writing device, the latest change this
/// installation has seen. Every change it records is handed to the revision
/// manager (StoreChangeReceiver) when the library has one.
///
/// Four standard stores have fixed identifiers ("General", "Settings",
/// "Templates", "System"); every other store belongs to the project of the
/// same identifier.
///
/// Threads: the registry and the cache change only on the serial cache
/// queue. Every public member may be called from any thread but that queue
/// (work already on it reaches the bodies directly), except `loadAndMonitor`,
/// which expects to run on it. Stores that changed but whose manifest update
/// has not succeeded yet are remembered in the process's own defaults
/// ("storesNeedingManifestUpdate"), so a change survives the end of the
/// process, a failed update or a suspension.
///
/// The manager must be owned by a shared pointer: the store observers hold
/// it weakly.
class ONDRIX_LIBRARY_EXPORT StoreManager : public LibraryComponent, public std::enable_shared_from_this<StoreManager> {
public:
    static constexpr LibraryComponentType componentType = LibraryComponentType::storeManager;
    using DocumentFilter = std::function<bool(const Document &)>;

    [[nodiscard]] static QString generalStoreIdentifier();
    [[nodiscard]] static QString settingsStoreIdentifier();
    [[nodiscard]] static QString templatesStoreIdentifier();
    [[nodiscard]] static QString systemStoreIdentifier();
    [[nodiscard]] static QSet<QString> standardStoreIdentifiers();
    /// The key of the pending-update list in the process's own defaults.
    [[nodiscard]] static QString storesNeedingManifestUpdateKey();

    /// Touches no file.
    explicit StoreManager(LibraryManager &libraryManager);
    ~StoreManager() override;

    [[nodiscard]] LibraryComponentType libraryComponentType() const override { return componentType; }
    [[nodiscard]] LibraryManager &libraryManager() const override { return m_libraryManager; }
    [[nodiscard]] LibraryComponentState state() const override { return m_state.load(); }

    void setup() override;
    void awake() override;
    void start(bool inSuspendedState) override;
    void suspend() override;
    void unsuspend() override;
    void waitUntilFinished() override;
    void tearDown() override;

    /// The library's revision manager; none in a library without one.
    [[nodiscard]] std::shared_ptr<StoreChangeReceiver> revisionManager() const;
    /// The folder of the store entries ("Stores" under the shared root).
    [[nodiscard]] QUrl root() const;
    void setRoot(const QUrl &root);
    /// This installation's device; asking before the library manager has
    /// one stops the process.
    [[nodiscard]] Device currentDevice() const;
    [[nodiscard]] QString currentDeviceIdentifier() const;
    /// Other devices that have written to the library's stores.
    [[nodiscard]] QSet<QString> foreignDeviceIdentifiers() const;
    void setForeignDeviceIdentifiers(const QSet<QString> &identifiers);
    /// Null before `setup()`.
    [[nodiscard]] Manifest<StoreManagerManifestEntry> *manifest() const { return m_manifest.get(); }

    /// The registered store identifiers.
    [[nodiscard]] QSet<QString> storeIdentifiers() const;
    // The standard stores, opened and loaded; none (with an error logged)
    // when that fails.
    [[nodiscard]] std::shared_ptr<Store> generalStore();
    [[nodiscard]] std::shared_ptr<Store> settingsStore();
    [[nodiscard]] std::shared_ptr<Store> templatesStore();
    [[nodiscard]] std::shared_ptr<Store> systemStore();

    /// Where the store of an identifier lives: "<root>/<identifier>.<type's
    /// extension>". Throws StoreError (invalidStoreIdentifier) for an
    /// identifier that is not one safe file name.
    [[nodiscard]] QUrl storeURL(const QString &forIdentifier) const;
    /// The number of opened stores of a type (all opened stores without one).
    [[nodiscard]] int storeCount(std::optional<StoreType> ofType = std::nullopt) const;
    /// Whether the store of the identifier is open in this process.
    [[nodiscard]] bool isStoreOpen(const QString &withIdentifier) const;
    /// Whether the identifier is registered (its file may be gone).
    [[nodiscard]] bool storeExists(const QString &withIdentifier) const;

    /// The registered store, opened once and then kept; none (logged) for an
    /// unregistered identifier. With `loadUponOpening` the store is loaded,
    /// watched for changes and its manifest entries updated the first time;
    /// an error of that is thrown. A store whose database turns out damaged
    /// (ChangeLogStoreError damagedDatabase: empty, no database, or missing
    /// though its changes were recorded) is unregistered and its entry moved
    /// aside under a hidden ".damaged-…" name, logged, before the error is
    /// thrown: it is never started afresh over what is left of it.
    [[nodiscard]] std::shared_ptr<Store> store(const QString &withIdentifier, bool loadUponOpening);
    /// Loads, watches and records a store; on the cache queue only.
    void loadAndMonitor(const std::shared_ptr<Store> &store);
    /// Registers the store of an identifier and opens it loaded, creating
    /// its files when there are none.
    std::shared_ptr<Store> make(const QString &storeWithIdentifier);
    /// Takes in what other writers added to the store and records it, with
    /// `context` for the services.
    void sync(const std::shared_ptr<Store> &store, RevisionManagerUpdateContext context);
    /// Removes a store: its files, its registration and its manifest entries
    /// (replaced by one deletion entry), and has the deletion processed. The
    /// files are renamed out of the way at once, so a store made afterwards
    /// under the same identifier is never touched by the removal. Throws
    /// StoreManagerError (storeNotFound) when the registered store has no
    /// files any more.
    void deleteStore(const QString &withIdentifier);
    void closeAllStoreDatabases();

    /// Hands every manifest entry to the revision manager and resolves the
    /// placeholders of stores new since the last start.
    void processAllStores();
    /// Examines a store that another process (an app extension) changed.
    void checkForLocalChanges(const QString &inStoreWithIdentifier);
    /// Before a write the caller is about to make to an open store: puts the
    /// store on the pending-update list on the cache queue while the write
    /// goes on, so that the list and the store flush at once. The write's
    /// store-changed notification waits for the list, as it waits for its
    /// own mark, and finds the store on it. A write that ends up writing
    /// nothing leaves the store listed until the next start's manifest
    /// update of it.
    void storeWillChange(const QString &withIdentifier);

    // -- Blobs -------------------------------------------------------------

    [[nodiscard]] std::optional<QUrl> blobURL(const Attachment &forAttachment);
    [[nodiscard]] std::optional<QUrl> blobURL(const QString &forStoreIdentifiedBy, const QString &blobIdentifier);
    void importBlob(const Attachment &forAttachment, const QUrl &from);
    /// Throws BlobError (noStoreFound) when there is no such store.
    void importBlob(const QString &intoStoreIdentifiedBy, const QUrl &from, const QString &blobFilename);
    void copyBlobs(const Section &forSection, const QString &toStoreWithIdentifier);

    // -- Library-wide fetches (none throws; a store that cannot be had
    // counts as absent) ------------------------------------------------------

    /// The opened (not loaded) stores of every registered project.
    [[nodiscard]] QList<std::shared_ptr<Store>> documentStores();
    [[nodiscard]] QHash<QString, Document> fetchDocuments(const DocumentFilter &filteredBy = {});
    /// The templates not marked deleted, in note order.
    [[nodiscard]] QList<Section> fetchTemplates();
    [[nodiscard]] QHash<QString, Category> fetchCategories(const Store::RecordFilter &filteredBy = {});
    [[nodiscard]] QHash<QString, CategoryRelationship>
    fetchCategoryRelationships(const Store::RecordFilter &filteredBy = {});

private:
    /// Runs `work` on the cache queue and waits; directly when already on it.
    template <typename Work>
    auto onCacheQueue(Work &&work) -> decltype(work()) {
        if (m_cacheQueue->isCurrent())
            return work();
        return m_cacheQueue->sync(std::forward<Work>(work));
    }
    void requireCacheQueue(const char *operation) const;
    [[nodiscard]] Manifest<StoreManagerManifestEntry> &requireManifest() const;

    [[nodiscard]] std::optional<QUrl> registeredStoreURL(const QString &forStoreWithIdentifier) const;
    [[nodiscard]] std::shared_ptr<Store> storeOnCacheQueue(const QString &withIdentifier, bool loadUponOpening);
    [[nodiscard]] std::shared_ptr<Store> standardStore(const QString &identifier, const char *name);
    void observe(const std::shared_ptr<Store> &store);
    void collectStoreURLs();
    /// Drops the store from the cache, closed and no longer observed.
    void forgetCachedStore(const QString &identifier);
    void removeStoreFiles(const QString &identifier, const QUrl &url);
    void removeLeftoverTombstones();

    // Damaged files (StoreManagerRecovery.cpp).
    /// Unregisters a store whose database is damaged and moves its entry
    /// aside under a hidden name, where nothing registers or removes it.
    void setDamagedStoreAside(const QString &identifier, const QUrl &url, const QString &reason);
    /// Throws ChangeLogStoreError (damagedDatabase), after setting the store
    /// aside, when the manifest recorded changes of a store whose database
    /// is missing: opening it would silently start an empty one.
    void requireDatabaseOfRecordedStore(const QString &identifier, const QUrl &url);
    /// Opens the manifest; one that is no database or damaged is moved
    /// aside and made again from the store folders: it holds only what the
    /// stores themselves tell.
    void openManifest(const QUrl &url);
    void rebuildManifest();

    // Change tracking and the manifest.
    [[nodiscard]] Device device(const QString &forIdentifier) const;
    void updateManifest(const std::shared_ptr<Store> &store, RevisionManagerUpdateContext context);
    void verifyManifest();
    void recordDeletion(const QString &ofStoreWithIdentifier);
    void storeDidChange(const std::shared_ptr<Store> &store);
    void addStoreNeedingManifestUpdate(const QString &withIdentifier);
    /// Takes the store off the list at the next `writeManifestUpdatedStores`,
    /// queued behind the work waiting already.
    void removeStoreNeedingManifestUpdate(const QString &withIdentifier);
    void writeManifestUpdatedStores();
    void checkForStoresNeedingManifestUpdate();

    [[nodiscard]] std::shared_ptr<Store> storeForFetching(const QString &identifier);

    LibraryManager &m_libraryManager;
    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
    orvex::SafeProperty<QUrl> m_root;
    orvex::SafeProperty<QSet<QString>> m_foreignDeviceIdentifiers;
    // Changed on the cache queue only.
    QHash<QString, QUrl> m_storeURLsByStoreIdentifier;
    QHash<QString, std::shared_ptr<Store>> m_cachedStores;
    QHash<QString, platform::NotificationToken> m_observations;
    std::unique_ptr<Manifest<StoreManagerManifestEntry>> m_manifest;
    // Stores whose manifest was updated and whose mark is still to be taken
    // off the pending list.
    QSet<QString> m_manifestUpdatedStores;
    platform::DispatchQueuePtr m_cacheQueue;
};

} // namespace ondrix
