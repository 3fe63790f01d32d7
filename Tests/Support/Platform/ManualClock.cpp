#include "Support/Platform/ManualClock.h"
#include "Platform/Dispatch/ClockScheduler.h"
#include <mutex>

namespace platform {

struct ManualClock::Time {
    mutable std::mutex mutex;
    TimePoint now;
};

struct ManualClock::Scheduler : ClockScheduler {
    using ClockScheduler::ClockScheduler;
};

ManualClock::ManualClock(TimePoint start) : m_time(std::make_shared<Time>()) {
    m_time->now = start;
    m_scheduler = std::make_unique<Scheduler>(
        [time = m_time] {
            std::lock_guard lock(time->mutex);
            return time->now;
        },
        false);
}

ManualClock::~ManualClock() = default;

Clock::TimePoint ManualClock::now() const {
    std::lock_guard lock(m_time->mutex);
    return m_time->now;
}

Clock::CallIdentifier ManualClock::callAt(TimePoint deadline, std::function<void()> action) {
    return m_scheduler->callAt(deadline, std::move(action));
}

bool ManualClock::cancelCall(CallIdentifier identifier) { return m_scheduler->cancelCall(identifier); }

void ManualClock::advance(Duration duration) {
    if (duration < Duration::zero())
        duration = Duration::zero();
    {
        std::lock_guard lock(m_time->mutex);
        m_time->now += duration;
    }
    m_scheduler->timeDidChange();
    m_scheduler->waitUntilDueCallsAreDone();
}

std::size_t ManualClock::pendingCallCount() const { return m_scheduler->pendingCallCount(); }

void ManualClock::advanceTo(TimePoint moment) { advance(moment - now()); }

void ManualClock::sleepFor(Duration duration) {
    ++m_sleepCount;
    advance(duration);
}

} // namespace platform
