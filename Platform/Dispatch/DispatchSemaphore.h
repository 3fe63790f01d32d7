#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/DispatchTimeoutResult.h"
#include <memory>

namespace platform {

/// A counting semaphore. A handle: copies are the same semaphore.
class ONDRIX_PLATFORM_EXPORT DispatchSemaphore {
public:
    /// Time-outs are measured on `clock`, or on `Clock::shared()` without one.
    explicit DispatchSemaphore(long value = 0, std::shared_ptr<Clock> clock = nullptr);
    ~DispatchSemaphore();
    DispatchSemaphore(const DispatchSemaphore &);
    DispatchSemaphore &operator=(const DispatchSemaphore &);

    /// Raises the count; returns whether a waiter was there to take it.
    bool signal() const;
    /// Takes one from the count, waiting as long as it is zero.
    void wait() const;
    /// As `wait()`, giving up after `timeout` on the clock (the count is then
    /// left as it was).
    DispatchTimeoutResult wait(Clock::Duration timeout) const;

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace platform
