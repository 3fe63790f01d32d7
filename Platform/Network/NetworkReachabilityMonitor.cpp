/*
 * Chooses which monitor a caller gets: one from the installed factory, or Qt's when none is
 * installed.
 */
#include "Platform/Network/NetworkReachabilityMonitor.h"

#include <mutex>
#include <utility>
#include "Platform/Network/QtNetworkReachabilityMonitor.h"

namespace platform {

NetworkReachabilityMonitor::~NetworkReachabilityMonitor() = default;

namespace {
std::mutex factoryMutex;
// Callers hold `factoryMutex` for as long as they use the reference.
NetworkReachabilityMonitor::Factory &installedFactory() {
    static NetworkReachabilityMonitor::Factory factory;
    return factory;
}
} // namespace

std::shared_ptr<NetworkReachabilityMonitor> NetworkReachabilityMonitor::makeForGeneralConnection() {
    Factory factory;
    {
        const std::lock_guard lock(factoryMutex);
        // Copied so that the factory runs without the lock; one that called `setFactory()` would
        // otherwise deadlock.
        factory = installedFactory();
    }
    if (factory)
        return factory();
    return QtNetworkReachabilityMonitor::create();
}

NetworkReachabilityMonitor::Factory NetworkReachabilityMonitor::setFactory(Factory factory) {
    const std::lock_guard lock(factoryMutex);
    return std::exchange(installedFactory(), std::move(factory));
}

} // namespace platform
