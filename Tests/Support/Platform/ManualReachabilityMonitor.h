#pragma once
// A reachability monitor that reports what the test tells it to, and
// counts how often it was started and stopped.
#include <atomic>
#include <mutex>
#include "Platform/Network/NetworkReachabilityMonitor.h"

namespace testdoubles {

class ManualReachabilityMonitor final : public platform::NetworkReachabilityMonitor {
public:
    void setListener(Listener listener) override {
        const std::lock_guard lock(m_mutex);
        m_listener = std::move(listener);
    }
    void startListening() override {
        starts.fetch_add(1);
        listening.store(true);
    }
    void stopListening() override {
        stops.fetch_add(1);
        listening.store(false);
    }
    /// Calls the listener as the platform would, when it listens.
    void report(Status status) {
        Listener listener;
        {
            const std::lock_guard lock(m_mutex);
            listener = m_listener;
        }
        if (listening.load() && listener)
            listener(status);
    }

    std::atomic<bool> listening{false};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};

private:
    std::mutex m_mutex;
    Listener m_listener;
};

} // namespace testdoubles
