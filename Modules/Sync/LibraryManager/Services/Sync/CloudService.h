#pragma once
#include "OndrixSyncExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleMetadataPayload.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundlePayload.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetPayload.h"
#include "LibraryManager/LibraryService.h"
#include "LibraryManager/Services/SyncInterfaces/LocalOnlyUploads.h"
#include "LibraryManager/Services/Sync/CloudServiceManifestEntry.h"
#include "LibraryManager/Services/Sync/UnreadableRecordsError.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "Platform/Dispatch/Clock.h"

namespace platform {
class OperationQueue;
}

namespace orvex {
class ChangeRecord;
class PreparedStoreFile;
}

namespace ondrix {

class ChangeSetManager;
class ChangeSetManagerManifestEntry;
class CloudServiceManifest;
class StoreManager;

/// The sync engine shared by the cloud back ends. It takes only local
/// changes (this installation's and its app extensions'), throttled to one
/// run per store every 10 seconds, and owns the timing and order of all sync
/// work: every local change leads to a pass over the stores pending deletion,
/// a remote update (the back end's download chain, applied through
/// `handleDownload`), then an upload of that store.
///
/// Stores handed over while a remote update waits for its turn share it
/// (and the pass before it): once it ended, their uploads are prepared side
/// by side (change sets cut, read and packed) and each store's writes are
/// queued as one chain. No download starts until every upload of the group
/// is prepared, so a download never changes a store while its upload reads
/// it; each store's completion gets only its own upload's outcome.
///
/// Two serial operation queues carry the work: the primary queue holds one
/// operation per remote update, deletion pass or removal of everything until
/// its cloud work has ended, and the cloud queue runs the back end's chained
/// operations. A back end supplies names and operations through the virtual
/// members below; the base bodies of those stop the process.
///
/// Every member may be called from any thread: the flags are atomic and the
/// sets are locked, since the lifecycle caller, the main queue, both
/// operation queues and the revision manager's thread all reach them.
class ONDRIX_SYNC_EXPORT CloudService : public LibraryService, public LocalOnlyUploads, public std::enable_shared_from_this<CloudService> {
public:
    /// One downloaded blob: its identifier and where its bytes are.
    struct DownloadedBlob {
        QString identifier;
        QUrl fileURL;
    };
    /// Answers which of the candidate change sets of a device are still
    /// missing from the cloud; a back end asks it right before it sends.
    using MissingChangeSetFilter =
        std::function<QSet<QString>(const QString &deviceIdentifier, const QSet<QString> &candidates)>;
    using Operations = std::vector<orvex::AsynchronousOperationPtr>;
    using ErrorCompletion = std::function<void(platform::ErrorPointer error)>;
    using ChangesByDevice = QList<std::pair<QString, QList<orvex::ChangeRecord>>>;
    /// The file of a store missing here, made ahead (while the store before
    /// it was applied) from the change sets named, in the order a download
    /// applies them; put in place only when the download applies just those.
    struct PreparedDownloadedStore {
        QStringList changeSetIdentifiers;
        std::shared_ptr<orvex::PreparedStoreFile> file;
    };
    /// The changes of change sets to apply, in order, by device in the order
    /// the devices first appear: as a download writes them into a store.
    [[nodiscard]] static ChangesByDevice downloadedChangesByDevice(const QList<ChangeSetPayload> &toApply);

    // Notification names, posted synchronously on the main thread with the
    // service as object.
    static const QString didBeginDownloadNotification;          // "cloudServiceDidBeginDownload"
    static const QString didFinishDownloadNotification;         // "cloudServiceDidFinishDownload"
    static const QString didBeginUploadNotification;            // "cloudServiceDidBeginUpload"
    static const QString didFinishUploadNotification;           // "cloudServiceDidFinishUpload"
    static const QString didDownloadBlobsNotification;          // "cloudServiceDidDownloadBlobs"
    static const QString encounteredUnknownModelVersionNotification;

    static constexpr platform::TimeInterval pollingInterval = 30.0;
    static constexpr platform::TimeInterval startDelay = 4.0;
    /// How long a change set waits for its predecessor on the same device
    /// before it is applied without it (when the back end does not keep order).
    static constexpr platform::TimeInterval missingPredecessorWait = 600.0;

    ~CloudService() override;

    // -- LibraryComponent / LibraryService ----------------------------------
    [[nodiscard]] LibraryManager &libraryManager() const override { return m_libraryManager; }
    [[nodiscard]] LibraryComponentState state() const override { return m_state.load(); }
    [[nodiscard]] bool isEnabled() const override { return m_isEnabled.load(); }
    /// Enabling a started service queues a remote update followed by an
    /// upload of every store; disabling an enabled one interrupts its work.
    void setIsEnabled(bool isEnabled);

    [[nodiscard]] SourceTypes sourcesToProcess() const override { return SourceTypes::local; }
    [[nodiscard]] std::optional<platform::TimeInterval> minimumUpdateInterval() const override { return 10.0; }

    void setup() override;
    void awake() override;
    /// Always ends `started`, whatever `inSuspendedState` says, with polling on.
    void start(bool inSuspendedState) override;
    void suspend() override;
    void unsuspend() override;
    void waitUntilFinished() override;
    void tearDown() override;

    void processUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &info,
                       CompletionHandler completionHandler) override;
    void processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) override;

    // -- Engine ----------------------------------------------------------------
    /// Stores whose uploads carry only this device's changes. The hand-over
    /// of an app extension's changes removes the stores the extension
    /// changed, on the caller's thread.
    [[nodiscard]] QSet<QString> identifiersOfStoresUploadingForOnlyTheLocalDevice() const override;
    void setIdentifiersOfStoresUploadingForOnlyTheLocalDevice(const QSet<QString> &identifiers) override;
    [[nodiscard]] bool needAllStoreUpload() const { return m_needAllStoreUpload.load(); }

    /// Interrupts the cloud queue's operations and has the revision manager
    /// drop what it holds for this service.
    virtual void interruptProcessing();
    /// Queues a remote update unless one (or any other primary work) is under
    /// way; the completion gets whether one was queued, and its error.
    void enqueueRemoteUpdateIfNeeded(std::function<void(bool queued, platform::ErrorPointer error)> completionHandler = {});
    void enqueueRemoteUpdate(ErrorCompletion completionHandler);
    void processRemoteUpdatesOnPrimaryQueue(ErrorCompletion completionHandler);
    void startCloudPolling();
    void uploadAllStores();
    /// Forgets what was processed for this service and uploads every store
    /// again, once after the cloud cache was cleared or tampered with.
    virtual void uploadAllStoresIfNecessary();
    [[nodiscard]] QStringList storeIdentifiersInManifest() const;

    [[nodiscard]] QUrl manifestDirectoryURL() const;
    /// The sync manifest and its rules; null before `setup()`.
    [[nodiscard]] CloudServiceManifest *cloudServiceManifest() const { return m_manifest.get(); }
    [[nodiscard]] std::shared_ptr<platform::OperationQueue> primaryOperationQueue() const { return m_primaryQueue; }
    [[nodiscard]] std::shared_ptr<platform::OperationQueue> cloudOperationQueue() const { return m_cloudQueue; }
    [[nodiscard]] const QString &cloudPollingTimerName() const { return m_cloudPollingTimerName; }
    /// Forgets the cloud's contents of every store: the next remote update
    /// then has every store uploaded in full, with all its devices.
    virtual void clearCacheOfCloudContents();

    // -- Upload ----------------------------------------------------------------
    /// Uploads one store: the blobs and change sets of its devices the cloud
    /// lacks and a pending bundle. The completion is called exactly once.
    void upload(const std::shared_ptr<Store> &store, ErrorCompletion completionHandler);
    [[nodiscard]] Operations uploadChangeSetOperations(Store &store, const QStringList &deviceIdentifiers);
    [[nodiscard]] QSet<QString> changeSetsMissingFromCloud(const QString &forDeviceIdentifier, const Store &store);
    [[nodiscard]] QSet<QString> changeSetsMissingFromCloud(const QString &forDeviceIdentifier,
                                                           const QString &storeIdentifier);
    [[nodiscard]] Operations uploadChangeSetBundleOperations(Store &store);

    // -- Download --------------------------------------------------------------
    /// Applies one store's downloaded change sets and blobs and stores the
    /// token; returns the identifiers of the change sets applied, in order.
    QStringList handleDownload(const QString &forStoreIdentifier, const QList<ChangeSetPayload> &changeSetPayloads,
                               const QList<DownloadedBlob> &blobs, const QVariant &newServerToken,
                               const std::optional<PreparedDownloadedStore> &prepared = std::nullopt);
    [[nodiscard]] QList<ChangeSetPayload>
    applicableChangeSetPayloads(const QList<ChangeSetPayload> &in, const QString &forStoreIdentifiedBy,
                                const std::optional<CloudServiceManifestEntry> &manifestEntry);
    void processDownloadedBlobs(const QList<DownloadedBlob> &downloadedBlobs, const QString &forStoreIdentifiedBy);
    void processChangesByDevice(const QList<std::pair<QString, QList<orvex::ChangeRecord>>> &changesByDevice,
                                const QString &forStoreIdentifiedBy);
    /// Applies downloaded bundle files; returns the change sets newly applied, by store.
    QHash<QString, QStringList> importBundlePayloads(const QList<QUrl> &fromFilesWithURLs);
    /// A record a download passed over as unreadable: logged as a warning
    /// that names it, and told once through the completion of the next sync
    /// (see `takeUnreadableRecordsError`); the rest of the download goes on.
    void notePassedOverRecord(const UnreadableRecordsError::Record &record);
    /// The records passed over since the last call, as one error (null when
    /// there are none); each is handed out once.
    [[nodiscard]] platform::ErrorPointer takeUnreadableRecordsError();

    // -- Deletion --------------------------------------------------------------
    void performPendingStoreDeletionsInCloud(ErrorCompletion completionHandler);
    void performPendingStoreDeletionsInCloudOnPrimaryQueue(ErrorCompletion completionHandler);
    /// Removes the local copy of a store deleted in the cloud.
    void handleDeletion(const QString &forStoreIdentifier);
    void removeAllStoresFromCloud(ErrorCompletion completionHandler);
    void resetFollowingCloudStoreTampering(const QStringList &forStoresIdentifiedBy);

    // -- What a back end supplies ---------------------------------------------
    [[nodiscard]] virtual QString cloudServiceName() const;
    /// The file name of the sync manifest in the service's folder.
    [[nodiscard]] virtual QString cloudServiceHumanReadableName() const;
    [[nodiscard]] virtual QString changeSetBundleManifestFileName() const;
    [[nodiscard]] virtual bool changeSetsOrderIsGuaranteed() const { return true; }
    [[nodiscard]] virtual bool usesChangeSetBundles() const { return false; }
    virtual Operations prepareForUploadOperations(Store &store);
    virtual Operations uploadOperations(const QList<ChangeSetPayload> &forChangeSetPayloads, Store &store,
                                        const QString &deviceIdentifier,
                                        const MissingChangeSetFilter &filteringPriorToUploadWith);
    virtual Operations uploadOperations(const std::pair<ChangeSetBundleMetadataPayload, ChangeSetBundlePayload> &pair,
                                        Store &store);
    virtual Operations uploadOperations(const QStringList &forBlobIdentifiers, Store &store);
    virtual Operations downloadOperations();
    virtual Operations deletionOperations(const QString &storeIdentifier);
    virtual Operations removeAllStoresFromCloudOperations();

    /// The error a thrown exception stands for, keeping the cloud's and the
    /// engine's own error types so callers can tell them apart.
    [[nodiscard]] static platform::ErrorPointer errorFromCurrentException();

protected:
    explicit CloudService(LibraryManager &libraryManager);

    [[nodiscard]] ChangeSetManager &changeSetManager() const;
    [[nodiscard]] StoreManager &storeManager() const;
    [[nodiscard]] CloudServiceManifest &requireManifest() const;
    void postNotification(const QString &name, const QVariantMap &userInfo = {});
    /// The clock that measures the start delay, polling and the predecessor wait.
    [[nodiscard]] std::shared_ptr<platform::Clock> clock() const;

private:
    struct UploadGroup;
    /// Started (or suspended) and not yet torn down: sync work may begin.
    [[nodiscard]] bool isRunning() const;
    /// Queues the remote update a group of stores waits for, then their uploads.
    void enqueueRemoteUpdateThenUploads(const std::shared_ptr<UploadGroup> &group);
    void cancelCloudPolling();
    void finishUpload(const orvex::AsynchronousOperationPtr &last, const QString &storeIdentifier, bool localOnly,
                      const ErrorCompletion &completion);
    /// The payloads of change sets of one store, their changes read from its
    /// log: one read for each device whose change sets' ranges do not
    /// overlap (a first upload sends thousands of small change sets, and a
    /// read each cost more than the changes themselves), else one each.
    [[nodiscard]] QList<ChangeSetPayload> payloads(const QList<ChangeSetManagerManifestEntry> &entries, Store &store) const;
    [[nodiscard]] std::shared_ptr<Store> openStore(const QString &identifier);
    void makeStoreIfMissing(const QString &identifier);
    /// Makes the missing store holding the downloaded changes of each
    /// device, its file complete before it appears (see
    /// `orvex::ChangeLogStore::makeWithChanges`); false when the store was
    /// made empty instead and the changes are still to be appended. Given a
    /// file made ahead, that file is put in place and `changesByDevice` is
    /// not read.
    [[nodiscard]] bool makeStoreHoldingChanges(const QString &identifier,
                                               const QList<std::pair<QString, QList<orvex::ChangeRecord>>> &changesByDevice,
                                               const std::shared_ptr<orvex::PreparedStoreFile> &prepared = nullptr);
    [[nodiscard]] bool storeHasLocation(const QString &identifier);
    /// Puts the changes each device made in the store and no change set
    /// holds yet into change sets of their own, before change sets of those
    /// devices that were made elsewhere are recorded.
    void recordPendingChangeSets(Store &store, const QStringList &deviceIdentifiers);

    LibraryManager &m_libraryManager;
    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
    std::atomic<bool> m_isEnabled{false};
    std::atomic<bool> m_needAllStoreUpload{false};
    mutable std::mutex m_mutex;   // the sets and maps below
    QSet<QString> m_localOnlyStores;
    QHash<QString, platform::Clock::TimePoint> m_dateEncounteredByMissingChangeSetIdentifier;
    QList<UnreadableRecordsError::Record> m_passedOverRecords;   // not told yet
    QSet<QString> m_toldPassedOverFiles;
    mutable std::optional<QUrl> m_manifestDirectoryURL;
    // The stores waiting for a remote update that has not begun yet.
    std::shared_ptr<UploadGroup> m_waitingUploads;
    std::unique_ptr<CloudServiceManifest> m_manifest;
    std::shared_ptr<platform::OperationQueue> m_primaryQueue;
    std::shared_ptr<platform::OperationQueue> m_cloudQueue;
    QString m_cloudPollingTimerName;
};

} // namespace ondrix
