#pragma once
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include "LibraryManager/Components/BucketManager/StoreChangeReceiver.h"
#include "LibraryManager/Components/RevisionManager/RevisionManagerManifestEntry.h"
#include "LibraryManager/LibraryComponent.h"
#include "LibraryManager/LibraryServiceType.h"
#include "LibraryManager/Manifest/ManifestEntry.h"
#include "OrvexFoundation/Time/Timestamp.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace platform {
class OperationQueue;
}

namespace ondrix {

template <ManifestEntry Entry>
class Manifest;
class LibraryService;
class RevisionManagerOperation;

/// Keeps the library's services up to date with its stores: it hands each
/// service the store changes and deletions it has not processed yet, one
/// operation per store and service on its operation queue, and remembers per
/// store, service and device up to which timestamp the service processed the
/// changes ("Revisions.db" in the library's revisions folder), and which
/// stores are deleted.
///
/// Scheduled operations are held back from the start until three seconds
/// later (or, after a start in the suspended state, until `unsuspend()`), so
/// that the launch is not slowed by catching up.
class RevisionManager : public LibraryComponent, public StoreChangeReceiver {
public:
    static constexpr LibraryComponentType componentType = LibraryComponentType::revisionManager;
    static constexpr int maximumConcurrentOperationCount = 5;
    /// How long after a start the operation queue is held.
    static constexpr std::chrono::milliseconds releaseDelay{3000};

    /// Device identifier -> processed timestamp.
    using DeviceTimestamps = QHash<QString, orvex::Timestamp>;
    /// Service -> its device table, for one store.
    using ServiceTimestamps = QHash<LibraryServiceType, DeviceTimestamps>;

    explicit RevisionManager(LibraryManager &libraryManager);
    ~RevisionManager() override;

    [[nodiscard]] LibraryComponentType libraryComponentType() const override { return componentType; }
    [[nodiscard]] LibraryManager &libraryManager() const override { return m_libraryManager; }
    [[nodiscard]] LibraryComponentState state() const override { return m_state->load(); }

    /// The library manager's services, in its registry's order.
    [[nodiscard]] QList<std::shared_ptr<LibraryService>> services() const;

    void setup() override;
    void awake() override;
    void start(bool inSuspendedState) override;
    void suspend() override;
    void unsuspend() override;
    /// Waits for the operations and the manifest writes they caused. While
    /// the operation queue is held, operations that have not begun cannot
    /// end, so the wait then covers only those already running instead of
    /// blocking until the release (which on the main thread it would keep
    /// from ever running).
    void waitUntilFinished() override;
    /// With true, first waits until no scheduled work remains; an operation
    /// that ended with an error counts as finished, and operations the held
    /// queue keeps back are not waited for. Must not be called on the
    /// processing queue.
    void waitUntilFinished(bool includingUnscheduled);
    void tearDown() override;

    // Processed timestamps and deleted stores.
    void loadProcessedTimestamps();
    /// A copy of the store's table; none when nothing is recorded.
    [[nodiscard]] std::optional<ServiceTimestamps> processedTimestamps(const QString &forStoreWithIdentifier) const;
    void setProcessedTimestamps(const ServiceTimestamps &timestamps, const QString &forStoreWithIdentifier);
    /// Forgets everything the service processed (in memory and on disk),
    /// deletion markers included; the other services keep theirs. Throws the
    /// manifest's fetch error.
    void resetProcessedTimestamps(const LibraryService &forService);
    /// Records in memory at once and in the manifest soon after; a smaller
    /// timestamp replaces a larger one.
    void recordProcessedTimestamp(orvex::Timestamp timestamp, const QString &storeIdentifier,
                                  std::optional<StoreType> storeType, const LibraryService &service,
                                  const QString &deviceIdentifier);
    [[nodiscard]] QSet<QString> deletedStoreIdentifiers() const;

    // StoreChangeReceiver. These hand each interested, enabled service one
    // operation per change; combining and throttling changes is not done here.
    [[nodiscard]] platform::DispatchQueuePtr processingQueue() const override { return m_processingQueue; }
    void scheduleUpdate(const QString &ofStoreWithIdentifier, std::optional<StoreType> storeType,
                        const Device &madeBy, orvex::Timestamp timestamp,
                        RevisionManagerUpdateContext context) override;
    void distributeUpdate(const QString &ofStoreWithIdentifier, std::optional<StoreType> storeType,
                          const Device &madeBy, orvex::Timestamp timestamp,
                          RevisionManagerUpdateContext context) override;
    void scheduleDeletion(const QString &ofStoreWithIdentifier) override;

    [[nodiscard]] const std::shared_ptr<platform::OperationQueue> &operationQueue() const { return m_operationQueue; }

private:
    void enqueue(const std::shared_ptr<RevisionManagerOperation> &operation, LibraryServiceType serviceType);
    void scheduleRelease();
    void updateManifest(const QString &forStoreIdentifier, std::optional<StoreType> storeType,
                        LibraryServiceType serviceType, const QString &deviceIdentifier, orvex::Timestamp timestamp);
    void resetManifest(LibraryServiceType forServiceType, const std::optional<QString> &storeIdentifier);
    /// On the processing queue: whether scheduled work remains that can still end.
    [[nodiscard]] bool hasPendingScheduledWork();

    LibraryManager &m_libraryManager;
    // Shared with the release that a start schedules, which may run after
    // the component is gone.
    std::shared_ptr<std::atomic<LibraryComponentState>> m_state;
    platform::DispatchQueuePtr m_processingQueue;
    platform::DispatchQueuePtr m_bookkeepingQueue;
    platform::DispatchQueuePtr m_manifestQueue;
    std::shared_ptr<platform::OperationQueue> m_operationQueue;
    // Only on the processing queue.
    QHash<LibraryServiceType, std::shared_ptr<RevisionManagerOperation>> m_lastScheduledOperations;
    // Only on the bookkeeping queue (set-up aside).
    QHash<QString, ServiceTimestamps> m_processedTimestamps;
    QSet<QString> m_deletedStoreIdentifiers;
    std::unique_ptr<Manifest<RevisionManagerManifestEntry>> m_manifest;
};

} // namespace ondrix
