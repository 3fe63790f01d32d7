/*
 * Runs deferred actions one at a time on a dedicated thread, earliest deadline first. Callers add
 * and remove entries under one mutex; the thread takes out the first due entry, releases the
 * mutex, calls it, then looks again. One condition wakes the thread when entries, time or the stop
 * flag change, and the other makes waiters check whether anything due is left. The state is owned
 * jointly with the thread, which can therefore finish its loop after the scheduler is gone.
 */
#include "Platform/Dispatch/ClockScheduler.h"
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

struct ClockScheduler::State {
    struct Key {
        Clock::TimePoint deadline;
        Clock::CallIdentifier identifier;   // keeps calls with equal deadlines in scheduling order
        // With deadlines 10, 10 and 9 and identifiers 3, 4 and 5, the calls run in the order 5, 3,
        // 4.
        friend bool operator<(const Key &a, const Key &b) {
            return a.deadline != b.deadline ? a.deadline < b.deadline : a.identifier < b.identifier;
        }
    };

    State(TimeSource source, bool realTime) : now(std::move(source)), followsRealTime(realTime) {}

    [[nodiscard]] bool hasDueCallLocked() const {
        return !calls.empty() && calls.begin()->first.deadline <= now();
    }

    TimeSource now;
    const bool followsRealTime;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::map<Key, std::function<void()>> calls;
    // Lets cancelCall() rebuild the key of an entry in `calls` from its identifier; both maps must
    // change together under the mutex.
    std::map<Clock::CallIdentifier, Clock::TimePoint> deadlines;
    Clock::CallIdentifier nextIdentifier = 1;
    std::thread::id threadIdentifier;
    bool calling = false;
    bool stopping = false;
};

ClockScheduler::ClockScheduler(TimeSource now, bool followsRealTime)
    : d(std::make_shared<State>(std::move(now), followsRealTime)) {
    // Holding the mutex keeps run() from entering its loop until threadIdentifier is set, which
    // waitUntilDueCallsAreDone() reads to recognise the scheduler's own thread.
    std::unique_lock lock(d->mutex);
    m_thread = std::thread([state = d] { run(state); });
    d->threadIdentifier = m_thread.get_id();
}

ClockScheduler::~ClockScheduler() {
    std::vector<std::function<void()>> dropped;   // destroyed outside the lock
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
        for (auto &call : d->calls)
            dropped.push_back(std::move(call.second));
        d->calls.clear();
        d->deadlines.clear();
    }
    d->wake.notify_all();
    d->idle.notify_all();
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();   // released from inside one of its own actions; the thread keeps the state
    else
        m_thread.join();
}

Clock::CallIdentifier ClockScheduler::callAt(Clock::TimePoint deadline, std::function<void()> action) {
    Clock::CallIdentifier identifier;
    {
        std::lock_guard lock(d->mutex);
        identifier = d->nextIdentifier++;
        // Once stopping, the action is discarded, and cancelCall() returns false for this
        // identifier.
        if (d->stopping)
            return identifier;
        d->calls.emplace(State::Key{deadline, identifier}, std::move(action));
        d->deadlines.emplace(identifier, deadline);
    }
    d->wake.notify_all();
    return identifier;
}

bool ClockScheduler::cancelCall(Clock::CallIdentifier identifier) {
    std::function<void()> dropped;   // destroyed outside the lock: it may own anything
    {
        std::lock_guard lock(d->mutex);
        const auto found = d->deadlines.find(identifier);
        if (found == d->deadlines.end())
            return false;
        const auto call = d->calls.find(State::Key{found->second, identifier});
        dropped = std::move(call->second);
        d->calls.erase(call);
        d->deadlines.erase(found);
    }
    d->idle.notify_all();
    return true;
}

// Passing through the mutex ensures the thread is not between its time check and its wait; a
// notification sent in that gap would be lost and the thread would sleep past a due call.
void ClockScheduler::timeDidChange() {
    { std::lock_guard lock(d->mutex); }
    d->wake.notify_all();
}

void ClockScheduler::waitUntilDueCallsAreDone() {
    std::unique_lock lock(d->mutex);
    if (std::this_thread::get_id() == d->threadIdentifier)
        return;
    d->idle.wait(lock, [this] { return d->stopping || (!d->calling && !d->hasDueCallLocked()); });
}

std::size_t ClockScheduler::pendingCallCount() const {
    std::lock_guard lock(d->mutex);
    return d->calls.size();
}

void ClockScheduler::run(const std::shared_ptr<State> &state) {
    State &s = *state;
    std::unique_lock lock(s.mutex);
    while (!s.stopping) {
        if (s.calls.empty()) {
            s.idle.notify_all();
            s.wake.wait(lock);
            continue;
        }
        const auto first = s.calls.begin();
        const auto deadline = first->first.deadline;
        if (deadline <= s.now()) {
            auto action = std::move(first->second);
            // Unlisting the call before it runs makes a later cancelCall() return false. The
            // identifier has to be read before the next erase invalidates the iterator.
            s.deadlines.erase(first->first.identifier);
            s.calls.erase(first);
            s.calling = true;
            lock.unlock();
            action();
            action = nullptr;   // may release the scheduler itself; `state` keeps `s` alive
            lock.lock();
            s.calling = false;
            continue;
        }
        s.idle.notify_all();
        // Any wake-up only restarts the loop, which reads the first entry and the time afresh, so
        // an early or spurious one runs nothing too soon.
        if (s.followsRealTime)
            s.wake.wait_until(lock, std::chrono::steady_clock::time_point(
                                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                            deadline.time_since_epoch())));
        else
            s.wake.wait(lock);
    }
    s.idle.notify_all();
}

} // namespace platform
