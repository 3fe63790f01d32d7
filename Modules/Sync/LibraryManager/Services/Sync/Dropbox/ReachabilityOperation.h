#pragma once
#include "OndrixSyncExport.h"
#include <atomic>
#include <memory>
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"

namespace platform {
class Clock;
class NetworkReachabilityMonitor;
}

namespace ondrix {

/// Pauses Dropbox work until the network is back: waits `delay`, then ends
/// as soon as the reachability monitor reports anything but not-reachable,
/// or once `timeout` has passed, whichever comes first. It never fails, so
/// the work queued behind it runs in every case. Without a monitor only the
/// time-out ends it.
class ONDRIX_SYNC_EXPORT ReachabilityOperation : public orvex::AsynchronousOperation {
public:
    static constexpr double defaultDelay = 5.0;
    static constexpr double defaultTimeout = 300.0;

    /// The clock measures the pause and the time-out (tests pass a manual one).
    explicit ReachabilityOperation(std::shared_ptr<platform::NetworkReachabilityMonitor> reachabilityManager,
                                   double delay = defaultDelay, double timeout = defaultTimeout,
                                   std::shared_ptr<platform::Clock> clock = nullptr);
    ~ReachabilityOperation() override;

    void begin() override;
    /// Stops listening and ends the operation, the first time only.
    virtual void finish();

    [[nodiscard]] double delay() const { return m_delay; }
    [[nodiscard]] double timeout() const { return m_timeout; }
    [[nodiscard]] const std::shared_ptr<platform::NetworkReachabilityMonitor> &reachabilityManager() const {
        return m_reachabilityManager;
    }

private:
    void watch();

    double m_delay;
    double m_timeout;
    std::shared_ptr<platform::NetworkReachabilityMonitor> m_reachabilityManager;
    std::shared_ptr<platform::Clock> m_clock;
    std::atomic<bool> m_finished{false};
};

} // namespace ondrix
