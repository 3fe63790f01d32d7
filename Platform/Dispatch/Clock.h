#pragma once
#include "OndrixPlatformExport.h"
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

/// The time source of everything that waits, delays or expires. Production code
/// uses `Clock::system()`; tests inject a `ManualClock` so that rules measured in
/// seconds run in milliseconds.
///
/// Besides telling the time, a clock calls actions at deadlines measured on
/// itself. That is how delayed blocks, timers and wait time-outs learn that
/// their moment has come, whichever clock they were given.
class ONDRIX_PLATFORM_EXPORT Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;
    using CallIdentifier = std::uint64_t;

    virtual ~Clock();
    [[nodiscard]] virtual TimePoint now() const = 0;

    /// Calls `action` once, on a thread of the clock's own, as soon as `now()`
    /// has reached `deadline` (at once for a deadline in the past). Never calls
    /// it on the calling thread, so the caller may hold locks the action needs.
    /// Actions should be short: they hand work on to a queue.
    virtual CallIdentifier callAt(TimePoint deadline, std::function<void()> action) = 0;

    /// Drops a call that has not started yet; returns whether it was dropped.
    /// A call that is already running is not waited for.
    virtual bool cancelCall(CallIdentifier identifier) = 0;

    /// Pauses the calling thread for `duration` measured on this clock; a
    /// clock that others move may end the pause at once by moving itself.
    virtual void sleepFor(Duration duration);

    /// The process-wide monotonic clock.
    static std::shared_ptr<Clock> system();

    /// The clock of every queue, group and semaphore that was not given one of
    /// its own: `system()` until a test installs another. Read at each use, so
    /// installing a clock affects the global and main queues as well.
    static std::shared_ptr<Clock> shared();
    /// Installs `clock` as `shared()` (null restores the system clock) and
    /// returns the clock it replaces.
    static std::shared_ptr<Clock> setShared(std::shared_ptr<Clock> clock);
};

} // namespace platform
