/*
 * Counts work in flight and releases waiters and notifications when the count returns to zero. One
 * mutex guards the count and the stored notifications, which the last leave() takes out together
 * and submits to their queues. Timed waits also involve a clock, while untimed ones rely on the
 * condition alone.
 */
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/ClockWait.h"
#include "Platform/Dispatch/DispatchFatal.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include <vector>

namespace platform {

struct DispatchGroup::State {
    std::mutex mutex;
    std::condition_variable condition;
    long count = 0;
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, std::function<void()>>> notifications;
    std::shared_ptr<Clock> clock;
};

DispatchGroup::DispatchGroup(std::shared_ptr<Clock> clock) : d(std::make_shared<State>()) {
    d->clock = std::move(clock);
}

DispatchGroup::~DispatchGroup() = default;
// Declaring the copy operations suppresses implicit moves, so moving from a group copies it and
// `d` is never left null.
DispatchGroup::DispatchGroup(const DispatchGroup &) = default;
DispatchGroup &DispatchGroup::operator=(const DispatchGroup &) = default;

void DispatchGroup::enter() const {
    std::lock_guard lock(d->mutex);
    ++d->count;
}

void DispatchGroup::leave() const {
    decltype(State::notifications) due;
    {
        std::lock_guard lock(d->mutex);
        if (d->count == 0)
            dispatchFatal(QStringLiteral("DispatchGroup::leave() without a matching enter()"));
        if (--d->count == 0) {
            due.swap(d->notifications);
            d->condition.notify_all();
        }
    }
    // Submitting after the mutex is released lets whatever async() sets off use this group without
    // deadlocking on it.
    for (auto &[queue, block] : due)
        queue->async(std::move(block));
}

void DispatchGroup::notify(const std::shared_ptr<DispatchQueue> &queue, std::function<void()> block) const {
    {
        std::lock_guard lock(d->mutex);
        // Checking and storing under one lock keeps the last leave() from slipping in between,
        // which would strand the block.
        if (d->count > 0) {
            d->notifications.emplace_back(queue, std::move(block));
            return;
        }
    }
    queue->async(std::move(block));
}

void DispatchGroup::wait() const {
    std::unique_lock lock(d->mutex);
    d->condition.wait(lock, [this] { return d->count == 0; });
}

DispatchTimeoutResult DispatchGroup::wait(Clock::Duration timeout) const {
    const auto clock = d->clock ? d->clock : Clock::shared();
    // Taken before locking, so time spent getting the mutex counts towards the timeout.
    const auto deadline = clock->now() + timeout;
    std::unique_lock lock(d->mutex);
    return waitUntil(*clock, d, lock, deadline, [this] { return d->count == 0; }) ? DispatchTimeoutResult::success
                                                                                  : DispatchTimeoutResult::timedOut;
}

} // namespace platform
