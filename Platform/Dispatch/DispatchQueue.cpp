/*
 * Provides what the queue classes share: access to the serial, main and global queues, grouped and
 * delayed submission, a clock, attached values, and the record of which queues a thread is inside.
 * Grouped and delayed submissions both end in the plain async() of the concrete queue, the delayed
 * ones after a call from the clock. Draining goes through one private virtual, whose base version
 * stops the process. The clock and the attached values share one mutex per queue, while the record
 * of entered queues is per thread and needs no lock.
 */
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Core/Error.h"
#include "Platform/Dispatch/DispatchFatal.h"
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/GlobalDispatchQueue.h"
#include "Platform/Dispatch/MainDispatchQueue.h"
#include "Platform/Dispatch/SerialDispatchQueue.h"
#include <array>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

// The queues whose blocks the thread is running, innermost last. A thread is
// inside several at once when a block dispatches synchronously elsewhere.
thread_local std::vector<const DispatchQueue *> currentQueues;

// Libraries linked into the program are loaded by the main thread before main().
const std::thread::id mainThreadIdentifier = std::this_thread::get_id();

} // namespace

struct DispatchQueue::Shared {
    mutable std::mutex mutex;
    std::shared_ptr<Clock> clock;
    std::map<const void *, std::shared_ptr<void>> specifics;
};

DispatchQueue::DispatchQueue(QString label, QualityOfService qualityOfService, std::shared_ptr<Clock> clock)
    : m_label(std::move(label)), m_qualityOfService(qualityOfService), d(std::make_unique<Shared>()) {
    d->clock = std::move(clock);
}

DispatchQueue::~DispatchQueue() = default;

DispatchQueuePtr DispatchQueue::create(const QString &label, QualityOfService qualityOfService,
                                       std::shared_ptr<Clock> clock) {
    return std::make_shared<SerialDispatchQueue>(label, qualityOfService, std::move(clock));
}

DispatchQueuePtr DispatchQueue::main() {
    // The pointer is never freed, so the main queue outlives static destruction.
    static auto *const queue = new DispatchQueuePtr(std::make_shared<MainDispatchQueue>());
    return *queue;
}

DispatchQueuePtr DispatchQueue::global(QualityOfService qualityOfService) {
    // Made once and never destroyed: blocks may still run on them while the
    // process exits.
    static auto *const queues = [] {
        // Slots are indexed by urgency rank, so the five ranks must be distinct and lie in 0 to 4;
        // a further quality of service needs a larger array and an entry in the list below.
        auto *made = new std::array<DispatchQueuePtr, 5>();
        for (const auto qos : {QualityOfService::background, QualityOfService::utility, QualityOfService::default_,
                               QualityOfService::userInitiated, QualityOfService::userInteractive})
            (*made)[static_cast<std::size_t>(urgencyRank(qos))] = std::make_shared<GlobalDispatchQueue>(qos);
        return made;
    }();
    return (*queues)[static_cast<std::size_t>(urgencyRank(qualityOfService))];
}

DispatchQueuePtr DispatchQueue::current() {
    if (currentQueues.empty())
        return nullptr;
    // shared_from_this() requires that a shared_ptr already owns the queue; for a queue held any
    // other way it would throw.
    return std::const_pointer_cast<DispatchQueue>(currentQueues.back()->shared_from_this());
}

bool DispatchQueue::isMainThread() { return std::this_thread::get_id() == mainThreadIdentifier; }

std::shared_ptr<Clock> DispatchQueue::clock() const {
    {
        std::lock_guard lock(d->mutex);
        if (d->clock)
            return d->clock;
    }
    return Clock::shared();
}

void DispatchQueue::setClock(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(d->mutex);
    d->clock = std::move(clock);
}

void DispatchQueue::async(const DispatchGroup &group, Block block) {
    // Entering before submission means that a wait() or notify() following this call already
    // counts the block.
    group.enter();
    async([group, block = std::move(block)] {
        // Leaving from a destructor covers a block that throws as well. The lambda's own copy of
        // the group keeps the shared count alive until then.
        struct Leave {
            const DispatchGroup &group;
            ~Leave() { group.leave(); }
        } leave{group};
        block();
    });
}

void DispatchQueue::asyncAfter(Clock::Duration delay, Block block) {
    const auto queueClock = clock();
    asyncAfter(queueClock->now() + delay, std::move(block));
}

void DispatchQueue::asyncAfter(Clock::TimePoint deadline, Block block) {
    // The queue stays alive until the block has been handed to it: whoever
    // asked for a delayed block expects it to run even if they let go of the
    // queue meanwhile.
    clock()->callAt(deadline, [queue = shared_from_this(), block = std::move(block)]() mutable {
        queue->async(std::move(block));
    });
}

bool DispatchQueue::isCurrent() const { return threadIsInside(this); }

// A predicate that is never true and the largest timeout leave idleness as the only intended
// reason to stop.
void DispatchQueue::runUntilIdle() { runUntilImpl([] { return false; }, std::chrono::milliseconds::max(), true); }

bool DispatchQueue::runUntil(const std::function<bool()> &predicate, std::chrono::milliseconds timeout) {
    runUntilImpl(predicate, timeout, false);
    return predicate();
}

bool DispatchQueue::drainMainQueueUntil(const std::function<bool()> &predicate) {
    const DispatchQueuePtr mainQueue = main();
    if (!mainQueue->canBeDrainedHere())
        return false;
    // The second limits a single turn only: while the predicate is still false, the loop starts
    // another.
    while (!mainQueue->runUntil(predicate, std::chrono::seconds(1))) {
    }
    return true;
}

void DispatchQueue::runUntilImpl(const std::function<bool()> &, std::chrono::milliseconds, bool) {
    dispatchFatal(QStringLiteral("runUntilIdle() and runUntil() drain only the main queue, not \"%1\"").arg(m_label));
}

std::shared_ptr<void> DispatchQueue::specific(const void *key) const {
    std::lock_guard lock(d->mutex);
    const auto found = d->specifics.find(key);
    return found == d->specifics.end() ? nullptr : found->second;
}

void DispatchQueue::setSpecific(const void *key, std::shared_ptr<void> value) {
    std::shared_ptr<void> previous;   // released outside the lock
    std::lock_guard lock(d->mutex);
    auto &slot = d->specifics[key];
    previous = std::exchange(slot, std::move(value));
}

std::shared_ptr<void> DispatchQueue::specific(const void *key, const std::function<std::shared_ptr<void>()> &make) {
    std::lock_guard lock(d->mutex);
    // `make` runs under the mutex, so it must not use this queue's clock or attached values, or it
    // would deadlock. A stored null counts as missing, so `make` is called again next time.
    auto &slot = d->specifics[key];
    if (!slot)
        slot = make();
    return slot;
}

// Scopes must end in reverse order on the thread that opened them, because the destructor removes
// the last entry whichever queue it names.
DispatchQueue::CurrentQueueScope::CurrentQueueScope(const DispatchQueue *queue) { currentQueues.push_back(queue); }

DispatchQueue::CurrentQueueScope::~CurrentQueueScope() { currentQueues.pop_back(); }

bool DispatchQueue::threadIsInside(const DispatchQueue *queue) {
    // With scopes for queue A and then queue B open, the list is [A, B]: current() gives B, yet
    // this is true for both.
    return std::find(currentQueues.begin(), currentQueues.end(), queue) != currentQueues.end();
}

void DispatchQueue::runSubmitted(const Block &block) const {
    // Handlers are tried in order, so the specific ones stay ahead of the catch-all. Each ends in
    // an abort, so no exception gets past this method.
    try {
        block();
    } catch (const Error &error) {
        dispatchFatal(QStringLiteral("A block on queue \"%1\" threw an error nobody can catch: %2")
                          .arg(m_label, error.description()));
    } catch (const std::exception &exception) {
        dispatchFatal(QStringLiteral("A block on queue \"%1\" threw an exception nobody can catch: %2")
                          .arg(m_label, QString::fromUtf8(exception.what())));
    } catch (...) {
        dispatchFatal(QStringLiteral("A block on queue \"%1\" threw an exception nobody can catch").arg(m_label));
    }
}

} // namespace platform
