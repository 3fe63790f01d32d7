// The revision manager: its queues and lifecycle, the waits, and the
// bookkeeping of processed timestamps and deleted stores.
#include "LibraryManager/Components/RevisionManager/RevisionManager.h"
#include <chrono>
#include <condition_variable>
#include <mutex>
#include "Core/CaughtError.h"
#include "LibraryManager/Components/RevisionManager/RevisionManagerOperation.h"
#include "LibraryManager/Components/RevisionManager/RevisionManagerUpdate.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/LibraryService.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Manifest/ManifestError.h"
#include "OrvexFoundation/Concurrency/QueueTimers.h"
#include "OrvexFoundation/Core/Error.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Operations/OperationQueue.h"

namespace ondrix {

using S = LibraryComponentState;
using RevisionKey = RevisionManagerManifestEntryProperty;

namespace {

const bool revisionManagerRegistered = [] {
    LibraryComponentRegistry::registerStandardComponent(LibraryComponentType::revisionManager,
                                                        [](LibraryManager &manager) {
                                                            return std::make_shared<RevisionManager>(manager);
                                                        });
    return true;
}();

QString key(RevisionKey property) { return rawValue(property); }

// Records one timestamp without writing into tables handed out before.
// processedTimestamps() gives out copies that share their storage with ours,
// read on other threads after the bookkeeping queue let go. Qt decides
// whether to copy before a write by reading the share count without an
// acquire, so a write in place could land while such a reader has only just
// finished with the same storage. Each level is taken as a copy, changed and
// put back, so a write only ever touches storage no one else was handed.
void storeProcessedTimestamp(QHash<QString, RevisionManager::ServiceTimestamps> &table, const QString &storeIdentifier,
                             LibraryServiceType serviceType, const QString &deviceIdentifier,
                             orvex::Timestamp timestamp) {
    RevisionManager::ServiceTimestamps services = table.value(storeIdentifier);
    RevisionManager::DeviceTimestamps devices = services.value(serviceType);
    devices.insert(deviceIdentifier, timestamp);
    services.insert(serviceType, devices);
    table.insert(storeIdentifier, services);
}

ManifestError missingManifest() {
    return ManifestError::noManifestAvailable(QStringLiteral("No manifest in scheduled revision manager update"));
}

// Whether an operation still has to be waited for: it has not finished, and
// it either runs already or the queue is free to start it. Operations the
// held queue keeps back could only end after the release.
bool canStillEnd(const std::shared_ptr<platform::Operation> &operation, bool queueHeld) {
    return !operation->isFinished() && (!queueHeld || operation->isExecuting());
}

} // namespace

/// A generation count under a condition: a waiter notes the generation,
/// checks, and sleeps only until the generation moves on, so a change between
/// its check and its sleep is never missed.
struct RevisionManager::WorkEndSignal {
    std::mutex mutex;
    std::condition_variable condition;
    quint64 generation = 0;

    [[nodiscard]] quint64 current() {
        const std::lock_guard lock(mutex);
        return generation;
    }
    void notify() {
        {
            const std::lock_guard lock(mutex);
            ++generation;
        }
        condition.notify_all();
    }
    void waitBeyond(quint64 seen) {
        std::unique_lock lock(mutex);
        condition.wait(lock, [&] { return generation != seen; });
    }
};

RevisionManager::RevisionManager(LibraryManager &libraryManager)
    : m_libraryManager(libraryManager), m_state(std::make_shared<std::atomic<LibraryComponentState>>(S::uninitialized)),
      m_workEnded(std::make_shared<WorkEndSignal>()) {
    (void)revisionManagerRegistered;
    m_processingQueue =
        platform::DispatchQueue::create(orvex::prependedWithBundleIdentifier(QStringLiteral("revision-manager.processing.queue")));
    m_bookkeepingQueue =
        platform::DispatchQueue::create(orvex::prependedWithBundleIdentifier(QStringLiteral("revision-manager.admin.queue")));
    m_manifestQueue =
        platform::DispatchQueue::create(orvex::prependedWithBundleIdentifier(QStringLiteral("revision-manager.manifest.queue")));
    m_operationQueue = platform::OperationQueue::create();
    m_operationQueue->setMaxConcurrentOperationCount(maximumConcurrentOperationCount);
    m_operationQueue->setIsSuspended(true);
}

RevisionManager::~RevisionManager() {
    // Operations that end record into this component: cancel those that
    // have not begun (a cancelled operation records nothing) and let the
    // running ones end. Work already queued may still name this component;
    // let it run first.
    orvex::cancelAllTimers(m_processingQueue);
    if (const S current = state(); current != S::tearingDown && current != S::tornDown) {
        m_state->store(S::tearingDown);   // no further operation is scheduled
        releaseQueuedOperations();
    }
    for (const auto &operation : m_operationQueue->operations())
        if (operation->isExecuting() || operation->isFinished())
            operation->waitUntilFinished();
    m_processingQueue->sync([] {});
    m_manifestQueue->sync([] {});
}

QList<std::shared_ptr<LibraryService>> RevisionManager::services() const {
    QList<std::shared_ptr<LibraryService>> result;
    for (const auto &[type, service] : m_libraryManager.services())
        if (service)
            result.append(service);
    return result;
}

// MARK: Lifecycle

void RevisionManager::setup() {
    m_state->store(transition(state(), S::settingUp));
    QUrl url = m_libraryManager.directoryURL(LibraryDirectory::revisions);
    url.setPath(url.path() + (url.path().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
                + QStringLiteral("Revisions.db"));
    auto manifest = std::make_unique<Manifest<RevisionManagerManifestEntry>>(url, m_libraryManager);
    manifest->setup();
    m_manifest = std::move(manifest);

    ManifestQuery markers;
    markers.require(RevisionManagerManifestEntry::deletionMarkerDeviceIdentifier(), key(RevisionKey::deviceIdentifier));
    markers.require(QVariant::fromValue(orvex::Timestamp::distantFuture().numberValue()), key(RevisionKey::timestamp));
    QSet<QString> deleted;
    for (const RevisionManagerManifestEntry &entry : m_manifest->entries(markers))
        deleted.insert(entry.storeIdentifier());
    m_deletedStoreIdentifiers = deleted;

    loadProcessedTimestamps();
    m_state->store(transition(state(), S::setUp));
}

void RevisionManager::awake() {
    const S awaking = transition(state(), S::awaking);
    if (m_manifest)
        m_manifest->awake();
    m_state->store(awaking);
    m_state->store(transition(state(), S::awake));
}

void RevisionManager::start(bool inSuspendedState) {
    m_state->store(transition(state(), S::starting));
    if (m_manifest)
        m_manifest->start(inSuspendedState);
    scheduleRelease();
    m_state->store(transition(state(), inSuspendedState ? S::suspended : S::started));
}

void RevisionManager::scheduleRelease() {
    // The release must not depend on the component still being there; it
    // only needs the queue and the state.
    auto operationQueue = m_operationQueue;
    auto sharedState = m_state;
    platform::DispatchQueue::main()->asyncAfter(
        std::chrono::duration_cast<platform::Clock::Duration>(releaseDelay), [operationQueue, sharedState] {
            const int pending = operationQueue->operationCount();
            if (sharedState->load() == S::suspended) {
                ORVEX_LOG_VERBOSE(QStringLiteral("Revision Manager suspended, holding ") + QString::number(pending)
                                  + QStringLiteral(" pending operations"));
                return;
            }
            // A torn-down component has already let its queue go.
            if (sharedState->load() == S::tearingDown || sharedState->load() == S::tornDown)
                return;
            ORVEX_LOG_VERBOSE(QStringLiteral("Revision Manager starts reprocessing ") + QString::number(pending)
                              + QStringLiteral(" pending operations"));
            operationQueue->setIsSuspended(false);
        });
}

void RevisionManager::suspend() {
    m_state->store(transition(state(), S::suspended));
    if (m_manifest)
        m_manifest->suspend();
    orvex::cancelAllTimers(m_processingQueue);
    // Held throttles no longer count as pending work.
    m_workEnded->notify();
}

void RevisionManager::unsuspend() {
    const S next = transition(state(), S::started);
    if (m_manifest)
        m_manifest->unsuspend();
    m_state->store(next);
    m_operationQueue->setIsSuspended(false);
    // The suspension cancelled the throttles' timers; their updates would
    // otherwise wait for the next change of their store.
    m_processingQueue->async([this] {
        for (auto it = m_throttlingIntervals.cbegin(); it != m_throttlingIntervals.cend(); ++it)
            scheduleThrottlingTimer(it.key(), it.value());
    });
    scheduleProcessing();
    ORVEX_LOG_VERBOSE(QStringLiteral("Revision Manager unsuspended, continuing ")
                      + QString::number(m_operationQueue->operationCount()) + QStringLiteral(" pending operations"));
}

void RevisionManager::tearDown() {
    m_state->store(transition(state(), S::tearingDown));
    orvex::cancelAllTimers(m_processingQueue);
    releaseQueuedOperations();
    m_manifestQueue->barrier([] {});
    if (m_manifest)
        m_manifest->tearDown();
    m_state->store(transition(state(), S::tornDown));
    m_workEnded->notify();
}

void RevisionManager::releaseQueuedOperations() {
    // Each queued operation holds its service and the operation before it.
    // A cancelled one ends at once without its work once the queue starts
    // it, and only then does the queue let go of it: a queue left suspended
    // would hold them, and itself, for good. The state already refuses new
    // operations; cancelling on the processing queue catches those a run
    // in progress is still adding.
    m_processingQueue->sync([this] { m_operationQueue->cancelAllOperations(); });
    m_operationQueue->setIsSuspended(false);
}

// MARK: Waiting

void RevisionManager::waitUntilFinished() {
    const S current = state();
    if (current != S::started && current != S::suspended)
        return;
    if (!m_operationQueue->isSuspended()) {
        m_operationQueue->waitUntilAllOperationsAreFinished();
    } else {
        // Finished operations are waited for too: their completion, which
        // records what they processed, may still be running.
        for (const auto &operation : m_operationQueue->operations())
            if (operation->isExecuting() || operation->isFinished())
                operation->waitUntilFinished();
    }
    m_manifestQueue->barrier([] {});
    if (m_manifest)
        m_manifest->waitUntilFinished();
}

void RevisionManager::waitUntilFinished(bool includingUnscheduled) {
    const S current = state();
    if (current != S::started && current != S::suspended)
        return;
    if (includingUnscheduled) {
        if (m_manifest)
            m_manifest->waitUntilFinished();
        for (;;) {
            const quint64 seen = m_workEnded->current();
            const bool pending = m_processingQueue->sync([this] {
                runProcessing();
                return hasPendingScheduledWork();
            });
            if (!pending)
                break;
            m_workEnded->waitBeyond(seen);
        }
    }
    waitUntilFinished();
}

void RevisionManager::notifyWorkMayHaveEnded() { m_workEnded->notify(); }

std::function<void()> RevisionManager::workEndNotifier() const {
    return [signal = m_workEnded] { signal->notify(); };
}

bool RevisionManager::hasPendingScheduledWork() {
    // A throttle hands its update over within its interval, unless a
    // suspension cancelled its timer.
    if (!m_throttledUpdates.empty() && state() != S::suspended)
        return true;
    const bool queueHeld = m_operationQueue->isSuspended();
    for (auto it = m_scheduledOperations.begin(); it != m_scheduledOperations.end();) {
        // An operation that ended, with an error or without, is done with:
        // waiting for a later success of its service could wait forever.
        it->removeIf([](const auto &operation) { return operation->isFinished(); });
        if (it->isEmpty())
            it = m_scheduledOperations.erase(it);
        else
            ++it;
    }
    for (const auto &scheduled : std::as_const(m_scheduledOperations))
        for (const auto &operation : scheduled)
            if (canStillEnd(operation, queueHeld))
                return true;
    return false;
}

// MARK: Processed timestamps

void RevisionManager::loadProcessedTimestamps() {
    if (!m_manifest)
        return;
    const QList<RevisionManagerManifestEntry> entries = m_manifest->entries(ManifestQuery());
    for (const RevisionManagerManifestEntry &entry : entries) {
        const std::optional<LibraryServiceType> serviceType = entry.libraryServiceType();
        if (!serviceType) {
            ORVEX_LOG_WARNING(QStringLiteral("Unknown service type ") + QString::number(entry.libraryServiceTypeValue())
                              + QStringLiteral(" in manifest, skipping."));
            continue;
        }
        m_bookkeepingQueue->sync([&] {
            storeProcessedTimestamp(m_processedTimestamps, entry.storeIdentifier(), *serviceType,
                                    entry.deviceIdentifier(), entry.timestamp());
        });
    }
}

std::optional<RevisionManager::ServiceTimestamps>
RevisionManager::processedTimestamps(const QString &forStoreWithIdentifier) const {
    return m_bookkeepingQueue->sync([&]() -> std::optional<ServiceTimestamps> {
        const auto it = m_processedTimestamps.constFind(forStoreWithIdentifier);
        if (it == m_processedTimestamps.cend())
            return std::nullopt;
        return *it;
    });
}

void RevisionManager::setProcessedTimestamps(const ServiceTimestamps &timestamps, const QString &forStoreWithIdentifier) {
    m_bookkeepingQueue->sync([&] { m_processedTimestamps.insert(forStoreWithIdentifier, timestamps); });
}

QSet<QString> RevisionManager::deletedStoreIdentifiers() const {
    return m_bookkeepingQueue->sync([this] { return m_deletedStoreIdentifiers; });
}

void RevisionManager::recordProcessedTimestamp(orvex::Timestamp timestamp, const QString &storeIdentifier,
                                               std::optional<StoreType> storeType, const LibraryService &service,
                                               const QString &deviceIdentifier) {
    const LibraryServiceType serviceType = service.libraryServiceType();
    m_processingQueue->sync([&] {
        m_bookkeepingQueue->sync([&] {
            storeProcessedTimestamp(m_processedTimestamps, storeIdentifier, serviceType, deviceIdentifier, timestamp);
        });
    });
    m_manifestQueue->async([this, storeIdentifier, storeType, serviceType, deviceIdentifier, timestamp] {
        updateManifest(storeIdentifier, storeType, serviceType, deviceIdentifier, timestamp);
    });
}

void RevisionManager::updateManifest(const QString &forStoreIdentifier, std::optional<StoreType> storeType,
                                     LibraryServiceType serviceType, const QString &deviceIdentifier,
                                     orvex::Timestamp timestamp) {
    try {
        if (!m_manifest)
            throw missingManifest();
        const RevisionManagerManifestEntry entry(forStoreIdentifier, storeType, deviceIdentifier, serviceType, timestamp);
        m_manifest->deleteEntries(primaryKeyQuery(entry));
        m_manifest->insert(entry);
    } catch (const std::exception &) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to update RevisionManagerManifest for store ") + forStoreIdentifier
                        + QStringLiteral(" due to error: ") + caughtError()->description() + QStringLiteral("."));
    }
}

void RevisionManager::resetManifest(LibraryServiceType forServiceType, const std::optional<QString> &storeIdentifier) {
    try {
        if (!m_manifest)
            throw missingManifest();
        ManifestQuery query;
        query.require(QVariant::fromValue(rawValue(forServiceType)), key(RevisionKey::libraryServiceTypeValue));
        if (storeIdentifier)
            query.require(*storeIdentifier, key(RevisionKey::storeIdentifier));
        m_manifest->deleteEntries(query);
    } catch (const std::exception &) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to update RevisionManagerManifest due to error: ") + caughtError()->description()
                        + QStringLiteral("."));
    }
}

void RevisionManager::resetProcessedTimestamps(const LibraryService &forService) {
    const LibraryServiceType serviceType = forService.libraryServiceType();
    m_manifestQueue->sync([&] { resetManifest(serviceType, std::nullopt); });
    m_bookkeepingQueue->sync([this] { m_processedTimestamps.clear(); });
    loadProcessedTimestamps();
}

} // namespace ondrix
