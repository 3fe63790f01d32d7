/*
 * Hands out a counted resource: signal() adds one unit and each successful wait takes one. One
 * mutex guards the value and the number of waiters. A waiting thread tests the value again after
 * each wake-up, so a signal may wake several threads although it adds a single unit.
 */
#include "Platform/Dispatch/DispatchSemaphore.h"
#include "Platform/Dispatch/ClockWait.h"

namespace platform {

struct DispatchSemaphore::State {
    std::mutex mutex;
    std::condition_variable condition;
    long value = 0;
    long waiters = 0;
    std::shared_ptr<Clock> clock;
};

DispatchSemaphore::DispatchSemaphore(long value, std::shared_ptr<Clock> clock) : d(std::make_shared<State>()) {
    d->value = value;
    d->clock = std::move(clock);
}

DispatchSemaphore::~DispatchSemaphore() = default;
DispatchSemaphore::DispatchSemaphore(const DispatchSemaphore &) = default;
DispatchSemaphore &DispatchSemaphore::operator=(const DispatchSemaphore &) = default;

bool DispatchSemaphore::signal() const {
    std::lock_guard lock(d->mutex);
    ++d->value;
    // All waiters look: one that timed out meanwhile must not swallow the wake-up.
    d->condition.notify_all();
    return d->waiters > 0;
}

void DispatchSemaphore::wait() const {
    std::unique_lock lock(d->mutex);
    ++d->waiters;
    // From value 0, one signal makes it 1; the first waiter to get the mutex takes it back to 0
    // and the others sleep on.
    d->condition.wait(lock, [this] { return d->value > 0; });
    --d->waiters;
    --d->value;
}

DispatchTimeoutResult DispatchSemaphore::wait(Clock::Duration timeout) const {
    const auto clock = d->clock ? d->clock : Clock::shared();
    const auto deadline = clock->now() + timeout;
    std::unique_lock lock(d->mutex);
    ++d->waiters;
    const bool taken = waitUntil(*clock, d, lock, deadline, [this] { return d->value > 0; });
    --d->waiters;
    if (!taken)
        return DispatchTimeoutResult::timedOut;
    // The mutex has been held since the value was tested, so it is still above zero here; a
    // timed-out wait leaves it unchanged.
    --d->value;
    return DispatchTimeoutResult::success;
}

} // namespace platform
