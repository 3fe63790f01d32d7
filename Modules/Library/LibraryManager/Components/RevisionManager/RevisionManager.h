#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include "LibraryManager/Components/BucketManager/StoreChangeReceiver.h"
#include "LibraryManager/Components/RevisionManager/RevisionManagerManifestEntry.h"
#include "LibraryManager/Components/RevisionManager/RevisionManagerUpdate.h"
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
class Store;

/// Keeps the library's services up to date with its stores: it hands each
/// service the store changes and deletions it has not processed yet, one
/// operation per store and service on its operation queue, and remembers per
/// store, service and device up to which timestamp the service processed the
/// changes ("Revisions.db" in the library's revisions folder), and which
/// stores are deleted.
///
/// Changes reach a service only when it is enabled, wants changes of that
/// origin and store type, and has not processed them yet. Services that
/// want every change get a store's changes together once the store has been
/// quiet for half a second (at the latest 15 seconds after the first change
/// of a burst); services with a minimum update interval get them at most
/// once per interval per store. Each service runs its operations one at a
/// time in the order they were scheduled, or, when it takes several stores
/// at once (`LibraryService::maximumConcurrentStoreUpdates`), up to that
/// many side by side, those of one store still one at a time and in order;
/// the UI services see an update only after the UI database processed it
/// without error.
///
/// Scheduled operations are held back from the start until three seconds
/// later (or, after a start in the suspended state, until `unsuspend()`), so
/// that the launch is not slowed by catching up.
class ONDRIX_LIBRARY_EXPORT RevisionManager : public LibraryComponent, public StoreChangeReceiver {
public:
    static constexpr LibraryComponentType componentType = LibraryComponentType::revisionManager;
    static constexpr int maximumConcurrentOperationCount = 5;
    /// How long after a start the operation queue is held.
    static constexpr std::chrono::milliseconds releaseDelay{3000};
    /// The quiet time after the last change before a processing run, and the
    /// longest a run waits after the first change it will take.
    static constexpr std::chrono::milliseconds processingDelay{500};
    static constexpr std::chrono::milliseconds maximumProcessingDelay{15000};
    /// Waiting updates, by store identifier.
    using UpdateTable = std::map<QString, RevisionManagerUpdate>;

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
    /// With true, first processes the queued updates at once and waits until
    /// no scheduled work remains and the throttles have handed over what they
    /// hold (while suspended their timers are off, so they are not waited
    /// for); an operation that ended with an error counts as finished, and
    /// operations the held queue keeps back are not waited for. Must not be
    /// called on the processing queue.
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

    // StoreChangeReceiver.
    [[nodiscard]] platform::DispatchQueuePtr processingQueue() const override { return m_processingQueue; }
    void scheduleUpdate(const QString &ofStoreWithIdentifier, std::optional<StoreType> storeType,
                        const Device &madeBy, orvex::Timestamp timestamp,
                        RevisionManagerUpdateContext context) override;
    void distributeUpdate(const QString &ofStoreWithIdentifier, std::optional<StoreType> storeType,
                          const Device &madeBy, orvex::Timestamp timestamp,
                          RevisionManagerUpdateContext context) override;
    /// On the processing queue: forgets the store's waiting updates and hands
    /// each enabled service that has not processed the deletion yet one
    /// deletion operation. Later changes of the store are ignored.
    void scheduleDeletion(const QString &ofStoreWithIdentifier) override;

    /// Turns every queued update into operations now instead of after the
    /// quiet time (nothing while suspended). Not on the processing queue.
    void processQueuedUpdates();
    /// Interrupts the operations of one service, queued and running; waiting
    /// updates stay. Not on the processing queue.
    void interruptProcessing(LibraryServiceType forServiceType);

    /// Copies of the waiting updates: those queued for the next processing
    /// run (by store identifier) and those held by a throttle (by throttling
    /// key). Not on the processing queue.
    [[nodiscard]] UpdateTable queuedUpdates() const;
    [[nodiscard]] UpdateTable throttledUpdates() const;

    [[nodiscard]] const std::shared_ptr<platform::OperationQueue> &operationQueue() const { return m_operationQueue; }

private:
    [[nodiscard]] bool isDeleted(const QString &storeIdentifier) const;
    [[nodiscard]] SourceTypes sourceOf(const Device &device) const;
    void throttle(const RevisionManagerUpdate &update, platform::Clock::Duration minimumSeparationInterval);
    void scheduleThrottlingTimer(const QString &throttlingKey, platform::Clock::Duration minimumSeparationInterval);
    void enqueue(const RevisionManagerUpdate &update);
    void scheduleProcessing();
    void runProcessing();
    [[nodiscard]] QList<std::shared_ptr<RevisionManagerOperation>> operations(const RevisionManagerUpdate &update);
    [[nodiscard]] QList<std::shared_ptr<RevisionManagerOperation>>
    operationsForDeletion(const QString &ofStoreWithIdentifier);
    void schedule(const std::shared_ptr<RevisionManagerOperation> &operation);
    /// Drops an operation that ended from its service's scheduled ones.
    void forgetScheduled(const RevisionManagerOperation &operation);
    [[nodiscard]] std::shared_ptr<Store> store(const QString &withIdentifier, bool loadUponOpening) const;
    void scheduleRelease();
    void releaseQueuedOperations();
    void updateManifest(const QString &forStoreIdentifier, std::optional<StoreType> storeType,
                        LibraryServiceType serviceType, const QString &deviceIdentifier, orvex::Timestamp timestamp);
    void resetManifest(LibraryServiceType forServiceType, const std::optional<QString> &storeIdentifier);
    /// On the processing queue: whether scheduled work remains that can still end.
    [[nodiscard]] bool hasPendingScheduledWork();
    /// Wakes `waitUntilFinished(true)` to check again.
    void notifyWorkMayHaveEnded();
    /// The same, for a completion that may run after the component is gone.
    [[nodiscard]] std::function<void()> workEndNotifier() const;

    LibraryManager &m_libraryManager;
    // Shared with the release that a start schedules, which may run after
    // the component is gone.
    std::shared_ptr<std::atomic<LibraryComponentState>> m_state;
    // Signalled whenever scheduled work may have ended (an operation
    // finished, a throttle handed over, a suspension, a deletion, the
    // tear-down); `waitUntilFinished(true)` sleeps on it between checks.
    // Shared with the operations, whose completion may outlive the component.
    struct WorkEndSignal;
    std::shared_ptr<WorkEndSignal> m_workEnded;
    platform::DispatchQueuePtr m_processingQueue;
    platform::DispatchQueuePtr m_bookkeepingQueue;
    platform::DispatchQueuePtr m_manifestQueue;
    std::shared_ptr<platform::OperationQueue> m_operationQueue;
    // Only on the processing queue.
    // Per service, the operations scheduled and not known to have finished,
    // in the order scheduled.
    QHash<LibraryServiceType, QList<std::shared_ptr<RevisionManagerOperation>>> m_scheduledOperations;
    UpdateTable m_queuedUpdates;
    UpdateTable m_throttledUpdates;
    // Minimum intervals of the throttles that hold updates, so that a
    // suspension, which cancels their timers, does not strand them.
    QHash<QString, platform::Clock::Duration> m_throttlingIntervals;
    // Only on the bookkeeping queue (set-up aside).
    QHash<QString, ServiceTimestamps> m_processedTimestamps;
    QSet<QString> m_deletedStoreIdentifiers;
    std::unique_ptr<Manifest<RevisionManagerManifestEntry>> m_manifest;
};

} // namespace ondrix
