/*
 * Implements pausing on a clock and the steady system clock, and holds the clock the process
 * shares. Reading the system time goes straight to the steady clock, while its deadline calls go
 * to a scheduler with a thread of its own. The shared slot is guarded by one mutex, and an empty
 * slot stands for the system clock.
 */
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/ClockWait.h"
#include "Platform/Dispatch/ClockScheduler.h"
#include <mutex>

namespace platform {

Clock::~Clock() = default;

void Clock::sleepFor(Duration duration) {
    struct State {
        std::mutex mutex;
        std::condition_variable condition;
    };
    const auto state = std::make_shared<State>();
    std::unique_lock lock(state->mutex);
    // The predicate stays false, so only the clock reaching the deadline ends the pause; a zero
    // duration returns without waiting on the condition.
    waitUntil(*this, state, lock, now() + duration, [] { return false; });
}

namespace {

Clock::TimePoint steadyNow() {
    return std::chrono::time_point_cast<Clock::Duration>(std::chrono::steady_clock::now());
}

class SystemClock final : public Clock {
public:
    [[nodiscard]] TimePoint now() const override { return steadyNow(); }
    CallIdentifier callAt(TimePoint deadline, std::function<void()> action) override {
        return m_scheduler.callAt(deadline, std::move(action));
    }
    bool cancelCall(CallIdentifier identifier) override { return m_scheduler.cancelCall(identifier); }

private:
    ClockScheduler m_scheduler{&steadyNow, true};
};

std::mutex sharedClockMutex;

// Callers must hold sharedClockMutex for as long as they use the returned reference.
std::shared_ptr<Clock> &sharedClockSlot() {
    static std::shared_ptr<Clock> clock;
    return clock;
}

} // namespace

std::shared_ptr<Clock> Clock::system() {
    // Never destroyed: detached work may still ask for the time while the
    // process exits.
    static const auto *const clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
    return *clock;
}

std::shared_ptr<Clock> Clock::shared() {
    {
        std::lock_guard lock(sharedClockMutex);
        if (sharedClockSlot())
            return sharedClockSlot();
    }
    return system();
}

std::shared_ptr<Clock> Clock::setShared(std::shared_ptr<Clock> clock) {
    std::shared_ptr<Clock> previous;
    {
        std::lock_guard lock(sharedClockMutex);
        previous = std::exchange(sharedClockSlot(), std::move(clock));
    }
    // An empty slot is reported as the system clock, so the result can be passed back to
    // setShared() later.
    return previous ? previous : system();
}

} // namespace platform
