/*
 * Hands ready operations to dispatch queues, up to a limit. Whatever could let one start (an
 * addition, a finish, a cancel, a new limit, a resume) ends in startReadyOperations(), which picks
 * under the queue's lock and dispatches after releasing it. An operation stays in `operations`
 * from its addition until operationDidFinish(), and is also in `started` once it is picked. The
 * first addition makes the queue hold a reference to itself, and the finish that empties the list
 * takes it out.
 */
#include "Platform/Operations/OperationQueue.h"
#include "Platform/Dispatch/DispatchFatal.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Operations/BlockOperation.h"
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace platform {

struct OperationQueue::State {
    mutable std::mutex mutex;
    mutable std::condition_variable becameEmpty;
    mutable int mainThreadWaiters = 0;   // main threads draining their queue until this one is empty
    std::vector<OperationPtr> operations;   // not finished, in the order added
    std::set<const Operation *> started;    // handed to a thread, not finished
    int maxConcurrentOperationCount = defaultMaxConcurrentOperationCount;
    bool isSuspended = false;
    bool runsOnMainQueue = false;
    QString name;
    QualityOfService qualityOfService = QualityOfService::default_;
    // Held while operations wait or run, so that work handed to a queue is
    // not dropped when its owner lets go of the queue first.
    std::shared_ptr<OperationQueue> selfWhileBusy;

    // Call with the mutex held. hardware_concurrency() may report 0, so the automatic limit is at
    // least 2: 0 or 1 gives 2, 8 gives 8. A count of 0 is kept as it is and starts nothing.
    [[nodiscard]] std::size_t limit() const {
        if (runsOnMainQueue)
            return 1;
        if (maxConcurrentOperationCount < 0)
            return std::max(2u, std::thread::hardware_concurrency());
        return static_cast<std::size_t>(maxConcurrentOperationCount);
    }
};

OperationQueue::OperationQueue(bool runsOnMainQueue) : d(std::make_unique<State>()) {
    d->runsOnMainQueue = runsOnMainQueue;
    if (runsOnMainQueue) {
        d->maxConcurrentOperationCount = 1;
        d->name = QStringLiteral("main");
    }
}

OperationQueue::~OperationQueue() = default;

std::shared_ptr<OperationQueue> OperationQueue::create() {
    // make_shared cannot reach the private constructor. The queue has to live in a shared_ptr, as
    // addOperation() calls shared_from_this().
    return std::shared_ptr<OperationQueue>(new OperationQueue(false));
}

std::shared_ptr<OperationQueue> OperationQueue::main() {
    static auto *const queue = new std::shared_ptr<OperationQueue>(new OperationQueue(true));
    return *queue;
}

void OperationQueue::addOperation(const OperationPtr &operation) {
    if (!operation)
        return;
    // Attached before it is listed, so that a cancel() right after the listing finds its way back
    // to this queue.
    if (!operation->attachToQueue(shared_from_this()))
        dispatchFatal(QStringLiteral("operation \"%1\" is already in a queue or has already started")
                          .arg(operation->name()));
    {
        std::lock_guard lock(d->mutex);
        d->operations.push_back(operation);
        if (!d->selfWhileBusy)
            d->selfWhileBusy = shared_from_this();
    }
    startReadyOperations();
}

void OperationQueue::addOperation(std::function<void()> block) {
    addOperation(std::make_shared<BlockOperation>(std::move(block)));
}

void OperationQueue::addOperations(const std::vector<OperationPtr> &operations, bool waitUntilFinished) {
    // All are added before the first wait, so they can run side by side and one may depend on
    // another further down the list.
    for (const auto &operation : operations)
        addOperation(operation);
    if (waitUntilFinished) {
        for (const auto &operation : operations)
            operation->waitUntilFinished();
    }
}

std::vector<OperationPtr> OperationQueue::operations() const {
    std::lock_guard lock(d->mutex);
    return d->operations;
}

int OperationQueue::operationCount() const {
    std::lock_guard lock(d->mutex);
    return static_cast<int>(d->operations.size());
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(d->mutex);
    return d->maxConcurrentOperationCount;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    {
        std::lock_guard lock(d->mutex);
        if (d->runsOnMainQueue)
            return;   // the main thread runs one thing at a time
        // Any negative count becomes -1. Lowering the limit stops nothing: with 4 started and a
        // new limit of 2, the next start comes once only 1 is left.
        d->maxConcurrentOperationCount = count < 0 ? defaultMaxConcurrentOperationCount : count;
    }
    startReadyOperations();
}

bool OperationQueue::isSuspended() const {
    std::lock_guard lock(d->mutex);
    return d->isSuspended;
}

void OperationQueue::setIsSuspended(bool isSuspended) {
    {
        std::lock_guard lock(d->mutex);
        d->isSuspended = isSuspended;
    }
    startReadyOperations();
}

void OperationQueue::cancelAllOperations() {
    // Goes over a copy taken under the lock, because cancel() can come back through
    // operationStateDidChange(), which locks the same mutex. A cancelled operation still needs a
    // slot and a pass through start() before it leaves the list.
    for (const auto &operation : operations())
        operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished() const {
    // As `Operation::waitUntilFinished`: the main thread keeps its queue
    // running, and the last operation to finish wakes it.
    const bool onMainThread = DispatchQueue::isMainThread();
    // Raised before the list is first tested, so the last finish either sees this waiter or has
    // already emptied the list.
    if (onMainThread) {
        std::lock_guard lock(d->mutex);
        ++d->mainThreadWaiters;
    }
    const bool drained = DispatchQueue::drainMainQueueUntil([this] {
        std::lock_guard lock(d->mutex);
        return d->operations.empty();
    });
    std::unique_lock lock(d->mutex);
    if (onMainThread)
        --d->mainThreadWaiters;
    if (drained)
        return;
    d->becameEmpty.wait(lock, [this] { return d->operations.empty(); });
}

QString OperationQueue::name() const {
    std::lock_guard lock(d->mutex);
    return d->name;
}

void OperationQueue::setName(const QString &name) {
    std::lock_guard lock(d->mutex);
    d->name = name;
}

QualityOfService OperationQueue::qualityOfService() const {
    std::lock_guard lock(d->mutex);
    return d->qualityOfService;
}

void OperationQueue::setQualityOfService(QualityOfService qualityOfService) {
    std::lock_guard lock(d->mutex);
    d->qualityOfService = qualityOfService;
}

void OperationQueue::operationStateDidChange() { startReadyOperations(); }

void OperationQueue::operationDidFinish(const OperationPtr &operation) {
    std::shared_ptr<OperationQueue> releasedSelf;   // may be the last reference: let go at the very end
    bool wakeMainQueue = false;
    {
        std::lock_guard lock(d->mutex);
        d->started.erase(operation.get());
        const auto found = std::find(d->operations.begin(), d->operations.end(), operation);
        if (found != d->operations.end())
            d->operations.erase(found);
        if (d->operations.empty()) {
            releasedSelf = std::move(d->selfWhileBusy);
            d->becameEmpty.notify_all();
            wakeMainQueue = d->mainThreadWaiters > 0;
        }
    }
    if (wakeMainQueue)
        DispatchQueue::main()->async([] {});
    // The freed slot can go to any ready operation. The finished one is already in its final
    // phase, so its dependents in this queue can be picked here too.
    startReadyOperations();
}

void OperationQueue::startReadyOperations() {
    std::vector<OperationPtr> toStart;
    QualityOfService queueQualityOfService;
    bool runsOnMainQueue;
    {
        // Lock order: the queue, then (one at a time) its operations.
        std::lock_guard lock(d->mutex);
        if (d->isSuspended)
            return;
        const std::size_t limit = d->limit();
        // Counts operations handed over, not those running: one that ends in a later callback
        // holds its slot until its finish().
        if (d->started.size() < limit) {
            // The waiting operations by priority, the order added among equals.
            std::vector<OperationPtr> waiting;
            for (const auto &operation : d->operations) {
                if (d->started.count(operation.get()) || operation->isFinished() || !operation->isReady())
                    continue;
                waiting.push_back(operation);
            }
            // With priorities normal, high, normal and two free slots, the high one and the first
            // normal one start. Each comparison reads the priority afresh, so it must not change
            // during the sort.
            std::stable_sort(waiting.begin(), waiting.end(), [](const OperationPtr &a, const OperationPtr &b) {
                return a->queuePriority() > b->queuePriority();
            });
            for (const auto &operation : waiting) {
                if (d->started.size() >= limit)
                    break;
                // Marked under the lock, so that a pass on another thread cannot hand the same
                // operation over twice.
                d->started.insert(operation.get());
                toStart.push_back(operation);
            }
        }
        queueQualityOfService = d->qualityOfService;
        runsOnMainQueue = d->runsOnMainQueue;
    }
    // Suspending the queue no longer holds these back, while a cancel that comes before start()
    // checks for it still skips the work.
    for (const auto &operation : toStart) {
        QualityOfService qualityOfService = operation->qualityOfService();
        if (qualityOfService == QualityOfService::default_)
            qualityOfService = queueQualityOfService;
        const auto target = runsOnMainQueue ? DispatchQueue::main() : DispatchQueue::global(qualityOfService);
        target->async([operation] { operation->start(); });
    }
}

} // namespace platform
