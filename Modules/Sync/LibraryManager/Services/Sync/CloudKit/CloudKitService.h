#pragma once
#include "OndrixSyncExport.h"
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"
#include "LibraryManager/Services/Sync/CloudService.h"
#include "LibraryManager/Services/SyncInterfaces/UbiquityContainerUser.h"
#include "OrvexFoundation/Concurrency/Provider.h"
#include "Platform/CloudKit/CKRecord.h"

namespace ondrix {

class PendingStoreRecords;
class UnpackedChangeSets;
class PreferenceKey;

/// The cloud service over the library's cloud container (kind
/// `cloudKitService`). Right after creating it, the library manager names
/// its container; the service works in that container's private database,
/// which lives in a folder that several installations share (the setting
/// `containerFolderKey`, by default a folder per container under the user's
/// data folder). The engine decides what to sync and when; this service
/// gives it the operations that prepare, upload, download and delete.
class ONDRIX_SYNC_EXPORT CloudKitService : public CloudService, public UbiquityContainerUser {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::cloudKitService;

    /// The result of the account check.
    enum class CloudKitAccess { indeterminate = 0, accessible = 1, inaccessible = 2 };

    /// The folder of the cloud container (a path), shared by every program
    /// of the library on this machine.
    static const PreferenceKey &containerFolderKey();
    /// Where the container of that identifier lives when the setting is not set.
    [[nodiscard]] static QString defaultContainerFolder(const QString &containerIdentifier);

    explicit CloudKitService(LibraryManager &libraryManager);
    ~CloudKitService() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }
    /// Stores handed over together share a remote update and their uploads
    /// are prepared side by side (see the engine); four leave a slot of the
    /// revision manager's operation queue to the other services.
    [[nodiscard]] int maximumConcurrentStoreUpdates() const override { return 4; }

    /// As the engine's; an error saying that another installation writes
    /// under this library's identity also has the library take a new one
    /// when it is next opened (see DeviceIdentityRenewal).
    void processUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &info,
                       CompletionHandler completionHandler) override;
    void processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) override;

    [[nodiscard]] virtual QString ubiquityContainerIdentifier() const;
    /// Also selects the private database of that container.
    void setUbiquityContainerIdentifier(const QString &identifier) override;

    /// The private database, opened on first use in the container folder;
    /// throws CKError when the folder cannot hold it.
    [[nodiscard]] CloudDatabase database() const;
    /// Works in another database from now on (tests, another back end).
    void setDatabase(CloudDatabase database);

    /// How far the list of changed zones has been read; kept in the
    /// service's info archive.
    [[nodiscard]] std::optional<QByteArray> zonesChangeToken() const;
    void setZonesChangeToken(const std::optional<QByteArray> &token);

    /// Whether the cloud database can be reached; the handler runs on the main queue.
    void checkCloudKitIsEnabled(std::function<void(CloudKitAccess)> completionHandler);
    /// The store identifiers present in the cloud, in no fixed order; the
    /// handler runs on the main queue.
    void documentIdentifiersInCloud(
        std::function<void(const std::optional<QStringList> &, const platform::ErrorPointer &)> completionHandler);
    /// The one shared cell of a store that holds its "Store" record.
    [[nodiscard]] orvex::Provider<platform::CKRecord> storeRecordProvider(const QString &forStoreIdentifier);
    /// What a store's upload preparation leaves for the upload's first
    /// write; one per store, shared by its uploads.
    [[nodiscard]] std::shared_ptr<PendingStoreRecords> pendingStoreRecords(const QString &forStoreIdentifier);

    // -- What the engine asks of the back end --------------------------------
    [[nodiscard]] QString cloudServiceName() const override;
    [[nodiscard]] QString cloudServiceHumanReadableName() const override;
    void clearCacheOfCloudContents() override;
    Operations prepareForUploadOperations(Store &store) override;
    Operations uploadOperations(const QList<ChangeSetPayload> &forChangeSetPayloads, Store &store,
                                const QString &deviceIdentifier,
                                const MissingChangeSetFilter &filteringPriorToUploadWith) override;
    Operations uploadOperations(const QStringList &forBlobIdentifiers, Store &store) override;
    Operations downloadOperations() override;
    Operations deletionOperations(const QString &storeIdentifier) override;
    Operations removeAllStoresFromCloudOperations() override;

    /// The changes a "ChangeSet" record carries, or none for another type;
    /// throws ChangesDataError when its changes cannot be read.
    [[nodiscard]] static std::optional<ChangeSetPayload> changeSetPayload(const platform::CKRecord &record);

private:
    [[nodiscard]] static bool isIdentityInUse(const platform::ErrorPointer &error);
    [[nodiscard]] CompletionHandler watchingForTakenIdentity(CompletionHandler completionHandler);
    [[nodiscard]] QString infoArchivePath() const;
    [[nodiscard]] QList<platform::CKRecord> recordsRequiringProcessing(const QString &storeIdentifier,
                                                                       const QList<platform::CKRecord> &records);
    /// Applies a zone's records; false when records were there but could
    /// not be applied because their store is not here yet.
    [[nodiscard]] bool processChangedRecords(const QString &storeIdentifier, const QList<platform::CKRecord> &records,
                                             const std::optional<QByteArray> &newToken,
                                             const QHash<platform::CKRecordID, QString> &origins,
                                             UnpackedChangeSets *unpacked = nullptr);

    mutable std::mutex m_mutex;   // the fields below
    QString m_containerIdentifier;
    mutable CloudDatabase m_database;
    QHash<QString, orvex::Provider<platform::CKRecord>> m_storeRecordProviders;
    QHash<QString, std::shared_ptr<PendingStoreRecords>> m_pendingStoreRecords;
};

} // namespace ondrix
