/*
 * Keeps a queue's named timers in a table under one mutex and runs their handlers on that queue.
 * Scheduling finds or makes an entry, swaps in the handler and arms it; the clock's call then
 * leads through fire to run, while a time already reached skips the clock. Each arming takes a new
 * generation, and a firing that carries an older one does nothing. Handlers run with the mutex
 * released, so they may schedule or cancel timers themselves.
 */
#include "OrvexFoundation/Concurrency/QueueTimers.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include <QHash>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace orvex {

namespace {

const char timersKey = 0;   // its address names the timers among a queue's values

// The timer handlers the thread is running, so that a handler cancelling its
// own timer synchronously does not wait for itself.
thread_local std::vector<std::pair<const QueueTimers *, QString>> runningHandlers;

// This lower limit also keeps run from dividing by a zero interval.
constexpr platform::Clock::Duration shortestRepeatInterval = std::chrono::milliseconds(1);

} // namespace

// The kind decides which fields matter: firstSince serves delaying timers, lastRunStart throttling
// ones, and interval the throttling and repeating ones.
struct QueueTimers::Timer {
    enum class Kind { delaying, throttling, repeating };

    Kind kind = Kind::delaying;
    Handler handler;
    std::shared_ptr<Clock> clock;                    // the clock its call was made on
    std::optional<Clock::CallIdentifier> call;       // the clock's call that fires it
    std::uint64_t generation = 0;                    // bumped at each arming; stale firings are ignored
    bool isPending = false;                          // a run is armed or on its way to the queue
    Clock::TimePoint fireAt{};
    Clock::TimePoint firstSince{};                   // delaying: `since` of the first pending scheduling
    Clock::Duration interval{};
    std::optional<Clock::TimePoint> lastRunStart;    // throttling: when the handler last started
};

struct QueueTimers::State {
    // Weak, because the queue holds these timers among its values; a strong pointer back would
    // keep both alive for good.
    std::weak_ptr<platform::DispatchQueue> queue;
    mutable std::mutex mutex;
    std::condition_variable handlerReturned;
    QHash<QString, Timer> timers;
    // Handlers now running, by name. It is a count because runs of one name can overlap on a queue
    // that is not serial. A name that reaches zero is removed, and cancelTimer waits for that.
    QHash<QString, int> runningCounts;
    // Shared by all names, so an entry erased and made again under its old name cannot match a
    // firing meant for the earlier one. Starting at 1 keeps a new entry's 0 from matching any
    // firing.
    std::uint64_t nextGeneration = 1;
};

// The queue must not be null.
std::shared_ptr<QueueTimers> QueueTimers::of(const std::shared_ptr<platform::DispatchQueue> &queue) {
    return std::static_pointer_cast<QueueTimers>(queue->specific(&timersKey, [&queue]() -> std::shared_ptr<void> {
        // The private constructor is out of reach for make_shared. The object must be owned by a
        // shared_ptr all the same, since arming uses weak_from_this.
        return std::shared_ptr<QueueTimers>(new QueueTimers(queue));
    }));
}

QueueTimers::QueueTimers(const std::shared_ptr<platform::DispatchQueue> &queue) : d(std::make_unique<State>()) {
    d->queue = queue;
}

QueueTimers::~QueueTimers() {
    // No lock is needed: the last owner is gone, and firings still on their way hold only weak
    // pointers.
    for (auto &timer : d->timers)
        disarmLocked(timer);
}

// Finds or makes the entry; the caller holds the mutex. The returned reference is good only until
// the table next gains or loses an entry. The kind is an int because the header only declares
// Timer and cannot name its enum.
QueueTimers::Timer &QueueTimers::timerLocked(const QString &name, int kind) {
    auto found = d->timers.find(name);
    if (found != d->timers.end() && static_cast<int>(found->kind) != kind) {
        disarmLocked(*found);   // a timer of another kind under this name gives way
        d->timers.erase(found);
        found = d->timers.end();
    }
    if (found == d->timers.end()) {
        found = d->timers.insert(name, Timer());
        found->kind = static_cast<Timer::Kind>(kind);
    }
    return *found;
}

void QueueTimers::armLocked(const QString &name, Timer &timer, Clock::TimePoint fireAt) {
    // Must come before the clock is replaced below, since the call's identifier belongs to the old
    // clock. If the queue is gone, the timer simply stays disarmed.
    disarmLocked(timer);
    const auto queue = d->queue.lock();
    if (!queue)
        return;
    timer.clock = queue->clock();
    timer.generation = d->nextGeneration++;
    timer.fireAt = fireAt;
    timer.isPending = true;
    if (fireAt <= timer.clock->now()) {
        // Due already (a throttle's first run, a zero delay): straight to the
        // queue, so it is there before the scheduling call returns.
        queue->async([weakSelf = weak_from_this(), name, generation = timer.generation] {
            if (const auto self = weakSelf.lock())
                self->run(name, generation);
        });
        // No clock call is stored on this path, so a later disarm cannot withdraw the queued
        // block; run turns it away by generation or isPending.
        return;
    }
    // If the call fires on another thread right away, fire waits for the mutex held here, so it
    // clears the identifier only after it has been stored.
    timer.call = timer.clock->callAt(
        fireAt, [weakSelf = weak_from_this(), name, generation = timer.generation] {
            if (const auto self = weakSelf.lock())
                self->fire(name, generation);
        });
}

// Leaves the generation alone: clearing isPending is enough to stop a block already on the queue,
// and the next arming takes a new number.
void QueueTimers::disarmLocked(Timer &timer) {
    if (timer.call && timer.clock)
        timer.clock->cancelCall(*timer.call);
    timer.call.reset();
    timer.isPending = false;
}

void QueueTimers::fire(const QString &name, std::uint64_t generation) {
    std::shared_ptr<platform::DispatchQueue> queue;
    {
        std::lock_guard lock(d->mutex);
        const auto found = d->timers.find(name);
        if (found == d->timers.end() || found->generation != generation)
            return;
        // The call is used up, but isPending stays true until run, so a scheduling in between
        // still counts as joining a pending run.
        found->call.reset();
        queue = d->queue.lock();
    }
    // The run checks the generation again on the queue: a scheduling or a
    // cancellation that comes in between wins.
    if (queue)
        queue->async([weakSelf = weak_from_this(), name, generation] {
            if (const auto self = weakSelf.lock())
                self->run(name, generation);
        });
}

void QueueTimers::run(const QString &name, std::uint64_t generation) {
    Handler handler;
    {
        std::lock_guard lock(d->mutex);
        const auto found = d->timers.find(name);
        if (found == d->timers.end() || found->generation != generation || !found->isPending)
            return;
        Timer &timer = *found;
        // A copy, because the entry may be erased or given another handler while this one runs.
        handler = timer.handler;
        const auto now = timer.clock->now();
        switch (timer.kind) {
        case Timer::Kind::delaying:
            // From here on timer and found are invalid, so nothing after the switch may use them.
            // Erasing before the handler runs lets it schedule the same name afresh.
            d->timers.erase(found);
            break;
        case Timer::Kind::throttling:
            // Cleared before the handler starts: a scheduling from now on
            // needs a run of its own.
            timer.isPending = false;
            timer.lastRunStart = now;
            break;
        case Timer::Kind::repeating: {
            // Example with interval 10 and fireAt 100: a run at 134 first gets 110, then adds (134
            // - 110) / 10 + 1 = 3 intervals, giving 140. Runs thus keep their original rhythm, and
            // a run at exactly 110 moves on to 120.
            auto next = timer.fireAt + timer.interval;
            if (next <= now)   // missed runs fold into this one
                next += ((now - next) / timer.interval + 1) * timer.interval;
            // Armed before the handler starts, so a handler that cancels its own timer also drops
            // this next run.
            armLocked(name, timer, next);
            break;
        }
        }
        // Counted under the same lock as the check above, so a synchronous cancel either stops
        // this run or sees it and waits.
        ++d->runningCounts[name];
    }
    runningHandlers.emplace_back(this, name);
    // The destructor does the bookkeeping even when the handler throws; otherwise a synchronous
    // cancel would wait forever.
    struct Finish {
        QueueTimers *timers;
        const QString &name;
        ~Finish() {
            runningHandlers.pop_back();
            std::lock_guard lock(timers->d->mutex);
            if (--timers->d->runningCounts[name] == 0)
                timers->d->runningCounts.remove(name);
            timers->d->handlerReturned.notify_all();
        }
    } finish{this, name};
    if (handler)
        handler();
}

// Drops throttles with no pending run whose separation has passed, so names no longer used do not
// pile up. With a last start at 100 and interval 50, an entry stays at 149 and goes at 150.
// Callers do this before timerLocked, as erasing could invalidate its reference.
void QueueTimers::forgetIdleThrottlesLocked(Clock::TimePoint now) {
    for (auto it = d->timers.begin(); it != d->timers.end();) {
        const bool idle = it->kind == Timer::Kind::throttling && !it->isPending &&
                          (!it->lastRunStart || *it->lastRunStart + it->interval <= now);
        it = idle ? d->timers.erase(it) : std::next(it);
    }
}

void QueueTimers::scheduleDelayingTimer(const QString &name, Clock::Duration interval,
                                        std::optional<Clock::TimePoint> since,
                                        std::optional<Clock::Duration> maximumDelay, Handler handler) {
    const auto queue = d->queue.lock();
    if (!queue)
        return;
    const auto now = queue->clock()->now();
    const auto start = since.value_or(now);
    Handler replaced;   // released outside the lock
    std::lock_guard lock(d->mutex);
    forgetIdleThrottlesLocked(now);
    Timer &timer = timerLocked(name, static_cast<int>(Timer::Kind::delaying));
    // Set only when nothing is pending, so repeated schedulings cannot push the maximum delay
    // back.
    if (!timer.isPending)
        timer.firstSince = start;
    auto fireAt = start + interval;
    // Example with interval 10 and maximumDelay 25: schedulings at 0, 8 and 16 give 10, 18 and
    // then 25 instead of 26.
    if (maximumDelay)
        fireAt = std::min(fireAt, timer.firstSince + *maximumDelay);
    replaced = std::exchange(timer.handler, std::move(handler));
    armLocked(name, timer, fireAt);
}

void QueueTimers::scheduleThrottlingTimer(const QString &name, Clock::Duration minimumSeparationInterval,
                                          Handler handler) {
    const auto queue = d->queue.lock();
    if (!queue)
        return;
    const auto now = queue->clock()->now();
    // Declared before the lock, so the old handler is destroyed after unlocking; destroying its
    // captures could call back into these timers, and the mutex is not recursive.
    Handler replaced;
    std::lock_guard lock(d->mutex);
    forgetIdleThrottlesLocked(now);
    Timer &timer = timerLocked(name, static_cast<int>(Timer::Kind::throttling));
    replaced = std::exchange(timer.handler, std::move(handler));
    // A changed separation does not move a run that is already pending.
    timer.interval = minimumSeparationInterval;
    if (timer.isPending)
        return;   // the coming run has not started yet, so it follows this scheduling
    // With a last start at 100 and a separation of 50, scheduling at 120 arms for 150, and at 170
    // for 170, which is at once.
    const auto fireAt = timer.lastRunStart ? std::max(now, *timer.lastRunStart + minimumSeparationInterval) : now;
    armLocked(name, timer, fireAt);
}

void QueueTimers::scheduleRepeatingTimer(const QString &name, Clock::Duration interval,
                                         std::optional<Clock::TimePoint> since, bool, Handler handler) {
    const auto queue = d->queue.lock();
    if (!queue)
        return;
    const auto now = queue->clock()->now();
    Handler replaced;
    std::lock_guard lock(d->mutex);
    forgetIdleThrottlesLocked(now);
    Timer &timer = timerLocked(name, static_cast<int>(Timer::Kind::repeating));
    timer.interval = std::max(interval, shortestRepeatInterval);
    replaced = std::exchange(timer.handler, std::move(handler));
    // Scheduling again restarts the rhythm from the new start. A start in the past is fine: with
    // since 0, interval 10 and now 35, the time 10 is already due, so one run goes out at once and
    // the next is armed for 40.
    armLocked(name, timer, since.value_or(now) + timer.interval);
}

void QueueTimers::cancelTimer(const QString &name, bool synchronously) {
    Handler dropped;
    std::unique_lock lock(d->mutex);
    const auto found = d->timers.find(name);
    if (found != d->timers.end()) {
        disarmLocked(*found);
        dropped = std::move(found->handler);
        found->handler = nullptr;
        // A throttle remembers its last run even when cancelled: the next
        // scheduling must still keep its distance from it.
        if (found->kind != Timer::Kind::throttling)
            d->timers.erase(found);
    }
    // An unknown name still goes on to the wait below: a delaying timer's entry is erased before
    // its handler starts, so only runningCounts shows that it is running.
    if (!synchronously)
        return;
    const bool callerIsHandler =
        std::find(runningHandlers.begin(), runningHandlers.end(), std::make_pair(static_cast<const QueueTimers *>(this), name)) !=
        runningHandlers.end();
    const auto queue = d->queue.lock();
    const bool callerHoldsSerialQueue = queue && queue->isSerial() && queue->isCurrent();
    if (callerIsHandler || callerHoldsSerialQueue)
        return;
    // Waiting releases the mutex, which the ending run needs to lower its count.
    d->handlerReturned.wait(lock, [&] { return !d->runningCounts.contains(name); });
}

// Does not wait for handlers already running.
void QueueTimers::cancelAllTimers() {
    std::vector<Handler> dropped;   // released outside the lock
    std::lock_guard lock(d->mutex);
    for (auto it = d->timers.begin(); it != d->timers.end();) {
        disarmLocked(*it);
        dropped.push_back(std::move(it->handler));
        it->handler = nullptr;
        // Throttles stay for their last start time; a later scheduling clears them out once they
        // are idle.
        it = it->kind == Timer::Kind::throttling ? std::next(it) : d->timers.erase(it);
    }
}

// The pointer from of keeps the timers alive for the length of the call.
void scheduleDelayingTimer(const std::shared_ptr<platform::DispatchQueue> &queue, const QString &withName,
                           platform::Clock::Duration interval, std::optional<platform::Clock::TimePoint> since,
                           std::optional<platform::Clock::Duration> maximumDelay, std::function<void()> handler) {
    QueueTimers::of(queue)->scheduleDelayingTimer(withName, interval, since, maximumDelay, std::move(handler));
}

void scheduleThrottlingTimer(const std::shared_ptr<platform::DispatchQueue> &queue, const QString &withName,
                             platform::Clock::Duration minimumSeparationInterval, std::function<void()> handler) {
    QueueTimers::of(queue)->scheduleThrottlingTimer(withName, minimumSeparationInterval, std::move(handler));
}

void scheduleRepeatingTimer(const std::shared_ptr<platform::DispatchQueue> &queue, const QString &withName,
                            platform::Clock::Duration interval, std::optional<platform::Clock::TimePoint> since,
                            bool coalesces, std::function<void()> handler) {
    QueueTimers::of(queue)->scheduleRepeatingTimer(withName, interval, since, coalesces, std::move(handler));
}

// Cancelling on a queue that has no timers yet creates an empty set for it.
void cancelTimer(const std::shared_ptr<platform::DispatchQueue> &queue, const QString &withName, bool synchronously) {
    QueueTimers::of(queue)->cancelTimer(withName, synchronously);
}

void cancelAllTimers(const std::shared_ptr<platform::DispatchQueue> &queue) { QueueTimers::of(queue)->cancelAllTimers(); }

} // namespace orvex
