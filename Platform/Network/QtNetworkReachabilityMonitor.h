#pragma once
#include "OndrixNetworkReachabilityExport.h"
#include <memory>
#include <mutex>
#include "Platform/Network/NetworkReachabilityMonitor.h"

class QObject;

namespace platform {

/// The reachability of Qt's network information back end (NetworkManager,
/// netlink, …). "Disconnected" is not reachable; "Local", "Site" and
/// "Online" all count as reachable, and a back end that cannot tell gives
/// `unknown`. Where Qt has no back end at all, `create()` gives null.
class ONDRIX_NETWORK_REACHABILITY_EXPORT QtNetworkReachabilityMonitor final : public NetworkReachabilityMonitor,
                                           public std::enable_shared_from_this<QtNetworkReachabilityMonitor> {
public:
    [[nodiscard]] static std::shared_ptr<QtNetworkReachabilityMonitor> create();
    ~QtNetworkReachabilityMonitor() override;

    void setListener(Listener listener) override;
    void startListening() override;
    void stopListening() override;

    /// The status of Qt's current reachability value.
    [[nodiscard]] static Status currentStatus();

private:
    QtNetworkReachabilityMonitor();
    void report(Status status);

    std::mutex m_mutex;
    Listener m_listener;
    bool m_listening = false;
    std::unique_ptr<QObject> m_receiver;   // lives on the thread of Qt's network information
};

} // namespace platform
