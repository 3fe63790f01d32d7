#pragma once
#include "OndrixNetworkReachabilityExport.h"
#include <functional>
#include <memory>

namespace platform {

/// Watches whether the machine's general network connection can reach
/// anything: after `startListening()` the listener hears the current status
/// soon, and again on every change, on a thread of the monitor's own.
class ONDRIX_NETWORK_REACHABILITY_EXPORT NetworkReachabilityMonitor {
public:
    enum class Status {
        unknown,        // the platform cannot tell
        notReachable,
        reachable,
    };
    using Listener = std::function<void(Status status)>;
    using Factory = std::function<std::shared_ptr<NetworkReachabilityMonitor>()>;

    virtual ~NetworkReachabilityMonitor();

    /// Set before listening starts.
    virtual void setListener(Listener listener) = 0;
    virtual void startListening() = 0;
    /// No listener call starts after this returns.
    virtual void stopListening() = 0;

    /// A monitor of the general connection, made by the installed factory
    /// (the platform's own unless a test installed another); null when the
    /// platform has no way to watch the network.
    [[nodiscard]] static std::shared_ptr<NetworkReachabilityMonitor> makeForGeneralConnection();
    /// Installs the factory (null restores the platform's) and returns the
    /// one it replaces.
    static Factory setFactory(Factory factory);

protected:
    NetworkReachabilityMonitor() = default;
};

} // namespace platform
