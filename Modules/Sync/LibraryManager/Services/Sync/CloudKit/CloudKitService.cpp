/*
 * Supplies the cloud side of syncing a library: it opens the database, keeps the token that marks
 * how far the cloud was read, and builds the operations that prepare, upload and delete stores. A
 * store's operations are tied together by the record provider and the pending records kept here
 * under its identifier, and finished uploads report to the manifest's cache. The mutex guards the
 * container identifier, the database and those two maps, while the token lives in a file. An error
 * telling of a taken identity is noted on its way to the caller's handler.
 */
#include "LibraryManager/Services/Sync/CloudKit/CloudKitService.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QVariantMap>
#include <algorithm>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"
#include "LibraryManager/Services/Sync/CloudKit/DeleteStoreOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/DownloadChangedZonesOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/DownloadChangesOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/OndrixRecordType.h"
#include "LibraryManager/Services/Sync/CloudKit/PendingStoreRecords.h"
#include "LibraryManager/Services/Sync/CloudKit/PrepareStoreRecordOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/PrepareStoreZoneOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/RemoveAllStoresOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/UploadBlobsOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/UploadChangesOperation.h"
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"
#include "LibraryManager/DeviceIdentityRenewal.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Archiving/KeyedArchive.h"
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/LocalCloudContainer.h"
#include "Platform/FileSystem/AtomicFileWrite.h"
#include "Platform/Operations/OperationQueue.h"

namespace ondrix {

using platform::CKError;
using platform::CKRecord;

namespace {

constexpr qsizetype changeSetBatchSize = 200;
constexpr qsizetype blobBatchSize = 20;
const QString zonesChangeTokenKey = QStringLiteral("zonesChangeToken");

// The constant exists for the call that gives its value: registering happens while statics are
// initialised, and a service is made later, when the factory is called with a manager.
const bool cloudKitServiceRegisteredAsStandard = [] {
    LibraryComponentRegistry::registerStandardService(LibraryServiceType::cloudKitService, [](LibraryManager &manager) {
        return std::make_shared<CloudKitService>(manager);
    });
    return true;
}();

void onMainQueue(std::function<void()> block) { platform::OperationQueue::main()->addOperation(std::move(block)); }

} // namespace

// The library's accessor lives with the service, which lies above the library.
std::shared_ptr<CloudKitService> LibraryManager::cloudKitService() const { return service<CloudKitService>(); }

const PreferenceKey &CloudKitService::containerFolderKey() {
    static const PreferenceKey key(QStringLiteral("cloudContainerFolder"), true);
    return key;
}

QString CloudKitService::defaultContainerFolder(const QString &containerIdentifier) {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Ondrix Cloud/") + containerIdentifier);
}

CloudKitService::CloudKitService(LibraryManager &libraryManager) : CloudService(libraryManager) {}

CloudKitService::~CloudKitService() = default;

QString CloudKitService::ubiquityContainerIdentifier() const {
    const std::lock_guard lock(m_mutex);
    return m_containerIdentifier;
}

// Drops the cached database, including one given through setDatabase, so that the next database()
// call opens one for the new identifier. A folder set in the preferences still takes precedence,
// whatever the identifier.
void CloudKitService::setUbiquityContainerIdentifier(const QString &identifier) {
    const std::lock_guard lock(m_mutex);
    m_containerIdentifier = identifier;
    m_database.reset();
}

// Opens the database on first use and hands out the same one until setUbiquityContainerIdentifier
// drops it or setDatabase replaces it. The lock is held throughout, so two first callers cannot
// each open one.
CloudDatabase CloudKitService::database() const {
    const std::lock_guard lock(m_mutex);
    if (!m_database) {
        const std::optional<QString> configured = Preferences::string(containerFolderKey());
        const QString folder = configured.value_or(defaultContainerFolder(
            m_containerIdentifier.isEmpty() ? LibraryManager::ubiquityContainerIdentifier() : m_containerIdentifier));
        // The default folder is made when first needed; a folder the user
        // named is not: missing, it is a share not mounted or a path that
        // changed, and writing into an empty stand-in would sync nothing.
        if (!configured)
            QDir().mkpath(folder);
        // The device identifier goes into the container and into the name of its state file, so
        // each identity has a state file of its own. It is read once: the cached database keeps
        // the one it was opened with.
        const QString device = libraryManager().currentDeviceIdentifier();
        m_database = std::make_shared<platform::LocalCloudContainer>(
            folder, device, std::function<qint64()>(),
            QDir(manifestDirectoryURL().toLocalFile()).filePath(QStringLiteral("Container-") + device + QStringLiteral(".state")));
    }
    return m_database;
}

// A null error or one of another type fails the dynamic_cast and gives false. This relies on
// errors keeping their CKError type, as currentCloudError lets them.
bool CloudKitService::isIdentityInUse(const platform::ErrorPointer &error) {
    const auto *cloud = dynamic_cast<const CKError *>(error.get());
    return cloud && cloud->errorCode() == CKError::Code::identityInUse;
}

// Wraps the handler: the error is looked at, noted if it tells of a taken identity, and passed on
// unchanged in every case. The weak pointer keeps a waiting handler from holding the service
// alive; if the service is gone, the noting is skipped and the handler is still called.
CloudService::CompletionHandler CloudKitService::watchingForTakenIdentity(CompletionHandler completionHandler) {
    const std::weak_ptr<CloudService> weakSelf = weak_from_this();
    return [weakSelf, completionHandler = std::move(completionHandler)](platform::ErrorPointer error) {
        if (isIdentityInUse(error)) {
            if (const auto self = weakSelf.lock()) {
                const QString device = self->libraryManager().currentDeviceIdentifier();
                // Asked before noteIdentityTaken below, so that an identity already noted is not
                // logged again.
                if (!DeviceIdentityRenewal::isIdentityTaken(self->libraryManager(), device))
                    ORVEX_LOG_ERROR(QStringLiteral("Another installation writes to the cloud under this library's device identity ")
                                    + device
                                    + QStringLiteral(" (the library was copied). This library writes nothing more to the cloud "
                                                     "and takes a new identity when it is next opened."));
                DeviceIdentityRenewal::noteIdentityTaken(self->libraryManager(), device);
            }
        }
        completionHandler(std::move(error));
    };
}

// The base class does the work; wrapping the handler, here and in processDeletion, gets a taken
// identity noted before the caller hears of the failure.
void CloudKitService::processUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &info,
                                    CompletionHandler completionHandler) {
    CloudService::processUpdate(of, info, watchingForTakenIdentity(std::move(completionHandler)));
}

void CloudKitService::processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) {
    CloudService::processDeletion(ofStoreWithIdentifier, watchingForTakenIdentity(std::move(completionHandler)));
}

// A null database makes the next database() call open one from the configured or default folder.
void CloudKitService::setDatabase(CloudDatabase database) {
    const std::lock_guard lock(m_mutex);
    m_database = std::move(database);
}

QString CloudKitService::cloudServiceName() const { return QStringLiteral("CloudKit Service"); }

QString CloudKitService::cloudServiceHumanReadableName() const { return QStringLiteral("CloudKitService.db"); }

QString CloudKitService::infoArchivePath() const {
    return QDir(manifestDirectoryURL().toLocalFile()).filePath(QStringLiteral("CloudKitServiceInfo.keyedArchive"));
}

// Gives nullopt for each way of having no usable token: no file that opens, an archive that does
// not decode, a root that is no map, or an entry that is missing or no byte array. Callers cannot
// tell these apart and need not, as the cost is a look from further back.
std::optional<QByteArray> CloudKitService::zonesChangeToken() const {
    QFile file(infoArchivePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        const QVariant root = platform::KeyedArchive::unarchivedObject(file.readAll());
        if (root.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariant token = root.toMap().value(zonesChangeTokenKey);
        if (token.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        return token.toByteArray();
    } catch (const platform::Error &) {
        return std::nullopt;
    }
}

// Passing nullopt does not remove the file but writes an empty map over it, which
// zonesChangeToken() reads back as nullopt.
void CloudKitService::setZonesChangeToken(const std::optional<QByteArray> &token) {
    QVariantMap root;
    if (token)
        root.insert(zonesChangeTokenKey, *token);
    QDir().mkpath(manifestDirectoryURL().toLocalFile());
    // Written after every look at the cloud (before each upload too), and
    // only a place to go on from: one lost to a power cut makes the next
    // look start further back, which is correct, only slower.
    if (!platform::writeFileAtomicallyWithoutFlush(infoArchivePath(), platform::KeyedArchive::archivedData(root)))
        ORVEX_LOG_ERROR("Could not write the cloud service's info archive");
}

void CloudKitService::checkCloudKitIsEnabled(std::function<void(CloudKitAccess)> completionHandler) {
    CloudKitAccess access = CloudKitAccess::accessible;
    // Asks for the zones just to see whether the call throws, and drops the list. This runs on the
    // calling thread; the handler alone goes to the main queue. notAuthenticated is the one
    // failure taken as no access, and the others leave the question open.
    try {
        (void)database()->zones();
    } catch (const CKError &error) {
        access = error.errorCode() == CKError::Code::notAuthenticated ? CloudKitAccess::inaccessible
                                                                       : CloudKitAccess::indeterminate;
    } catch (...) {
        access = CloudKitAccess::indeterminate;
    }
    onMainQueue([completionHandler = std::move(completionHandler), access] { completionHandler(access); });
}

void CloudKitService::documentIdentifiersInCloud(
    std::function<void(const std::optional<QStringList> &, const platform::ErrorPointer &)> completionHandler) {
    ORVEX_LOG_TRACE("Detecting document identifiers in the cloud");
    std::optional<QStringList> identifiers;
    platform::ErrorPointer error;
    try {
        identifiers = QStringList();
        // Store zones are named by the store identifier, so their names are the answer. Zones
        // default, A and B give A and B; a cloud with just the default zone gives an empty list,
        // which differs from nullopt.
        for (const platform::CKRecordZoneID &zone : database()->zones())
            if (zone.zoneName != platform::CKRecordZoneID::defaultZoneName())
                identifiers->append(zone.zoneName);
    } catch (...) {
        // Turns the list begun above into nullopt, so that a failure cannot be taken for an empty
        // cloud.
        identifiers.reset();
        error = currentCloudError();
    }
    onMainQueue([completionHandler = std::move(completionHandler), identifiers, error] { completionHandler(identifiers, error); });
}

// Keeps one provider for each store, made on first request; the preparing, uploading and deleting
// operations built here get theirs through this method.
orvex::Provider<CKRecord> CloudKitService::storeRecordProvider(const QString &forStoreIdentifier) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_storeRecordProviders.constFind(forStoreIdentifier);
    if (found != m_storeRecordProviders.cend())
        return *found;
    orvex::Provider<CKRecord> provider;
    m_storeRecordProviders.insert(forStoreIdentifier, provider);
    return provider;
}

// The preparing and the uploading operations of a store meet in this holder: what the first find
// missing, the second take along with their first write. Looking up a new store adds a null
// pointer, filled in at once. The reference into the map is used under the lock alone, and the
// caller gets a copy of the pointer.
std::shared_ptr<PendingStoreRecords> CloudKitService::pendingStoreRecords(const QString &forStoreIdentifier) {
    const std::lock_guard lock(m_mutex);
    std::shared_ptr<PendingStoreRecords> &pending = m_pendingStoreRecords[forStoreIdentifier];
    if (!pending)
        pending = std::make_shared<PendingStoreRecords>();
    return pending;
}

// The token goes together with the cache: if kept, it would let the next look go on from the old
// place although what was known up to there is forgotten.
void CloudKitService::clearCacheOfCloudContents() {
    setZonesChangeToken(std::nullopt);
    CloudService::clearCacheOfCloudContents();
}

CloudService::Operations CloudKitService::prepareForUploadOperations(Store &store) {
    const QString identifier = store.identifier();
    // A zone or store record found missing is made by the upload's first
    // write, with the records it sends (an upload always has one: with
    // nothing to send, none is made).
    const std::shared_ptr<PendingStoreRecords> pending = pendingStoreRecords(identifier);
    auto zone = std::make_shared<PrepareStoreZoneOperation>(database(), identifier);
    zone->setPendingStoreRecords(pending);
    auto record = std::make_shared<PrepareStoreRecordOperation>(database(), identifier, storeZoneID(identifier),
                                                                storeRecordProvider(identifier));
    record->setPendingStoreRecords(pending);
    return {zone, record};
}

CloudService::Operations CloudKitService::uploadOperations(const QList<ChangeSetPayload> &forChangeSetPayloads, Store &store,
                                                           const QString &deviceIdentifier, const MissingChangeSetFilter &) {
    const QString identifier = store.identifier();
    const orvex::Provider<CKRecord> provider = storeRecordProvider(identifier);
    // Copied because the argument is const, then sorted so that the batches run from the earliest
    // start to the latest. Payloads with equal starts keep the order given.
    QList<ChangeSetPayload> sorted = forChangeSetPayloads;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ChangeSetPayload &a, const ChangeSetPayload &b) {
        return a.timestampRange().start().numberValue() < b.timestampRange().start().numberValue();
    });
    Operations operations;
    const std::weak_ptr<CloudService> weakSelf = weak_from_this();
    // 450 payloads make three operations of 200, 200 and 50; an empty list makes none.
    for (qsizetype start = 0; start < sorted.size(); start += changeSetBatchSize) {
        const QList<ChangeSetPayload> batch = sorted.mid(start, changeSetBatchSize);
        auto operation = std::make_shared<UploadChangesOperation>(database(), deviceIdentifier, provider, batch);
        operation->setPendingStoreRecords(pendingStoreRecords(identifier));
        // Packed here, while the engine prepares the store's upload, so that
        // the serial cloud queue only writes.
        operation->packChangesAhead();
        QStringList identifiers;
        for (const ChangeSetPayload &payload : batch)
            identifiers.append(payload.changeSetIdentifier());
        // The handler holds the identifiers and not the operation, which would otherwise keep
        // itself alive through its own handler. The manifest learns of a batch once it has gone
        // without error, so a failing batch leaves what earlier ones cached in place.
        operation->setUploadChangesCompletionHandler([weakSelf, identifier, deviceIdentifier, identifiers](
                                                         const platform::ErrorPointer &error) {
            ORVEX_LOG_TRACE(QStringLiteral("Completed uploads for store ") + identifier + QStringLiteral(" and device ")
                            + deviceIdentifier + QStringLiteral(" with error: ")
                            + (error ? error->description() : QStringLiteral("none")));
            const auto self = weakSelf.lock();
            if (!error && self && self->cloudServiceManifest())
                self->cloudServiceManifest()->cacheChangeSetIdentifiersFromCloud(identifiers, identifier);
        });
        operations.push_back(operation);
    }
    return operations;
}

CloudService::Operations CloudKitService::uploadOperations(const QStringList &forBlobIdentifiers, Store &store) {
    const QString identifier = store.identifier();
    const orvex::Provider<CKRecord> provider = storeRecordProvider(identifier);
    // The operations run later; they keep the store open until then.
    const std::shared_ptr<Store> kept = storeManager().store(identifier, false);
    // Without an open store there is nothing to read the blobs from, so no operation is made.
    if (!kept)
        return {};
    Operations operations;
    const std::weak_ptr<CloudService> weakSelf = weak_from_this();
    // 45 identifiers make operations of 20, 20 and 5, each reporting its own batch to the
    // manifest.
    for (qsizetype start = 0; start < forBlobIdentifiers.size(); start += blobBatchSize) {
        const QStringList batch = forBlobIdentifiers.mid(start, blobBatchSize);
        auto operation = std::make_shared<UploadBlobsOperation>(database(), kept, provider, batch);
        operation->setPendingStoreRecords(pendingStoreRecords(identifier));
        operation->setUploadBlobsCompletionHandler([weakSelf, identifier, batch](const platform::ErrorPointer &error) {
            ORVEX_LOG_TRACE(QStringLiteral("Completed uploads for store ") + identifier + QStringLiteral(" with error: ")
                            + (error ? error->description() : QStringLiteral("none")));
            const auto self = weakSelf.lock();
            if (!error && self && self->cloudServiceManifest())
                self->cloudServiceManifest()->cacheBlobIdentifiersFromCloud(batch, identifier);
        });
        operations.push_back(operation);
    }
    return operations;
}

CloudService::Operations CloudKitService::deletionOperations(const QString &storeIdentifier) {
    const orvex::Provider<CKRecord> provider = storeRecordProvider(storeIdentifier);
    auto zone = std::make_shared<PrepareStoreZoneOperation>(database(), storeIdentifier);
    auto record = std::make_shared<PrepareStoreRecordOperation>(database(), storeIdentifier, storeZoneID(storeIdentifier), provider);
    auto deletion = std::make_shared<DeleteStoreOperation>(database(), provider);
    // The chain fixes the order: zone, then store record, then deletion, with the last two sharing
    // a provider. No pending holder is set, since no upload operation follows here to take from
    // it.
    record->require(zone);
    deletion->require(record);
    return {zone, record, deletion};
}

CloudService::Operations CloudKitService::removeAllStoresFromCloudOperations() {
    // Takes neither a store identifier nor a provider, as this single operation covers all stores;
    // it is marked as one that is not to be interrupted.
    auto operation = std::make_shared<RemoveAllStoresOperation>(database());
    operation->setIsInterruptable(false);
    return {operation};
}

} // namespace ondrix
