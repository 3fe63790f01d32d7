/*
 * Carries one unit of work from pending through executing to finished, with its state guarded by
 * the operation's own mutex. start() claims the operation, runs main() unless it was cancelled,
 * and ends in finish(), which runs the completion block, tells the queue, then the dependents, and
 * wakes waiters last. A cancel, a removed dependency or a finished one makes the queue look again
 * for ready work. Queues and blocks are called with the mutex released, because a queue locks
 * itself first and its operations second.
 */
#include "Platform/Operations/Operation.h"
#include "Platform/Operations/OperationQueue.h"
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include "Platform/Dispatch/DispatchQueue.h"

namespace platform {

struct Operation::State {
    enum class Phase { pending, executing, finished };

    mutable std::mutex mutex;
    mutable std::condition_variable settled;
    Phase phase = Phase::pending;
    bool isCancelled = false;
    bool isSettled = false;   // finished and completion block done
    // A count, as a block run while the main thread drains its queue may itself wait for the same
    // operation.
    int mainThreadWaiters = 0;   // main threads draining their queue in waitUntilFinished
    std::vector<OperationPtr> dependencies;
    // Weak, while `dependencies` is strong, so that two linked operations do not keep each other
    // alive.
    std::vector<std::weak_ptr<Operation>> dependents;
    std::function<void()> completionBlock;
    QString name;
    QualityOfService qualityOfService = QualityOfService::default_;
    QueuePriority queuePriority = QueuePriority::normal;
    std::weak_ptr<OperationQueue> queue;
    // Never reset: an expired `queue` alone could not tell an operation whose queue is gone from
    // one that never had any.
    bool hasQueue = false;
};

Operation::Operation() : d(std::make_unique<State>()) {}

Operation::~Operation() = default;

void Operation::start() {
    if (!beginExecuting())
        return;
    // Checked once: a later cancel() reaches only work that asks isCancelled() itself. Either way
    // finish() follows, so what depends on a cancelled operation is released too.
    if (!isCancelled())
        main();
    finish();
}

void Operation::main() {}

void Operation::cancel() {
    {
        std::lock_guard lock(d->mutex);
        if (d->isCancelled || d->phase == State::Phase::finished)
            return;
        d->isCancelled = true;
    }
    notifyQueue();   // a cancelled operation is ready
}

bool Operation::isCancelled() const {
    std::lock_guard lock(d->mutex);
    return d->isCancelled;
}

bool Operation::isExecuting() const {
    std::lock_guard lock(d->mutex);
    return d->phase == State::Phase::executing;
}

bool Operation::isFinished() const {
    std::lock_guard lock(d->mutex);
    return d->phase == State::Phase::finished;
}

bool Operation::isReady() const {
    std::vector<OperationPtr> dependencies;
    {
        std::lock_guard lock(d->mutex);
        if (d->isCancelled)
            return true;
        dependencies = d->dependencies;
    }
    // Each dependency is asked on its own, never under this operation's lock.
    return std::all_of(dependencies.begin(), dependencies.end(),
                       [](const OperationPtr &dependency) { return dependency->isFinished(); });
}

// Both sides are recorded, one lock at a time, so two operations linked to each other from two
// threads cannot deadlock. Cycles are not looked for: if A waits for B and B for A, neither
// becomes ready until one is cancelled.
void Operation::addDependency(const OperationPtr &operation) {
    if (!operation || operation.get() == this)
        return;
    {
        std::lock_guard lock(d->mutex);
        if (std::find(d->dependencies.begin(), d->dependencies.end(), operation) != d->dependencies.end())
            return;
        d->dependencies.push_back(operation);
    }
    std::lock_guard lock(operation->d->mutex);
    operation->d->dependents.push_back(weak_from_this());
}

void Operation::removeDependency(const OperationPtr &operation) {
    {
        std::lock_guard lock(d->mutex);
        const auto found = std::find(d->dependencies.begin(), d->dependencies.end(), operation);
        if (found == d->dependencies.end())
            return;
        // The other operation keeps its weak entry for this one; when it finishes, that merely
        // makes this one's queue check once more.
        d->dependencies.erase(found);
    }
    notifyQueue();
}

std::vector<OperationPtr> Operation::dependencies() const {
    std::lock_guard lock(d->mutex);
    return d->dependencies;
}

std::function<void()> Operation::completionBlock() const {
    std::lock_guard lock(d->mutex);
    return d->completionBlock;
}

void Operation::setCompletionBlock(std::function<void()> completionBlock) {
    std::function<void()> previous;   // released outside the lock
    std::lock_guard lock(d->mutex);
    previous = std::exchange(d->completionBlock, std::move(completionBlock));
}

QString Operation::name() const {
    std::lock_guard lock(d->mutex);
    return d->name;
}

void Operation::setName(const QString &name) {
    std::lock_guard lock(d->mutex);
    d->name = name;
}

Operation::QueuePriority Operation::queuePriority() const {
    std::lock_guard lock(d->mutex);
    return d->queuePriority;
}

void Operation::setQueuePriority(QueuePriority queuePriority) {
    std::lock_guard lock(d->mutex);
    d->queuePriority = queuePriority;
}

QualityOfService Operation::qualityOfService() const {
    std::lock_guard lock(d->mutex);
    return d->qualityOfService;
}

void Operation::setQualityOfService(QualityOfService qualityOfService) {
    std::lock_guard lock(d->mutex);
    d->qualityOfService = qualityOfService;
}

void Operation::waitUntilFinished() const {
    // Work an operation runs may itself wait for the main queue (a context
    // reading its parent's unsaved changes): a main thread waiting here
    // keeps that queue running, or both would wait for each other for good.
    // The main queue checks between its blocks; the finishing operation
    // posts one (empty) so that the waiter sees the end at once.
    const bool onMainThread = DispatchQueue::isMainThread();
    // Raised before the condition is first tested, so finish() either sees this waiter and posts a
    // block or has already set isSettled.
    if (onMainThread) {
        std::lock_guard lock(d->mutex);
        ++d->mainThreadWaiters;
    }
    const bool drained = DispatchQueue::drainMainQueueUntil([this] {
        std::lock_guard lock(d->mutex);
        return d->isSettled;
    });
    std::unique_lock lock(d->mutex);
    if (onMainThread)
        --d->mainThreadWaiters;
    if (drained)
        return;
    // Waits for isSettled rather than for the finished phase, so the completion block has returned
    // by the time the waiter goes on.
    d->settled.wait(lock, [this] { return d->isSettled; });
}

bool Operation::beginExecuting() {
    std::lock_guard lock(d->mutex);
    if (d->phase != State::Phase::pending)
        return false;
    d->phase = State::Phase::executing;
    return true;
}

void Operation::finish() {
    const auto keepAlive = weak_from_this().lock();   // finishing may release the last owner's reference
    std::function<void()> completion;
    std::vector<std::weak_ptr<Operation>> dependents;
    std::shared_ptr<OperationQueue> queue;
    {
        std::lock_guard lock(d->mutex);
        // Test and change share one lock, so just one of several callers gets past here. From then
        // on isFinished() is true and dependents may start, even while the completion block still
        // runs.
        if (d->phase == State::Phase::finished)
            return;
        d->phase = State::Phase::finished;
        // Taken out so that a block holding the operation does not keep it
        // alive forever.
        completion = std::move(d->completionBlock);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        d->completionBlock = nullptr;
        dependents = d->dependents;
        queue = d->queue.lock();
    }
    if (completion)
        completion();
    // What the block captured goes before the queue moves on and the waiters return.
    completion = nullptr;
    if (queue && keepAlive)
        queue->operationDidFinish(keepAlive);
    // Dependents may sit in other queues, which the call above does not reach. One in the same
    // queue may already have been picked by it; the second pass then skips it.
    for (const auto &weakDependent : dependents) {
        if (const auto dependent = weakDependent.lock())
            dependent->dependencyDidChange();
    }
    // Waiters return last, when the queue no longer counts the operation.
    bool wakeMainQueue = false;
    {
        std::lock_guard lock(d->mutex);
        d->isSettled = true;
        d->settled.notify_all();
        wakeMainQueue = d->mainThreadWaiters > 0;
    }
    if (wakeMainQueue)
        DispatchQueue::main()->async([] {});
}

bool Operation::attachToQueue(const std::shared_ptr<OperationQueue> &queue) {
    std::lock_guard lock(d->mutex);
    if (d->hasQueue || d->phase != State::Phase::pending)
        return false;
    d->hasQueue = true;
    d->queue = queue;
    return true;
}

void Operation::dependencyDidChange() { notifyQueue(); }

void Operation::notifyQueue() const {
    std::shared_ptr<OperationQueue> queue;
    {
        std::lock_guard lock(d->mutex);
        queue = d->queue.lock();
    }
    if (queue)
        queue->operationStateDidChange();
}

} // namespace platform
