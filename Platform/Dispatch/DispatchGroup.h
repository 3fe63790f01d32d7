#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/DispatchTimeoutResult.h"
#include <functional>
#include <memory>

namespace platform {

class DispatchQueue;

/// Work in flight that a caller can wait for or be told about. A handle:
/// copies are the same group.
class ONDRIX_PLATFORM_EXPORT DispatchGroup {
public:
    /// Time-outs are measured on `clock`, or on `Clock::shared()` without one.
    explicit DispatchGroup(std::shared_ptr<Clock> clock = nullptr);
    ~DispatchGroup();
    DispatchGroup(const DispatchGroup &);
    DispatchGroup &operator=(const DispatchGroup &);

    void enter() const;
    /// Leaving more often than entering is a programming error that stops the
    /// process: a group that is empty too early releases its waiters early.
    void leave() const;

    /// Submits `block` to `queue` once the group is empty (at once when it is
    /// empty now). Each notification runs once.
    void notify(const std::shared_ptr<DispatchQueue> &queue, std::function<void()> block) const;

    /// Waits until the group is empty.
    void wait() const;
    /// Waits until the group is empty or `timeout` has passed on the clock.
    DispatchTimeoutResult wait(Clock::Duration timeout) const;

    friend bool operator==(const DispatchGroup &a, const DispatchGroup &b) { return a.d == b.d; }

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace platform
