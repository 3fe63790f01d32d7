#pragma once
#include <chrono>
#include <memory>

namespace platform {

/// The time source of everything that waits, delays or expires. Production code
/// uses `Clock::system()`; tests inject a manual clock so that rules measured in
/// seconds run in milliseconds.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

    virtual ~Clock();
    [[nodiscard]] virtual TimePoint now() const = 0;

    /// The process-wide monotonic clock.
    static std::shared_ptr<Clock> system();
};

} // namespace platform
