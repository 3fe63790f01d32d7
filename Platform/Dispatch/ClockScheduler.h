#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dispatch/Clock.h"
#include <memory>
#include <thread>

namespace platform {

/// The thread that calls a clock's actions when their deadlines pass. A clock
/// that follows real time lets it sleep until the next deadline; a clock that
/// moves only when told (`ManualClock`) wakes it with `timeDidChange()`.
class ONDRIX_PLATFORM_EXPORT ClockScheduler {
public:
    /// Must stay callable for as long as the scheduler's thread runs, which
    /// may outlive the scheduler by the end of an action that released it.
    using TimeSource = std::function<Clock::TimePoint()>;

    /// `followsRealTime`: the time source is the steady clock, so the thread
    /// can sleep until a deadline instead of waiting to be woken.
    ClockScheduler(TimeSource now, bool followsRealTime);
    ~ClockScheduler();
    ClockScheduler(const ClockScheduler &) = delete;
    ClockScheduler &operator=(const ClockScheduler &) = delete;

    Clock::CallIdentifier callAt(Clock::TimePoint deadline, std::function<void()> action);
    bool cancelCall(Clock::CallIdentifier identifier);

    /// Wakes the thread after the time source jumped forward.
    void timeDidChange();
    /// Returns once every action whose deadline has passed has been called
    /// (including actions those actions added). Called from the scheduler's
    /// own thread it returns at once rather than wait for itself.
    void waitUntilDueCallsAreDone();
    /// Calls scheduled and not yet started.
    [[nodiscard]] std::size_t pendingCallCount() const;

private:
    struct State;
    static void run(const std::shared_ptr<State> &state);

    std::shared_ptr<State> d;   // shared with the thread, which may outlive this object
    std::thread m_thread;
};

} // namespace platform
