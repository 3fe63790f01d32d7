#pragma once
#include "OrvexFoundationExport.h"
#include "Platform/Dispatch/Clock.h"
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class DispatchQueue;
}

namespace orvex {

/// Named timers that belong to one dispatch queue: their handlers run on that
/// queue, their times are measured on its clock, and their names are its own
/// (two queues may use the same name without meeting). A timer of one name
/// replaces any timer of another kind under that name.
class ORVEX_FOUNDATION_EXPORT QueueTimers : public std::enable_shared_from_this<QueueTimers> {
public:
    using Clock = platform::Clock;
    using Handler = std::function<void()>;

    /// The timers of `queue`, made on first use; they live as long as the
    /// queue, and pending runs go with it.
    static std::shared_ptr<QueueTimers> of(const std::shared_ptr<platform::DispatchQueue> &queue);

    ~QueueTimers();
    QueueTimers(const QueueTimers &) = delete;
    QueueTimers &operator=(const QueueTimers &) = delete;

    /// Keeps one pending run of `name`: it runs `interval` after `since` (now
    /// when absent) of the latest scheduling, but never later than
    /// `maximumDelay` after `since` of the first scheduling that is still
    /// pending (no limit when absent). The latest handler is the one that runs.
    void scheduleDelayingTimer(const QString &name, Clock::Duration interval,
                               std::optional<Clock::TimePoint> since, std::optional<Clock::Duration> maximumDelay,
                               Handler handler);

    /// Runs the handler of `name` at least once after every scheduling, and
    /// starts runs at least `minimumSeparationInterval` apart. The first
    /// scheduling after a quiet time runs at once.
    void scheduleThrottlingTimer(const QString &name, Clock::Duration minimumSeparationInterval, Handler handler);

    /// Runs the handler every `interval`, the first time `interval` after
    /// `since` (now when absent), until cancelled. Runs missed while the queue
    /// was busy fold into one. Runs are never shifted to save wake-ups, so
    /// `coalesces` changes nothing here. Intervals below a millisecond count
    /// as one millisecond.
    void scheduleRepeatingTimer(const QString &name, Clock::Duration interval, std::optional<Clock::TimePoint> since,
                                bool coalesces, Handler handler);

    /// Drops the pending run of `name`; a throttling timer still keeps its
    /// next run apart from its last one. With `synchronously`, also waits until
    /// a handler of `name` that is running has returned (unless the caller is
    /// that handler, or runs on the timers' serial queue where none can run).
    void cancelTimer(const QString &name, bool synchronously);
    /// Drops every pending run.
    void cancelAllTimers();

private:
    explicit QueueTimers(const std::shared_ptr<platform::DispatchQueue> &queue);
    struct State;
    struct Timer;
    void armLocked(const QString &name, Timer &timer, Clock::TimePoint fireAt);
    static void disarmLocked(Timer &timer);
    Timer &timerLocked(const QString &name, int kind);
    void fire(const QString &name, std::uint64_t generation);
    void run(const QString &name, std::uint64_t generation);
    void forgetIdleThrottlesLocked(Clock::TimePoint now);
    std::unique_ptr<State> d;
};

/// The named timers of `queue` (see `QueueTimers`).
ORVEX_FOUNDATION_EXPORT void scheduleDelayingTimer(const std::shared_ptr<platform::DispatchQueue> &queue, const QString &withName,
                           platform::Clock::Duration interval, std::optional<platform::Clock::TimePoint> since,
                           std::optional<platform::Clock::Duration> maximumDelay, std::function<void()> handler);
ORVEX_FOUNDATION_EXPORT void scheduleThrottlingTimer(const std::shared_ptr<platform::DispatchQueue> &queue, const QString &withName,
                             platform::Clock::Duration minimumSeparationInterval, std::function<void()> handler);
ORVEX_FOUNDATION_EXPORT void scheduleRepeatingTimer(const std::shared_ptr<platform::DispatchQueue> &queue, const QString &withName,
                            platform::Clock::Duration interval, std::optional<platform::Clock::TimePoint> since,
                            bool coalesces, std::function<void()> handler);
ORVEX_FOUNDATION_EXPORT void cancelTimer(const std::shared_ptr<platform::DispatchQueue> &queue, const QString &withName, bool synchronously);
ORVEX_FOUNDATION_EXPORT void cancelAllTimers(const std::shared_ptr<platform::DispatchQueue> &queue);

} // namespace orvex
