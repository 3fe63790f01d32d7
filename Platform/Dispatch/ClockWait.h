#pragma once
#include "Platform/Dispatch/Clock.h"
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

/// Waits on `state->condition` (whose `state->mutex` `lock` holds) until
/// `isDone()` or until `deadline` passes on `clock`. The clock wakes the
/// waiter at the deadline, so a manual clock's `advance` ends the wait
/// without any real time passing. Returns whether `isDone()` came true.
/// `State` needs members `mutex` and `condition`; it is held weakly by the
/// wake-up call, so it may go away with its owner.
template <typename State, typename Predicate>
bool waitUntil(Clock &clock, const std::shared_ptr<State> &state, std::unique_lock<std::mutex> &lock,
               Clock::TimePoint deadline, Predicate isDone) {
    if (isDone())
        return true;
    const auto call = clock.callAt(deadline, [weakState = std::weak_ptr<State>(state)] {
        if (const auto strong = weakState.lock()) {
            { std::lock_guard wakeLock(strong->mutex); }
            strong->condition.notify_all();
        }
    });
    bool done = false;
    for (;;) {
        if ((done = isDone()))
            break;
        if (clock.now() >= deadline)
            break;
        state->condition.wait(lock);
    }
    clock.cancelCall(call);
    return done;
}

} // namespace platform
