#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseLog.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Components/RevisionManager/RevisionManager.h"
#include "LibraryManager/LibraryComponentError.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObject.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Database/DamagedDatabaseFile.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/ObjectStoreError.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace ondrix {

const QString UIDatabase::willSaveNotification = QStringLiteral("UIDatabaseWillSaveNotification");
const QString UIDatabase::didSaveNotification = QStringLiteral("UIDatabaseDidSaveNotification");
const QString UIDatabase::didUpdateTULStoresNotification = QStringLiteral("UIDatabaseDidUpdateTULStoresNotification");

namespace {

using S = LibraryComponentState;

// A full library's UI database comes from the process's standard table.
const bool registeredAsStandardService = [] {
    LibraryComponentRegistry::registerStandardService(LibraryServiceType::uiDatabase, [](LibraryManager &manager) {
        return std::make_shared<UIDatabase>(manager);
    });
    return true;
}();

platform::ErrorPointer runUnavailable() {
    return std::make_shared<platform::Error>(QStringLiteral("UIDatabaseErrorDomain"), 1,
                                             QStringLiteral("The UI database cannot apply store changes yet"));
}

} // namespace

UIDatabase::UIDatabase() = default;

UIDatabase::UIDatabase(LibraryManager &libraryManager)
    : m_libraryManager(&libraryManager),
      m_updateQueue(platform::DispatchQueue::create(orvex::prependedWithBundleIdentifier(QStringLiteral("uidatabase.update.queue")),
                                                    platform::QualityOfService::default_)) {
    (void)registeredAsStandardService;
    m_updateRun = [](UIDatabase &database, const std::shared_ptr<Store> &of, const StoreUpdateInfo &info,
                     CompletionHandler done) { database.applyUpdate(of, info, done); };
    m_deletionRun = [](UIDatabase &database, const QString &identifier, CompletionHandler done) {
        database.applyStoreDeletion(identifier, done);
    };
}

UIDatabase::~UIDatabase() {
    auto &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(m_willSaveObserver);
    center.removeObserver(m_didSaveObserver);
}

LibraryManager &UIDatabase::libraryManager() const {
    if (!m_libraryManager)
        orvex::fatalError(QStringLiteral("A UI database stand-in has no library manager"));
    return *m_libraryManager;
}

QUrl UIDatabase::url() const {
    std::call_once(m_urlOnce, [this] {
        const QUrl folder = ondrix::url(LibraryDirectory::uiDatabase, libraryManager().privateRoot(),
                                        libraryManager().sharedRoot());
        m_url = QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(QStringLiteral("UIDatabase.db")));
    });
    return m_url;
}

// MARK: Lifecycle

void UIDatabase::setup() {
    m_state.store(transition(state(), S::settingUp));
    const QString path = url().toLocalFile();
    (void)QDir().mkpath(QFileInfo(path).absolutePath());   // a failure shows when the file is opened
    m_store = openStore(path);
    m_context = orvex::ManagedObjectContext::create(orvex::ManagedObjectContext::ConcurrencyType::mainQueue, m_store);
    m_willSaveObserver = platform::NotificationCenter::defaultCenter().addObserver(
        orvex::ManagedObjectContext::willSaveNotification, m_context.get(),
        [this](const platform::Notification &) { contextWillSave(); });
    m_state.store(S::setUp);
}

// Everything in the file comes from the stores, so a file that cannot be
// read is never a reason to stop: it is set aside and made again, and the
// revision manager hands the stores over once more.
std::shared_ptr<orvex::PersistentStore> UIDatabase::openStore(const QString &path) {
    const QString marker = damageMarkerPath(path);
    if (QFileInfo::exists(marker) && setDamagedFileAside(path, QStringLiteral("damage was found while it was in use")))
        QFile::remove(marker);
    orvex::removeOrphanedDatabaseLog(path);
    // Without a revision manager, a start catches up with what the stores
    // recorded since the marks this file keeps, so a commit that a power cut
    // took back (and its marks with it) is applied again: the commits need
    // not wait for the disk. A revision manager keeps its own record of what
    // this file was given, which must never run ahead of the file.
    const orvex::CommitDurability durability = libraryManager().component<RevisionManager>()
                                                   ? orvex::CommitDurability::synced
                                                   : orvex::CommitDurability::survivesCrash;
    const auto open = [&] { return std::make_shared<orvex::PersistentStore>(UIDatabaseModel::shared(), path, durability); };
    std::shared_ptr<orvex::PersistentStore> store;
    try {
        store = open();
        // A damaged page anywhere, not only on those the start reads
        // itself, is found now: the file is made again in this start,
        // before anything reads it. The whole read is made when there is
        // reason to: the file was written (a checkpoint, or anything else)
        // or the machine restarted (a power cut) since a whole read found
        // it sound. Damage a read meets in between marks the file for the
        // next start, as below.
        const std::optional<QString> stateBeforeCheck = orvex::databaseFileState(path);
        if (!store->isNew() && !orvex::isDatabaseFileKnownSound(path)) {
            // The pages the check read are not the ones the program reads
            // next: the cache lets them go. It reads each page once, so a
            // small cache serves it: one the size of the file only took
            // fresh memory (a page fault) for every page, about a tenth of
            // a link's faults in a library of a thousand notes.
            const std::optional<QString> damage = store->withDatabase([](orvex::SQLiteDatabase &database) {
                orvex::SQLiteStatement cacheSize = database.prepare(QStringLiteral("PRAGMA cache_size"));
                const qint64 pages = cacheSize.step() ? cacheSize.integer(0) : 0;
                cacheSize.reset();
                database.execute(QStringLiteral("PRAGMA cache_size = -256"));
                std::optional<QString> found = orvex::damageFoundByReadingWholeFile(database);
                database.execute(QStringLiteral("PRAGMA cache_size = ") + QString::number(pages));
                database.execute(QStringLiteral("PRAGMA shrink_memory"));
                return found;
            });
            if (damage) {
                store.reset();
                if (setDamagedFileAside(path, *damage))
                    store = open();
            } else if (stateBeforeCheck) {
                orvex::recordSoundDatabaseFile(path, *stateBeforeCheck);
            }
        }
    } catch (const orvex::SQLiteError &error) {
        if (!orvex::isDamagedDatabaseError(error) || !setDamagedFileAside(path, error.description()))
            throw;
    }
    if (!store)
        store = open();
    if (store->isNew())
        forgetProcessedChanges();
    // Damage met later cannot be mended under the open contexts: the next
    // start sets the file aside.
    store->setDamageObserver([marker](const orvex::SQLiteError &error) {
        QFile file(marker);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write(error.description().toUtf8());
        orvex::Log().error([&] {
            return QStringLiteral("The UI database is damaged (") + error.description()
                + QStringLiteral("); it is made again from the stores at the next start.");
        }, uiDatabaseLogChannel());
    });
    return store;
}

QString UIDatabase::damageMarkerPath(const QString &databasePath) {
    return databasePath + QStringLiteral(".found-damaged");
}

bool UIDatabase::setDamagedFileAside(const QString &path, const QString &reason) {
    const std::optional<QString> aside = orvex::setDamagedDatabaseFileAside(path);
    orvex::Log().error([&] {
        return QStringLiteral("The UI database ") + path + QStringLiteral(" is damaged (") + reason
            + (aside ? QStringLiteral("); it was moved aside to ") + *aside + QStringLiteral(" and is made again from the stores.")
                     : QStringLiteral("); it could not be moved aside."));
    }, uiDatabaseLogChannel());
    return aside.has_value();
}

void UIDatabase::forgetProcessedChanges() {
    const std::shared_ptr<RevisionManager> revisions = libraryManager().component<RevisionManager>();
    if (!revisions)
        return;
    orvex::Log().info([] { return QStringLiteral("The UI database is new: it is built from the stores."); },
                      uiDatabaseLogChannel());
    revisions->resetProcessedTimestamps(*this);
}

void UIDatabase::awake() {
    m_state.store(transition(state(), S::awaking));
    m_state.store(S::awake);
}

void UIDatabase::start(bool inSuspendedState) {
    m_state.store(transition(state(), S::starting));
    if (m_context)
        m_didSaveObserver = platform::NotificationCenter::defaultCenter().addObserver(
            orvex::ManagedObjectContext::didSaveNotification, m_context.get(),
            [this](const platform::Notification &) { contextDidSave(); });
    m_state.store(inSuspendedState ? S::suspended : S::started);
    if (!inSuspendedState)
        catchUpAtStart();
}

// Every library catches up with the changes the stores recorded since the
// database last did (see catchUpWithStores). A program without a revision
// manager (an automation program) does it before it answers its link. With
// one, the revision manager hands over what it has not processed, but it
// counts a change of this device to a store this process saved to as already
// in the database, and another program of this device (a share window, a
// program killed before its database commit) may have written it: the
// catch-up runs on the update queue, ahead of and never beside the revision
// manager's runs, so the launch does not wait for it.
void UIDatabase::catchUpAtStart() {
    if (!m_context || !m_libraryManager || !m_libraryManager->component<StoreManager>())
        return;
    if (!m_libraryManager->component<RevisionManager>()) {
        catchUpLoggingFailure();
        return;
    }
    m_catchUpPending.store(true);
    m_updateQueue->async([self = shared_from_this()] {
        if (self->state() == S::started)
            self->catchUpLoggingFailure();
        self->m_catchUpPending.store(false);
    });
}

// The catch-up reads the library's stores: the library must not go while it
// runs. It stops at the next store once the tear-down began.
void UIDatabase::waitForCatchUp() {
    if (!m_catchUpPending.load())
        return;
    if (platform::DispatchQueue::isMainThread()) {
        // Its saves run on the main queue: keep serving it.
        while (!platform::DispatchQueue::main()->runUntil([&] { return !m_catchUpPending.load(); }, std::chrono::seconds(1))) {
        }
        return;
    }
    while (m_catchUpPending.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void UIDatabase::catchUpLoggingFailure() {
    try {
        catchUpWithStores();
    } catch (const std::exception &error) {
        orvex::Log().error([&] {
            return QStringLiteral("The UI database could not catch up with the stores: ") + QString::fromUtf8(error.what());
        }, uiDatabaseLogChannel());
    }
}

void UIDatabase::suspend() { m_state.store(transition(state(), S::suspended)); }

void UIDatabase::unsuspend() { m_state.store(transition(state(), S::started)); }

void UIDatabase::saveInWaitOrTearDown() {
    if (!m_context)
        return;
    SaveContext context;
    context.setSource(weak_from_this());
    save(context);
}

void UIDatabase::waitUntilFinished() {
    if (!isActive(state()))
        return;
    if (platform::DispatchQueue::isMainThread()) {
        // A queued run may be waiting for the main context right now: keep
        // serving the main queue instead of blocking it. The end of the
        // queue's work is posted to the main queue too, which wakes the wait
        // at once: between its looks at `done` it sleeps for a millisecond,
        // which an automation link (this wait being the last of its save)
        // otherwise spent waiting for nothing.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_updateQueue->async([done] {
            *done = true;
            platform::DispatchQueue::main()->async([] {});
        });
        while (!platform::DispatchQueue::main()->runUntil([&] { return done->load(); }, std::chrono::seconds(1))) {
        }
    } else {
        m_updateQueue->barrier([] {});
    }
    try {
        saveInWaitOrTearDown();
    } catch (const std::exception &) {
        orvex::Log().error([] { return QStringLiteral("Error saving in waitUntilFinished"); }, uiDatabaseLogChannel());
    }
}

void UIDatabase::tearDown() {
    m_state.store(transition(state(), S::tearingDown));
    waitForCatchUp();
    saveInWaitOrTearDown();
    m_state.store(S::tornDown);
}

// MARK: Store updates

void UIDatabase::setUpdateRun(UpdateRun run) {
    std::lock_guard lock(m_mutex);
    m_updateRun = std::move(run);
}

void UIDatabase::setDeletionRun(DeletionRun run) {
    std::lock_guard lock(m_mutex);
    m_deletionRun = std::move(run);
}

void UIDatabase::processUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &info,
                               CompletionHandler completionHandler) {
    orvex::Log().trace([&] {
        return QStringLiteral("Processing update in UIDatabase. Context: ") +
               (info.context() ? QStringLiteral("Optional(RevisionManagerUpdateContext)") : QStringLiteral("nil"));
    }, uiDatabaseLogChannel());
    if (state() == S::suspended) {
        completionHandler(LibraryComponentError::serviceHasBeenSuspended());
        return;
    }
    if (info.sourceTypes() == SourceTypes::application && trackedStoreIdentifiers().contains(of->identifier())) {
        orvex::Log().trace(
            [] { return QStringLiteral("Update by local device should already be in sync with the UIDatabase, skipping..."); },
            uiDatabaseLogChannel());
        completionHandler(nullptr);
        return;
    }
    UpdateRun run;
    {
        std::lock_guard lock(m_mutex);
        run = m_updateRun;
    }
    // The run holds the service, so a torn-down library's queued runs still
    // find it whole.
    m_updateQueue->async([self = shared_from_this(), run, of, info, completionHandler] {
        if (run)
            run(*self, of, info, completionHandler);
        else
            completionHandler(runUnavailable());
    });
}

void UIDatabase::processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) {
    orvex::Log().trace([] { return QStringLiteral("Processing a store deletion in UIDatabase"); }, uiDatabaseLogChannel());
    if (state() == S::suspended) {
        completionHandler(LibraryComponentError::serviceHasBeenSuspended());
        return;
    }
    DeletionRun run;
    {
        std::lock_guard lock(m_mutex);
        run = m_deletionRun;
    }
    m_updateQueue->async([self = shared_from_this(), run, ofStoreWithIdentifier, completionHandler] {
        if (run)
            run(*self, ofStoreWithIdentifier, completionHandler);
        else
            completionHandler(runUnavailable());
    });
}

QSet<QString> UIDatabase::trackedStoreIdentifiers() const {
    std::lock_guard lock(m_mutex);
    return m_trackedStoreIdentifiers;
}

void UIDatabase::addTrackedStoreIdentifier(const QString &identifier) {
    std::lock_guard lock(m_mutex);
    m_trackedStoreIdentifiers.insert(identifier);
}

// MARK: Saving

void UIDatabase::save(const SaveContext &with) {
    performAndWaitThrowingError([&] { performSave(with); });
}

void UIDatabase::performSave(const SaveContext &with) {
    if (!m_context || !m_context->hasChanges())
        return;
    // The view as it was before the user's change, so that undoing the save
    // can bring it back; the undo service's own saves and those that cannot
    // be undone need none.
    if (m_libraryManager)
        m_libraryManager->snapshotViewStateBeforeSaving(with.source());
    m_currentSaveContext = with;
    struct Clear {
        UIDatabase &database;
        ~Clear() {
            database.m_currentSaveContext.reset();
            database.m_repairDeletions.clear();
            database.m_storesToDeleteAfterCommit.clear();
            database.m_ownStoreWrites.clear();
        }
    } clear{*this};
    // From the first store entry written (at will-save) to the commit.
    const WriteLock lock(*this);
    m_ownStoreWrites.clear();
    try {
        saveContextSayingWhatWasStored();
    } catch (const orvex::ObjectStoreError &error) {
        // Only an object the database refuses can be repaired by removing
        // it; a store that could not be written fails the save as it is.
        if (error.code() != orvex::ObjectStoreError::validationMultipleErrors && !error.validationObject())
            throw;
        removeInvalidObjects(error);
        // The first try's store writes lie between the marks and the
        // second's: the marks stay, and the next start reads both.
        saveContextSayingWhatWasStored();
    }
    markOwnStoreWritesRead();
}

// The stores are written at will-save, the database after them: when only
// the database fails, the changes are kept all the same (the stores are the
// truth, and the next start brings them into the database), and the error
// says so rather than that nothing was saved.
void UIDatabase::saveContextSayingWhatWasStored() {
    m_storesWrittenInSave = false;
    try {
        m_context->save();
    } catch (const std::exception &error) {
        // Stores still being written are waited for: their failure is the
        // save's (the database's commit was held back and rolled back).
        finishStoreWrites();
        if (!m_storesWrittenInSave)
            throw;
        throw storedButNotMirrored(QString::fromUtf8(error.what()));
    }
}

platform::Error UIDatabase::storedButNotMirrored(const QString &reason) {
    return platform::Error(QStringLiteral("UIDatabaseErrorDomain"), 5,
                           QStringLiteral("The changes were saved in the library's stores, but its UI database could "
                                          "not be written (") + reason +
                               QStringLiteral("); they reach it the next time the library opens."));
}

void UIDatabase::removeInvalidObjects(const platform::Error &referencedInSaveError) {
    orvex::Log().error(
        [] { return QStringLiteral("Save of UIDatabase following update failed. Will begin to delete objects responsible."); },
        uiDatabaseLogChannel());
    const auto *storeError = dynamic_cast<const orvex::ObjectStoreError *>(&referencedInSaveError);
    QList<const orvex::ObjectStoreError *> errors;
    if (storeError && storeError->code() == orvex::ObjectStoreError::validationMultipleErrors) {
        for (const auto &detailed : storeError->detailedErrors())
            errors.append(detailed.get());
    } else {
        errors.append(storeError);   // null when the error names no object
    }
    for (const orvex::ObjectStoreError *error : std::as_const(errors)) {
        const std::shared_ptr<orvex::ManagedObject> object = error ? error->validationObject() : nullptr;
        if (object && object->managedObjectContext()) {
            if (object->managedObjectContext() == m_context.get())
                m_repairDeletions.insert(object.get());
            object->managedObjectContext()->deleteObject(object);
        }
        orvex::Log().error(
            [&] { return QStringLiteral("Deleted corrupt object ") + (object ? object->description() : QStringLiteral("nil")); },
            uiDatabaseLogChannel());
    }
}

void UIDatabase::contextWillSave() {
    orvex::Log().trace([] { return QStringLiteral("Context will save"); }, uiDatabaseLogChannel());
    writeStoreEntries();
    // Stores written on a thread of their own are written once the commit's
    // gate lets it through (see finishStoreWrites).
    m_storesWrittenInSave = !m_storeWritesUnderWay;
    platform::NotificationCenter::defaultCenter().post(
        willSaveNotification, this,
        {{saveInfoKey(), QVariant::fromValue(std::shared_ptr<const SaveInfo>(m_saveInfo))}});
}

void UIDatabase::contextDidSave() {
    finishStoreWrites();
    deletePendingStores();
    const std::shared_ptr<const SaveInfo> info = m_saveInfo;
    platform::NotificationCenter::defaultCenter().post(didSaveNotification, this,
                                                       {{saveInfoKey(), QVariant::fromValue(info)}});
}

// MARK: Stores

std::shared_ptr<StoreManager> UIDatabase::storeManager() const {
    std::shared_ptr<StoreManager> manager = libraryManager().component<StoreManager>();
    if (!manager)
        orvex::fatalError(QStringLiteral("The UI database needs the library's store manager"));
    return manager;
}

std::shared_ptr<Store> UIDatabase::store(const QString &withIdentifier, bool creatingIfNeeded) {
    const std::shared_ptr<StoreManager> manager = storeManager();
    if (!manager->storeExists(withIdentifier) && creatingIfNeeded)
        (void)manager->make(withIdentifier);
    return manager->store(withIdentifier, true);
}

// MARK: What the library manager asks

QList<Device> UIDatabase::devices() const {
    QList<Device> result;
    try {
        auto *self = const_cast<UIDatabase *>(this);
        self->performAndWaitThrowingError([&] {
            for (const QVariantMap &dictionary : self->propertyDictionaries(UIDatabaseModel::device, nullptr, {}, 0))
                result.append(Device::withPropertyDictionary(dictionary));
        });
    } catch (const std::exception &error) {
        orvex::Log().error([&] { return QStringLiteral("Failed to fetch the devices due to error: ") + QString::fromUtf8(error.what()); });
        return {};
    }
    return result;
}

void UIDatabase::upsertOrDelete(const Device &device) {
    performAndWaitThrowingError([&] { upsert(UIDatabaseModel::device, device.propertyDictionary()); });
}

void UIDatabase::performAndWaitThrowingError(const std::function<void()> &body) {
    if (!m_context)
        throw platform::Error(QStringLiteral("UIDatabaseErrorDomain"), 2, QStringLiteral("The UI database is not set up"));
    m_context->performAndWait(body);
}

void UIDatabase::performSave(const std::weak_ptr<const void> &source) {
    SaveContext context;
    context.setSource(source);
    performSave(context);
}

} // namespace ondrix
