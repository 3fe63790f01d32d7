#pragma once
#include <atomic>
#include "Platform/Dispatch/Clock.h"

namespace platform {

/// A clock that stands still until told to move: tests of rules measured in
/// seconds advance it instead of sleeping.
class ManualClock final : public Clock {
public:
    explicit ManualClock(TimePoint start = TimePoint(std::chrono::hours(24)));
    ~ManualClock() override;

    [[nodiscard]] TimePoint now() const override;
    CallIdentifier callAt(TimePoint deadline, std::function<void()> action) override;
    bool cancelCall(CallIdentifier identifier) override;

    /// Moves the time forward and returns once every action that fell due has
    /// been called, in deadline order: delayed blocks have been handed to their
    /// queues, timers have dispatched their handlers, waits have timed out.
    /// What the queues then run is theirs to finish (drain them with `sync`,
    /// `barrier` or `runUntilIdle`). A negative duration is treated as zero.
    void advance(Duration duration);
    /// `advance` to a moment; a moment in the past changes nothing.
    void advanceTo(TimePoint moment);
    /// Never waits: the time moves on by the pause, which is counted.
    void sleepFor(Duration duration) override;
    [[nodiscard]] std::size_t sleepCount() const { return m_sleepCount.load(); }

    /// Actions scheduled and not yet called: lets a test see that a waiter on
    /// another thread has started waiting before it moves the time.
    [[nodiscard]] std::size_t pendingCallCount() const;

private:
    struct Time;
    std::shared_ptr<Time> m_time;   // shared with the scheduler's thread
    struct Scheduler;
    std::unique_ptr<Scheduler> m_scheduler;
    std::atomic<std::size_t> m_sleepCount{0};
};

} // namespace platform
