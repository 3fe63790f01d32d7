#pragma once
#include "Platform/Dispatch/Clock.h"
#include "Support/Platform/ManualClock.h"
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace testsupport {

/// Polls `condition` until it holds; the real-time limit only keeps a broken
/// build from hanging, it is no statement about speed.
inline bool eventually(const std::function<bool()> &condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

/// Installs a manual clock as the shared clock for the life of the object.
class ScopedManualClock {
public:
    ScopedManualClock() : m_clock(std::make_shared<platform::ManualClock>()) {
        m_previous = platform::Clock::setShared(m_clock);
    }
    ~ScopedManualClock() { platform::Clock::setShared(m_previous); }
    ScopedManualClock(const ScopedManualClock &) = delete;
    ScopedManualClock &operator=(const ScopedManualClock &) = delete;

    [[nodiscard]] const std::shared_ptr<platform::ManualClock> &clock() const { return m_clock; }

private:
    std::shared_ptr<platform::ManualClock> m_clock;
    std::shared_ptr<platform::Clock> m_previous;
};

} // namespace testsupport
