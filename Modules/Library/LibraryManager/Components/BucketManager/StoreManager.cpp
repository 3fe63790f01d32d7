// The store manager: its lifecycle, the registry and cache of stores,
// opening, making and deleting stores. The change bookkeeping is in
// StoreManagerManifest.cpp, the blob and library-wide members beside it.

#include "LibraryManager/Components/BucketManager/StoreManager.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include "Core/CaughtError.h"
#include "LibraryManager/Components/BucketManager/StoreChangeReceiver.h"
#include "LibraryManager/Components/BucketManager/StoreManagerError.h"
#include "LibraryManager/Components/BucketManager/StoreNaming.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Core/MakeError.h"
#include "OrvexFoundation/FileSystem/URLUtilities.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Resources/Bundle.h"

namespace ondrix {

using S = LibraryComponentState;

namespace {

// A full library's store manager comes from the process's standard table.
const bool registeredAsStandardComponent = [] {
    // Registration is a side effect of initialising the constant, so it happens with this file's
    // statics. The factory only runs when the registry calls it, and hands out a manager owned by
    // a shared pointer, which `observe` relies on.
    LibraryComponentRegistry::registerStandardComponent(LibraryComponentType::storeManager, [](LibraryManager &manager) {
        return std::make_shared<StoreManager>(manager);
    });
    return true;
}();

QString cacheQueueLabel() {
    const std::optional<QString> bundleIdentifier = platform::Bundle::main().bundleIdentifier();
    const QString label = QStringLiteral("storemanager.cache");
    // A bundle identifier of "app.notes" gives "app.notes.storemanager.cache"; a missing or empty
    // one gives the bare label, without a leading dot.
    return bundleIdentifier && !bundleIdentifier->isEmpty() ? *bundleIdentifier + QLatin1Char('.') + label : label;
}

// Shared by opening, which logs it as an error, and deleting, which logs it as a warning.
QString notRegisteredMessage(const QString &identifier) {
    return QStringLiteral("Could not retrieve store with Identifier ") + identifier
        + QStringLiteral(" as it is not registered as a store URL with the store manager.");
}

} // namespace

QString StoreManager::generalStoreIdentifier() { return StoreNaming::generalStoreIdentifier(); }
QString StoreManager::settingsStoreIdentifier() { return StoreNaming::settingsStoreIdentifier(); }
QString StoreManager::templatesStoreIdentifier() { return StoreNaming::templatesStoreIdentifier(); }
QString StoreManager::systemStoreIdentifier() { return StoreNaming::systemStoreIdentifier(); }

QSet<QString> StoreManager::standardStoreIdentifiers() {
    return {generalStoreIdentifier(), settingsStoreIdentifier(), templatesStoreIdentifier(), systemStoreIdentifier()};
}

// Takes over the stores folder and creates the queue, nothing more: the folder is listed and the
// manifest opened in `setup`. The body mentions the registration constant so that it counts as
// used.
StoreManager::StoreManager(LibraryManager &libraryManager)
    : m_libraryManager(libraryManager),
      m_root(libraryManager.directoryURL(LibraryDirectory::stores)),
      m_cacheQueue(platform::DispatchQueue::create(cacheQueueLabel())) {
    (void)registeredAsStandardComponent;
}

// The notification center keeps its observers until they are removed, so each token is given back
// here. A handler that still runs meanwhile finds its weak pointer to the manager expired and does
// nothing.
StoreManager::~StoreManager() {
    for (const platform::NotificationToken &token : std::as_const(m_observations))
        platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// MARK: Properties

std::shared_ptr<StoreChangeReceiver> StoreManager::revisionManager() const {
    // The cast yields null for a component that is no receiver, so callers have to test the
    // result, as `deleteStore` does.
    return std::dynamic_pointer_cast<StoreChangeReceiver>(m_libraryManager.component(LibraryComponentType::revisionManager));
}

QUrl StoreManager::root() const { return m_root.value(); }
// Stores already registered keep their URLs; the new root only counts for locations worked out and
// folders listed from now on.
void StoreManager::setRoot(const QUrl &root) { m_root.setValue(root); }

// A missing device is fatal instead of an empty result, because every store opened here is given
// this device to record its changes under.
Device StoreManager::currentDevice() const {
    const std::optional<Device> device = m_libraryManager.currentDevice();
    if (!device)
        orvex::fatalError(QStringLiteral("The store manager needs the library's current device"));
    return *device;
}

QString StoreManager::currentDeviceIdentifier() const { return currentDevice().identifier(); }

QSet<QString> StoreManager::foreignDeviceIdentifiers() const { return m_foreignDeviceIdentifiers.value(); }

void StoreManager::setForeignDeviceIdentifiers(const QSet<QString> &identifiers) {
    m_foreignDeviceIdentifiers.setValue(identifiers);
}

QSet<QString> StoreManager::storeIdentifiers() const {
    // The cast is there because the work goes through `onCacheQueue` on a non-const manager. The
    // closure itself only reads the map, which is shared between threads and therefore touched on
    // the cache queue.
    auto *self = const_cast<StoreManager *>(this);
    return self->onCacheQueue([&] {
        const QList<QString> keys = m_storeURLsByStoreIdentifier.keys();
        return QSet<QString>(keys.cbegin(), keys.cend());
    });
}

// Null has two causes here: the store is not registered, which `storeOnCacheQueue` logs itself, or
// opening it threw, which is caught and logged below. Callers of the standard stores thus get null
// where `store` would throw.
std::shared_ptr<Store> StoreManager::standardStore(const QString &identifier, const char *name) {
    try {
        return onCacheQueue([&] { return storeOnCacheQueue(identifier, true); });
    } catch (...) {
        const platform::ErrorPointer error = caughtError();
        orvex::Log().error([&] {
            return QStringLiteral("Failed to retrieve the default ") + QString::fromLatin1(name)
                + QStringLiteral(" Store due to error: ") + error->description();
        });
        return nullptr;
    }
}

std::shared_ptr<Store> StoreManager::generalStore() { return standardStore(generalStoreIdentifier(), "general"); }
std::shared_ptr<Store> StoreManager::settingsStore() { return standardStore(settingsStoreIdentifier(), "settings"); }
std::shared_ptr<Store> StoreManager::templatesStore() { return standardStore(templatesStoreIdentifier(), "templates"); }
std::shared_ptr<Store> StoreManager::systemStore() { return standardStore(systemStoreIdentifier(), "system"); }

// Checks that the caller is already on the cache queue; it does not switch to it. The guarded
// methods change the store cache in several steps that must not mix with another thread's.
void StoreManager::requireCacheQueue(const char *operation) const {
    if (!m_cacheQueue->isCurrent())
        orvex::fatalError(QStringLiteral("StoreManager: ") + QString::fromLatin1(operation)
                          + QStringLiteral(" must run on the store manager's cache queue"));
}

// `awake`, `start` and the later lifecycle steps come through here, so calling them before a
// successful `setup` ends in the fatal error. `tearDown` tests the pointer itself instead.
Manifest<StoreManagerManifestEntry> &StoreManager::requireManifest() const {
    if (!m_manifest)
        orvex::fatalError(QStringLiteral("The store manager's manifest is used before set-up created it"));
    return *m_manifest;
}

// MARK: Store locations

QUrl StoreManager::storeURL(const QString &forIdentifier) const {
    QUrl url = root();
    const QString folder = url.path();
    // A root path with or without a trailing slash gives the same result: "/lib/Stores" and
    // "/lib/Stores/" both become "/lib/Stores/" plus the entry name. This is where a new store
    // goes; a registered one may have another URL.
    url.setPath((folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
                + StoreNaming::entryName(forIdentifier));
    return url;
}

// Reads the map without changing queues, so callers must already be on the cache queue. The URL is
// returned as a copy and stays valid when the entry is removed, as happens in `deleteStore`.
std::optional<QUrl> StoreManager::registeredStoreURL(const QString &forStoreWithIdentifier) const {
    const auto found = m_storeURLsByStoreIdentifier.constFind(forStoreWithIdentifier);
    if (found == m_storeURLsByStoreIdentifier.cend())
        return std::nullopt;
    return *found;
}

// Counts the stores in the cache, not the registered ones: with five stores registered and two of
// them opened so far, the result without a type is 2.
int StoreManager::storeCount(std::optional<StoreType> ofType) const {
    auto *self = const_cast<StoreManager *>(this);
    return self->onCacheQueue([&] {
        if (!ofType)
            return int(m_cachedStores.size());
        int count = 0;
        for (const std::shared_ptr<Store> &store : std::as_const(m_cachedStores))
            count += store->type() == *ofType ? 1 : 0;
        return count;
    });
}

// Open means present in the cache. Such a store need not be loaded, since `store` can be asked to
// open one without loading it.
bool StoreManager::isStoreOpen(const QString &withIdentifier) const {
    auto *self = const_cast<StoreManager *>(this);
    return self->onCacheQueue([&] { return m_cachedStores.contains(withIdentifier); });
}

// Answers from the registry and does not look at the disk.
bool StoreManager::storeExists(const QString &withIdentifier) const {
    auto *self = const_cast<StoreManager *>(this);
    return self->onCacheQueue([&] { return m_storeURLsByStoreIdentifier.contains(withIdentifier); });
}

// Works in two steps: the folder is read on the calling thread, then the findings are merged into
// the registry in one go on the cache queue. A missing folder throws before anything is
// registered.
void StoreManager::collectStoreURLs() {
    const QString folder = root().toLocalFile();
    QDir directory(folder);
    if (!directory.exists())
        throw platform::Error(*orvex::makeError(*this, 260,
                                                QStringLiteral("The folder of the stores does not exist at ") + folder));
    // Hidden entries (the tombstones of deleted stores among them) are no stores.
    const QFileInfoList listed =
        directory.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Name);

    // A hash has no order of its own, so this list keeps the identifiers in the name order of the
    // listing, each once.
    QList<QString> order;
    QHash<QString, QUrl> collected;
    for (const QFileInfo &info : listed) {
        // Entries whose name does not parse as a store name are passed over silently; other files
        // may lie in the folder.
        const std::optional<StoreNaming::Entry> entry = StoreNaming::entry(info.fileName());
        if (!entry)
            continue;
        if (!collected.contains(entry->identifier))
            order.append(entry->identifier);
        collected.insert(entry->identifier, QUrl::fromLocalFile(info.absoluteFilePath()));
    }

    // Merging only adds. A store that is registered but not listed stays registered, and a
    // registered URL is never replaced by a different one found in the folder.
    onCacheQueue([&] {
        for (const QString &identifier : std::as_const(order)) {
            const QUrl listedURL = collected.value(identifier);
            const auto registered = m_storeURLsByStoreIdentifier.constFind(identifier);
            if (registered == m_storeURLsByStoreIdentifier.cend()) {
                m_storeURLsByStoreIdentifier.insert(identifier, listedURL);
            } else if (*registered != listedURL) {
                const QUrl registeredURL = *registered;
                orvex::Log().error([&] {
                    return QStringLiteral("There are multiple stores with Identifier ") + identifier
                        + QStringLiteral(", at path '") + registeredURL.toString() + QStringLiteral("' and '")
                        + listedURL.toString() + QStringLiteral("', ignoring the latter.");
                });
            }
        }
    });
}

// MARK: Opening

std::shared_ptr<Store> StoreManager::store(const QString &withIdentifier, bool loadUponOpening) {
    return onCacheQueue([&] { return storeOnCacheQueue(withIdentifier, loadUponOpening); });
}

// Looks up the URL, then the cache, and loads last. An unregistered identifier gives null;
// failures to open or load are thrown. Running all of it on the cache queue keeps two callers from
// creating two objects for one store.
std::shared_ptr<Store> StoreManager::storeOnCacheQueue(const QString &withIdentifier, bool loadUponOpening) {
    requireCacheQueue("opening a store");
    const std::optional<QUrl> url = registeredStoreURL(withIdentifier);
    if (!url) {
        orvex::Log().error([&] { return notRegisteredMessage(withIdentifier); });
        return nullptr;
    }
    std::shared_ptr<Store> store = m_cachedStores.value(withIdentifier);
    if (!store) {
        // The check comes before the store object is created, so if it throws, nothing has entered
        // the cache.
        requireDatabaseOfRecordedStore(withIdentifier, *url);
        store = std::make_shared<Store>(*url, currentDevice());
        m_cachedStores.insert(withIdentifier, store);
    }
    // Asked on every call, not just for a new object: a store first opened without loading is
    // loaded, observed and recorded by the first call that wants it loaded.
    if (loadUponOpening && !store->isLoaded()) {
        try {
            loadAndMonitor(store);
        } catch (const orvex::ChangeLogStoreError &error) {
            // Damage gets extra handling, but the error is thrown on in either case, so the caller
            // never receives a store whose loading failed.
            if (error.errorCase() == orvex::ChangeLogStoreError::Case::damagedDatabase)
                setDamagedStoreAside(withIdentifier, *url, error.description());
            throw;
        }
    }
    return store;
}

// Observation begins only after loading has succeeded, so a failed load leaves no observer behind.
// The manifest is then updated with an empty context, since opening a store is no undo.
void StoreManager::loadAndMonitor(const std::shared_ptr<Store> &store) {
    store->loadNow();
    observe(store);
    try {
        updateManifest(store, RevisionManagerUpdateContext());
    } catch (...) {
        // The store is loaded now and will not be recorded by a later
        // opening: it waits on the pending list for the next check.
        addStoreNeedingManifestUpdate(store->identifier());
        throw;
    }
}

void StoreManager::observe(const std::shared_ptr<Store> &store) {
    // A torn-down store is loaded again later: it keeps its one observation.
    if (m_observations.contains(store->identifier()))
        return;
    // The handler lives in the notification center, so strong pointers in it would keep the
    // manager and the store alive until the observation is removed, and the manager removes
    // observations in its destructor. `weak_from_this` needs a manager held by a shared pointer;
    // without one, changes would be dropped.
    const std::weak_ptr<StoreManager> weakSelf = weak_from_this();
    const std::weak_ptr<Store> weakStore = store;
    // The notification belongs to the change-log base class, and a `Store` has a second base as
    // well, so the sender is given explicitly as its change-log part.
    const auto *object = static_cast<const orvex::ChangeLogStore *>(store.get());
    m_observations.insert(store->identifier(),
                          platform::NotificationCenter::defaultCenter().addObserver(
                              orvex::ChangeLogStore::didChangeNotification(), object,
                              [weakSelf, weakStore](const platform::Notification &) {
                                  const std::shared_ptr<StoreManager> self = weakSelf.lock();
                                  const std::shared_ptr<Store> changed = weakStore.lock();
                                  if (self && changed)
                                      self->storeDidChange(changed);
                              }));
}

// Registers the URL first because `storeOnCacheQueue` opens only registered stores, and does both
// in one turn on the queue. An earlier registration of the identifier is replaced.
std::shared_ptr<Store> StoreManager::make(const QString &storeWithIdentifier) {
    const QUrl url = storeURL(storeWithIdentifier);
    return onCacheQueue([&] {
        m_storeURLsByStoreIdentifier.insert(storeWithIdentifier, url);
        // A store of this identifier deleted earlier may still sit in the
        // cache under its old location: start afresh.
        const std::shared_ptr<Store> cached = m_cachedStores.value(storeWithIdentifier);
        // A store cached for the same URL stays, so making a store twice returns the same object.
        if (cached && cached->root() != std::optional<QUrl>(url))
            m_cachedStores.remove(storeWithIdentifier);
        return storeOnCacheQueue(storeWithIdentifier, true);
    });
}

// The context goes on to the manifest update unchanged. When syncing throws, the manifest is not
// updated.
void StoreManager::sync(const std::shared_ptr<Store> &store, RevisionManagerUpdateContext context) {
    onCacheQueue([&] {
        store->syncNow();
        updateManifest(store, context);
    });
}

void StoreManager::closeAllStoreDatabases() {
    // The list holds shared pointers, so the stores survive being dropped from the cache while
    // their databases are closed outside this closure. They also remain cached and registered.
    const QList<std::shared_ptr<Store>> stores = onCacheQueue([&] { return m_cachedStores.values(); });
    for (const std::shared_ptr<Store> &store : stores)
        store->closeDatabaseNow();
}

// MARK: Deletion

void StoreManager::forgetCachedStore(const QString &identifier) {
    requireCacheQueue("forgetting a store");
    const std::shared_ptr<Store> cached = m_cachedStores.value(identifier);
    if (!cached)
        return;
    // The observer goes before the tear-down, so that nothing the store announces while closing is
    // taken for a change to record.
    const auto observation = m_observations.constFind(identifier);
    if (observation != m_observations.cend()) {
        platform::NotificationCenter::defaultCenter().removeObserver(*observation);
        m_observations.erase(observation);
    }
    cached->tearDownNow();
    m_cachedStores.remove(identifier);
}

void StoreManager::deleteStore(const QString &withIdentifier) {
    onCacheQueue([&] {
        const std::optional<QUrl> url = registeredStoreURL(withIdentifier);
        if (!url) {
            orvex::Log().warning([&] { return notRegisteredMessage(withIdentifier); });
            return;
        }
        // The store is torn down before its files are moved, so that the cached object no longer
        // works on them.
        forgetCachedStore(withIdentifier);
        if (!orvex::resourceExists(*url))
            throw StoreManagerError(StoreManagerError::Case::storeNotFound, withIdentifier);
        removeStoreFiles(withIdentifier, *url);
        // Files, registration and deletion record are handled in the same turn on the cache queue;
        // an opening requested meanwhile waits and then finds the identifier unregistered.
        m_storeURLsByStoreIdentifier.remove(withIdentifier);
        recordDeletion(withIdentifier);
    });

    // Done after the closure above has ended, so the deletion is already recorded when the
    // revision manager hears of it. `scheduleDeletion` has to run on the processing queue, hence
    // the hop.
    if (const std::shared_ptr<StoreChangeReceiver> receiver = revisionManager())
        receiver->processingQueue()->sync([&] { receiver->scheduleDeletion(withIdentifier); });
}

namespace {

// The leading dot hides the entry on Unix-like systems, and `collectStoreURLs` does not ask for
// hidden entries.
const QString tombstonePrefix = QStringLiteral(".deleted-");

// The path is captured by value because the work outlives the call. A store entry can be a folder
// or a single file. Failures are not reported; a tombstone left over is tried again by the next
// `setup`.
void removeInBackground(const QString &path) {
    platform::DispatchQueue::global(platform::QualityOfService::utility)->async([path] {
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    });
}

} // namespace

void StoreManager::removeStoreFiles(const QString &identifier, const QUrl &url) {
    // The entry is first renamed, at once, to a hidden name of its own that
    // no listing registers; only that tombstone is removed later. Removing
    // the entry by its own name in the background could remove a store made
    // meanwhile under the same identifier.
    const QFileInfo entry(url.toLocalFile());
    // The result has the form ".deleted-<UUID>-<entry name>". Staying in the same folder keeps
    // this a plain rename, and the random UUID lets stores of the same identifier be deleted
    // repeatedly without their tombstones colliding.
    const QString tombstone = entry.absolutePath() + QLatin1Char('/') + tombstonePrefix
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('-') + entry.fileName();
    // The fallback removes the entry before returning, not in the background, so it is over before
    // the cache queue can make a new store under the same name.
    if (!QDir().rename(entry.absoluteFilePath(), tombstone)) {
        orvex::Log().error([&] {
            return QStringLiteral("Could not move the files of the deleted store ") + identifier
                + QStringLiteral(" aside; removing them in place");
        });
        if (entry.isDir())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
        return;
    }
    // This platform has no Trash service: the tombstone is removed outright.
    removeInBackground(tombstone);
}

void StoreManager::removeLeftoverTombstones() {
    // Files of deleted stores whose removal a process did not live to finish.
    // Matched by prefix (without case, as a name filter would): a name
    // filter is a pattern compiled at every start.
    const QDir directory(root().toLocalFile());
    // Hidden entries are requested explicitly here; without them the listing would leave out the
    // very names being looked for.
    const QStringList names = directory.entryList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (name.startsWith(tombstonePrefix, Qt::CaseInsensitive))
            removeInBackground(directory.filePath(name));
    }
}

// MARK: Lifecycle

void StoreManager::setup() {
    // When a step below throws, the state stays at `settingUp`, because `setUp` is stored only
    // after all of them.
    m_state.store(transition(state(), S::settingUp));
    try {
        // The stores have to be registered first: opening goes by the registry, so until then no
        // store on disk can be found.
        collectStoreURLs();
        removeLeftoverTombstones();
        // Store files a crashed download or store making left half made go
        // in the background: looking into every store's folder would hold
        // back the start of every program on a library of many stores. A
        // file still being made, in this process or another, is never taken.
        m_cacheQueue->async([stores = root()] { (void)orvex::ChangeLogStore::removeLeftoversOfMaking(stores); });
        const QUrl manifestURL = [&] {
            QUrl url = m_libraryManager.directoryURL(LibraryDirectory::persistentInfo);
            url.setPath(url.path() + (url.path().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
                        + QStringLiteral("Stores.db"));
            return url;
        }();
        openManifest(manifestURL);
        verifyManifest();
    } catch (...) {
        const platform::ErrorPointer failure = caughtError();
        // The new error keeps the code of the failure and carries it as its cause, so callers can
        // still tell failures apart while the message names the folder.
        throw platform::Error(*orvex::makeError(*this, failure->code(),
                                                QStringLiteral("Could not set up the stores at path ") + root().toString()
                                                    + QStringLiteral(" because of error: ") + failure->description(),
                                                failure));
    }
    m_state.store(transition(state(), S::setUp));
}

void StoreManager::awake() {
    m_state.store(transition(state(), S::awaking));
    for (const QString &identifier :
         {generalStoreIdentifier(), settingsStoreIdentifier(), templatesStoreIdentifier(), systemStoreIdentifier()}) {
        // Only a standard store without a readable entry is made, and thereby opened, in this
        // loop; the others can wait for their first use.
        if (!orvex::resourceIsReadable(storeURL(identifier)))
            (void)make(identifier);
    }
    requireManifest().awake();
    m_state.store(transition(state(), S::awake));
}

void StoreManager::start(bool inSuspendedState) {
    m_state.store(transition(state(), S::starting));
    requireManifest().start(inSuspendedState);
    // Runs in a suspended start too, whereas the check of stores waiting for a manifest update is
    // left to `unsuspend` in that case.
    processAllStores();
    if (inSuspendedState) {
        m_state.store(transition(state(), S::suspended));
    } else {
        m_state.store(transition(state(), S::started));
        checkForStoresNeedingManifestUpdate();
    }
}

void StoreManager::suspend() {
    m_state.store(transition(state(), S::suspended));
    requireManifest().suspend();
}

void StoreManager::unsuspend() {
    m_state.store(transition(state(), S::started));
    requireManifest().unsuspend();
    // Comes after the manifest has resumed, and catches up on stores that were put on the pending
    // list during the suspension.
    checkForStoresNeedingManifestUpdate();
}

void StoreManager::waitUntilFinished() {
    const LibraryComponentState current = state();
    // In other states there is nothing to wait for: before `start` the manifest may not exist, and
    // after `tearDown` it is closed.
    if (current != S::started && current != S::suspended)
        return;
    // The order follows the flow of a change: first the stores finish, then the work they put on
    // the cache queue, then the pending manifest entries are written, and last the manifest
    // finishes.
    const QList<std::shared_ptr<Store>> stores = onCacheQueue([&] { return m_cachedStores.values(); });
    for (const std::shared_ptr<Store> &store : stores)
        store->waitUntilFinished();
    // The empty barrier lets work queued earlier run first. On the cache queue itself it is left
    // out, since it would wait for the work that is calling it.
    if (!m_cacheQueue->isCurrent())
        m_cacheQueue->barrier([] {});
    onCacheQueue([&] { writeManifestUpdatedStores(); });
    requireManifest().waitUntilFinished();
}

void StoreManager::tearDown() {
    m_state.store(transition(state(), S::tearingDown));
    // Stores are saved here, not closed or dropped from the cache. As in `waitUntilFinished`, they
    // come before the manifest, so that changes they still report can be written to it.
    const QList<std::shared_ptr<Store>> stores = onCacheQueue([&] { return m_cachedStores.values(); });
    for (const std::shared_ptr<Store> &store : stores)
        store->saveNow();
    if (!m_cacheQueue->isCurrent())
        m_cacheQueue->barrier([] {});
    onCacheQueue([&] { writeManifestUpdatedStores(); });
    // Tested instead of required, because tearing down may follow a `setup` that failed before the
    // manifest was opened.
    if (m_manifest)
        m_manifest->tearDown();
    m_state.store(transition(state(), S::tornDown));
}

} // namespace ondrix
