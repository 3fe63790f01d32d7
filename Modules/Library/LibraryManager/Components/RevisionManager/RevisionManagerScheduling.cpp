// The working half of the revision manager: reported changes become updates
// for the services that want them, wait (queued behind a quiet time or held
// by a per-store throttle), and become operations, chained per service.
#include <algorithm>
#include <chrono>
#include "Core/CaughtError.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/RevisionManager/RevisionManager.h"
#include "LibraryManager/Components/RevisionManager/RevisionManagerDeletionOperation.h"
#include "LibraryManager/Components/RevisionManager/RevisionManagerUpdateOperation.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/LibraryService.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/UIService.h"
#include "OrvexFoundation/Concurrency/QueueTimers.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Operations/OperationQueue.h"

namespace ondrix {

using S = LibraryComponentState;

namespace {

// scheduleProcessing() arms the timer under this name and runProcessing() cancels it. Throttling
// timers share the queue under their own keys, so no throttling key may equal this text.
const QString processDelayTimerName = QStringLiteral("process_delay");

/// Scheduling state lives on the processing queue alone; reaching it from
/// elsewhere is a programming error.
void requireProcessingQueue(const platform::DispatchQueue &queue) {
    if (!queue.isCurrent())
        orvex::fatalError(QStringLiteral("Revision manager scheduling called off its processing queue"));
}

// The cast truncates toward zero: 0.25 becomes the ticks of 250 milliseconds, and a fraction of a
// tick is dropped.
platform::Clock::Duration durationOf(platform::TimeInterval seconds) {
    return std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(seconds));
}

/// Makes the operations of the UI services wait for the UI database's
/// operation and skip their work when it failed: they show what the UI
/// database holds.
void requireUIDatabaseSuccess(const QList<std::shared_ptr<RevisionManagerOperation>> &operations) {
    std::shared_ptr<RevisionManagerOperation> uiDatabaseOperation;
    for (const auto &operation : operations)
        if (operation->service()->libraryServiceType() == LibraryServiceType::uiDatabase)
            uiDatabaseOperation = operation;
    // A batch can lack the UI database's operation, for instance when that service already has a
    // deletion marker. The UI services' operations then get no such condition.
    if (!uiDatabaseOperation)
        return;
    for (const auto &operation : operations)
        if (std::dynamic_pointer_cast<UIService>(operation->service()))
            operation->require(uiDatabaseOperation);
}

// The key decides what is merged: the store identifier for queued updates, the throttling key for
// throttled ones. Ten updates queued for one store during the quiet time thus leave one entry, and
// later one round of operations.
void addOrCombine(RevisionManager::UpdateTable &table, const QString &key, const RevisionManagerUpdate &update) {
    if (const auto it = table.find(key); it != table.end())
        it->second.combine(update);
    else
        table.emplace(key, update);
}

} // namespace

// MARK: Reports

void RevisionManager::scheduleUpdate(const QString &ofStoreWithIdentifier, std::optional<StoreType> storeType,
                                     const Device &madeBy, orvex::Timestamp timestamp,
                                     RevisionManagerUpdateContext context) {
    // The lambda holds copies of the arguments, so the caller's references may end before the
    // processing queue gets to it.
    m_processingQueue->async([this, ofStoreWithIdentifier, storeType, madeBy, timestamp, context] {
        distributeUpdate(ofStoreWithIdentifier, storeType, madeBy, timestamp, context);
    });
}

bool RevisionManager::isDeleted(const QString &storeIdentifier) const {
    // Reads go through the bookkeeping queue because scheduleDeletion() writes the set there too;
    // callers need not be on the processing queue.
    return m_bookkeepingQueue->sync([&] { return m_deletedStoreIdentifiers.contains(storeIdentifier); });
}

// The library's own device is tested first, then the extensions, and a device found in neither
// counts as remote. An empty current identifier stops the process, since the library's own changes
// could no longer be told from remote ones.
SourceTypes RevisionManager::sourceOf(const Device &device) const {
    const QString currentDeviceIdentifier = m_libraryManager.currentDeviceIdentifier();
    if (currentDeviceIdentifier.isEmpty())
        orvex::fatalError(QStringLiteral("The revision manager needs the library's current device"));
    if (device.identifier() == currentDeviceIdentifier)
        return SourceTypes::application;
    if (m_libraryManager.extensionDeviceIdentifiers().contains(device.identifier()))
        return SourceTypes::extension;
    return SourceTypes::remote;
}

// Chooses which services hear of a change. Each one is tested for being enabled, for the change's
// source, for the store's type and for what it has already processed. Those that remain are split:
// a service with a minimum interval gets an update of its own in the throttle table, while the
// others share one update that goes straight to the queue.
void RevisionManager::distributeUpdate(const QString &ofStoreWithIdentifier, std::optional<StoreType> storeType,
                                       const Device &madeBy, orvex::Timestamp timestamp,
                                       RevisionManagerUpdateContext context) {
    requireProcessingQueue(*m_processingQueue);
    // A suspended manager passes this check on purpose of collecting: the change is still stored,
    // and waits because scheduleProcessing() arms no timer in that state.
    const S current = state();
    if (current == S::tearingDown || current == S::tornDown)
        return;
    if (isDeleted(ofStoreWithIdentifier))
        return;
    const SourceTypes source = sourceOf(madeBy);
    const ServiceTimestamps processed = processedTimestamps(ofStoreWithIdentifier).value_or(ServiceTimestamps());

    QList<std::shared_ptr<LibraryService>> immediateServices;
    for (const std::shared_ptr<LibraryService> &service : services()) {
        if (!service->isEnabled() || !service->sourcesToProcess().contains(source))
            continue;
        // An unknown store type lets the service through here; operations() tests the type again
        // once it has the store.
        if (storeType && !service->storeTypesToProcess().contains(*storeType))
            continue;
        // Timestamps are compared per device. With 100 recorded for this device, a change at 100
        // or 90 is skipped and one at 101 goes on, as does a change by a device without a record.
        const DeviceTimestamps devices = processed.value(service->libraryServiceType());
        if (const auto it = devices.constFind(madeBy.identifier()); it != devices.cend() && !(*it < timestamp))
            continue;   // processed already
        if (const auto interval = service->minimumUpdateInterval())
            // A throttled service sees the change later, together with
            // others: the context of this one change no longer applies.
            throttle(RevisionManagerUpdate(ofStoreWithIdentifier, madeBy, source, {service}, RevisionManagerUpdateContext()),
                     durationOf(*interval));
        else
            immediateServices.append(service);
    }
    if (!immediateServices.isEmpty())
        enqueue(RevisionManagerUpdate(ofStoreWithIdentifier, madeBy, source, immediateServices, context));
}

// MARK: Waiting updates

void RevisionManager::throttle(const RevisionManagerUpdate &update, platform::Clock::Duration minimumSeparationInterval) {
    ORVEX_LOG_TRACE(QStringLiteral("`Throttle update ") + update.description() + QStringLiteral(" for ")
                    + QString::number(std::chrono::duration<double>(minimumSeparationInterval).count())
                    + QStringLiteral(" seconds"));
    // A further change under the same key joins the waiting update, and its interval replaces the
    // stored one. The update goes into the table before the timer is armed, because the timer's
    // handler looks it up by this key.
    const QString key = update.throttlingKey();
    addOrCombine(m_throttledUpdates, key, update);
    m_throttlingIntervals.insert(key, minimumSeparationInterval);
    scheduleThrottlingTimer(key, minimumSeparationInterval);
}

void RevisionManager::scheduleThrottlingTimer(const QString &throttlingKey,
                                              platform::Clock::Duration minimumSeparationInterval) {
    // The destructor cancels the timers of the processing queue and drains
    // it, so the handler never outlives the component.
    orvex::scheduleThrottlingTimer(m_processingQueue, throttlingKey, minimumSeparationInterval, [this, throttlingKey] {
        const auto it = m_throttledUpdates.find(throttlingKey);
        if (it == m_throttledUpdates.end()) {
            ORVEX_LOG_WARNING(QStringLiteral("Missing RevisionManagerUpdate for throttled update ") + throttlingKey
                              + QStringLiteral(", skipping..."));
            return;
        }
        // This has to be a copy, because erase() destroys the table's element before enqueue()
        // uses it.
        const RevisionManagerUpdate update = it->second;
        m_throttledUpdates.erase(it);
        m_throttlingIntervals.remove(throttlingKey);
        // Queued before the notification, so the update is already in the other table when the
        // manager checks whether work has ended.
        enqueue(update);
        notifyWorkMayHaveEnded();
    });
}

void RevisionManager::enqueue(const RevisionManagerUpdate &update) {
    ORVEX_LOG_TRACE(QStringLiteral("`Enqueue update ") + update.description());
    // Keyed by store alone, so updates that were throttled under different keys come together
    // again here.
    addOrCombine(m_queuedUpdates, update.storeIdentifier(), update);
    scheduleProcessing();
}

void RevisionManager::scheduleProcessing() {
    // The update stays in m_queuedUpdates without a timer, and moves on with the next
    // scheduleProcessing() or processQueuedUpdates() after the suspension.
    if (state() == S::suspended)
        return;
    // The timer lives on this component's own processing queue, so that two
    // libraries open in one process never take each other's run, and a
    // suspension or tear-down cancels it with the throttles.
    orvex::scheduleDelayingTimer(m_processingQueue, processDelayTimerName,
                                 std::chrono::duration_cast<platform::Clock::Duration>(processingDelay), std::nullopt,
                                 std::chrono::duration_cast<platform::Clock::Duration>(maximumProcessingDelay),
                                 [this] { runProcessing(); });
}

// Runs the queue without waiting for the quiet time. The call blocks until the operations are
// handed to the operation queue, not until they have finished.
void RevisionManager::processQueuedUpdates() {
    m_processingQueue->sync([this] { runProcessing(); });
}

void RevisionManager::runProcessing() {
    requireProcessingQueue(*m_processingQueue);
    // A run through processQueuedUpdates() can come while the timer is still pending; without this
    // it would fire again for updates already taken.
    orvex::cancelTimer(m_processingQueue, processDelayTimerName, false);
    if (const S current = state(); current == S::suspended || current == S::tearingDown || current == S::tornDown)
        return;
    // Taken after the state check, so that a suspended manager keeps its updates. The exchange
    // leaves an empty table behind, and the loop walks a local one that nothing else changes.
    const UpdateTable updates = std::exchange(m_queuedUpdates, UpdateTable());
    for (const auto &[storeIdentifier, update] : updates)
        for (const auto &operation : operations(update))
            schedule(operation);
}

// The table is copied on the processing queue, so the result is a snapshot that may be outdated
// once the caller has it.
RevisionManager::UpdateTable RevisionManager::queuedUpdates() const {
    return m_processingQueue->sync([this] { return m_queuedUpdates; });
}

RevisionManager::UpdateTable RevisionManager::throttledUpdates() const {
    return m_processingQueue->sync([this] { return m_throttledUpdates; });
}

// MARK: Operations

std::shared_ptr<Store> RevisionManager::store(const QString &withIdentifier, bool loadUponOpening) const {
    const auto storeManager = m_libraryManager.component<StoreManager>();
    if (!storeManager)
        orvex::fatalError(QStringLiteral("The revision manager needs the library's store manager"));
    // An error ends here as a log line and a null pointer, which callers have to check;
    // operations() then skips the update.
    try {
        return storeManager->store(withIdentifier, loadUponOpening);
    } catch (...) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to retrieve `Store` with identifier ") + withIdentifier
                        + QStringLiteral(" due to error: ") + caughtError()->description() + QStringLiteral("."));
        return nullptr;
    }
}

// Makes one operation for each service that the update names and that takes the store's type. They
// are returned in the order of services() and not yet queued; runProcessing() passes them to
// schedule().
QList<std::shared_ptr<RevisionManagerOperation>> RevisionManager::operations(const RevisionManagerUpdate &update) {
    const QString &storeIdentifier = update.storeIdentifier();
    if (isDeleted(storeIdentifier))
        return {};
    // Asked for without loading, since just the type is needed here. The store provider below asks
    // for loading when the operation calls it.
    const std::shared_ptr<Store> found = store(storeIdentifier, false);
    if (!found) {
        ORVEX_LOG_WARNING(QStringLiteral("Store ") + storeIdentifier + QStringLiteral(" has been deleted, skipping update..."));
        return {};
    }
    const StoreType storeType = found->type();

    QList<std::shared_ptr<RevisionManagerOperation>> result;
    for (const std::shared_ptr<LibraryService> &service : services()) {
        const LibraryServiceType serviceType = service->libraryServiceType();
        if (!update.services().contains(serviceType) || !service->storeTypesToProcess().contains(storeType))
            continue;
        auto operation = std::make_shared<RevisionManagerUpdateOperation>(update, service);
        operation->setStoreProvider([this, storeIdentifier] { return store(storeIdentifier, true); });
        // The timestamps are read when the operation asks, not now, so it also sees what
        // operations ahead of it have recorded in the meantime.
        operation->setProcessedTimestampsProvider([this, storeIdentifier, serviceType] {
            return processedTimestamps(storeIdentifier).value_or(ServiceTimestamps()).value(serviceType);
        });
        // The end block belongs to the operation, so a shared pointer inside it would form a cycle
        // and keep the operation alive.
        const std::weak_ptr<RevisionManagerUpdateOperation> weakOperation = operation;
        operation->setEndBlock([this, weakOperation, storeType](const orvex::ErrorPointer &error) {
            const auto ended = weakOperation.lock();
            // A cancelled operation is one the tear-down or the destructor
            // dropped: the component may be gone, and nothing was processed.
            if (!ended || ended->isCancelled())
                return;
            // A failure records no timestamp, so a later report of the same change still counts as
            // unprocessed in distributeUpdate().
            if (error) {
                ORVEX_LOG_ERROR(QStringLiteral("Failed to process update store ") + ended->storeIdentifier()
                                + QStringLiteral(" by service ") + name(ended->service()->libraryServiceType())
                                + QStringLiteral(" due to error: ") + error->description());
                return;
            }
            // One operation can cover changes by several devices, so each timestamp is recorded
            // under its own device identifier, the key of this table.
            const auto timestamps = ended->mostRecentDeviceTimestamps();
            for (auto it = timestamps.cbegin(); it != timestamps.cend(); ++it)
                recordProcessedTimestamp(it.value(), ended->storeIdentifier(), storeType, *ended->service(), it.key());
            forgetScheduled(*ended);
        });
        result.append(operation);
    }
    // Set while none of these operations is in the operation queue yet, because one that has
    // started can no longer be made to wait.
    requireUIDatabaseSuccess(result);
    return result;
}

QList<std::shared_ptr<RevisionManagerOperation>>
RevisionManager::operationsForDeletion(const QString &ofStoreWithIdentifier) {
    const ServiceTimestamps processed = processedTimestamps(ofStoreWithIdentifier).value_or(ServiceTimestamps());
    QList<std::shared_ptr<RevisionManagerOperation>> result;
    for (const std::shared_ptr<LibraryService> &service : services()) {
        // Neither the source nor the store type matters for a deletion: each enabled service
        // without a marker is told. A service that failed has no marker, so it is included again
        // the next time this is called.
        if (!service->isEnabled()
            || processed.value(service->libraryServiceType())
                   .contains(RevisionManagerManifestEntry::deletionMarkerDeviceIdentifier()))
            continue;
        auto operation = std::make_shared<RevisionManagerDeletionOperation>(ofStoreWithIdentifier, service);
        operation->setQualityOfService(platform::QualityOfService::userInitiated);
        const std::weak_ptr<RevisionManagerDeletionOperation> weakOperation = operation;
        operation->setEndBlock([this, weakOperation](const orvex::ErrorPointer &error) {
            const auto ended = weakOperation.lock();
            if (!ended || ended->isCancelled())
                return;
            if (error) {
                ORVEX_LOG_ERROR(QStringLiteral("Failed to process deletion of store with identifier ")
                                + ended->storeIdentifier() + QStringLiteral(" by service ")
                                + name(ended->service()->libraryServiceType()) + QStringLiteral(" due to error: ")
                                + error->description());
                return;
            }
            // Written after success alone. This marker is what the check at the top of the loop
            // finds, and it keeps the service from being told of the same deletion again.
            recordProcessedTimestamp(orvex::Timestamp::distantFuture(), ended->storeIdentifier(), std::nullopt,
                                     *ended->service(), RevisionManagerManifestEntry::deletionMarkerDeviceIdentifier());
            forgetScheduled(*ended);
        });
        result.append(operation);
    }
    requireUIDatabaseSuccess(result);
    return result;
}

void RevisionManager::schedule(const std::shared_ptr<RevisionManagerOperation> &operation) {
    requireProcessingQueue(*m_processingQueue);
    ORVEX_LOG_TRACE(QStringLiteral("`Schedule operation ") + operation->description());
    // A service handles its operations one at a time, in order, unless it
    // takes several stores at once: then an operation waits for the one that
    // many places before it among those not finished, and always for the
    // last one of its own store.
    const LibraryServiceType serviceType = operation->service()->libraryServiceType();
    QList<std::shared_ptr<RevisionManagerOperation>> &scheduled = m_scheduledOperations[serviceType];
    // The end blocks of failed and cancelled operations return before forgetScheduled(), so those
    // are swept out here. Left in the list, they would take up places in the count below.
    scheduled.removeIf([](const auto &earlier) { return earlier->isFinished(); });
    // The lower bound of 1 also protects the index below: a width of 0 would point one past the
    // end of the list.
    const qsizetype width = std::max(1, operation->service()->maximumConcurrentStoreUpdates());
    // With a width of 2 and A, B and C unfinished, the new operation waits for B, at index 3 - 2 =
    // 1, and may run beside C. With a width of 1 it waits for C.
    if (scheduled.size() >= width)
        operation->addDependency(scheduled.at(scheduled.size() - width));
    // Searches from the newest and stops at the first match, as that one was itself made to wait
    // for the store's operation before it. In the example above, a match on A adds a second
    // dependency, while a match on B adds none because it is already there.
    for (auto earlier = scheduled.crbegin(); earlier != scheduled.crend(); ++earlier)
        if ((*earlier)->storeIdentifier() == operation->storeIdentifier()) {
            if (scheduled.size() < width || *earlier != scheduled.at(scheduled.size() - width))
                operation->addDependency(*earlier);
            break;
        }
    scheduled.append(operation);
    // Runs once the operation counts as finished, after its end block.
    operation->setCompletionBlock(workEndNotifier());
    // Comes last, since a queued operation may start at once and needs its dependencies and
    // completion block by then.
    m_operationQueue->addOperation(operation);
}

// End blocks call this, so it moves to the processing queue, where m_scheduledOperations is used.
// Operations are matched by address, because one service can have several for the same store.
void RevisionManager::forgetScheduled(const RevisionManagerOperation &operation) {
    m_processingQueue->sync([&] {
        const auto found = m_scheduledOperations.find(operation.service()->libraryServiceType());
        if (found == m_scheduledOperations.end())
            return;
        found->removeIf([&operation](const auto &scheduled) { return scheduled.get() == &operation; });
        if (found->isEmpty())
            m_scheduledOperations.erase(found);
    });
}

// Marks the store as deleted, drops its waiting updates and then tells the services. Update
// operations already scheduled are left alone; schedule() makes a service's deletion wait for the
// last unfinished one of the same store.
void RevisionManager::scheduleDeletion(const QString &ofStoreWithIdentifier) {
    requireProcessingQueue(*m_processingQueue);
    const S current = state();
    if (current == S::tearingDown || current == S::tornDown)
        return;
    m_bookkeepingQueue->sync([&] { m_deletedStoreIdentifiers.insert(ofStoreWithIdentifier); });
    m_queuedUpdates.erase(ofStoreWithIdentifier);
    // A store can have several throttled updates, found by prefix; this relies on throttlingKey()
    // starting with the store identifier and a hyphen. Timer, interval and update are removed
    // together, since a timer left behind would find no entry and log a warning.
    const QString keyPrefix = ofStoreWithIdentifier + QLatin1Char('-');
    for (auto it = m_throttledUpdates.begin(); it != m_throttledUpdates.end();) {
        if (it->first.startsWith(keyPrefix)) {
            orvex::cancelTimer(m_processingQueue, it->first, false);
            m_throttlingIntervals.remove(it->first);
            it = m_throttledUpdates.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto &operation : operationsForDeletion(ofStoreWithIdentifier))
        schedule(operation);
    // Needed even when no operation was scheduled, because dropping the waiting updates may have
    // removed the last pending work.
    notifyWorkMayHaveEnded();
}

// Reaches the service's operations that the operation queue still holds; updates waiting in the
// queued and throttled tables are not touched. The cast passes over operations of other types.
void RevisionManager::interruptProcessing(LibraryServiceType forServiceType) {
    m_processingQueue->sync([&] {
        for (const auto &queued : m_operationQueue->operations())
            if (const auto operation = std::dynamic_pointer_cast<RevisionManagerOperation>(queued);
                operation && operation->service()->libraryServiceType() == forServiceType)
                operation->interrupt();
    });
}

} // namespace ondrix
