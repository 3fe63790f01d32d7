// The general-connection monitor: a test's factory replaces the platform's,
// and the platform's, where this machine has one, tells its status once
// listening starts.
#include "Platform/Network/NetworkReachabilityMonitor.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "Platform/Network/QtNetworkReachabilityMonitor.h"
#include "Support/Platform/ManualReachabilityMonitor.h"

using platform::NetworkReachabilityMonitor;

TEST(NetworkReachabilityMonitorTests, AnInstalledFactoryIsUsedUntilRemoved) {
    const auto manual = std::make_shared<testdoubles::ManualReachabilityMonitor>();
    const auto previous = NetworkReachabilityMonitor::setFactory([manual] { return manual; });
    EXPECT_EQ(NetworkReachabilityMonitor::makeForGeneralConnection(), manual);
    NetworkReachabilityMonitor::setFactory(previous);
    EXPECT_NE(NetworkReachabilityMonitor::makeForGeneralConnection(), manual);
}

TEST(NetworkReachabilityMonitorTests, ThePlatformMonitorReportsTheCurrentStatusOnceListening) {
    // Made on the application's thread, which loads Qt's back end.
    const auto monitor = platform::QtNetworkReachabilityMonitor::create();
    if (!monitor)
        GTEST_SKIP() << "Qt has no network information back end here";
    std::atomic<int> reports{0};
    std::atomic<int> last{-1};
    monitor->setListener([&](NetworkReachabilityMonitor::Status status) {
        last.store(int(status));
        reports.fetch_add(1);
    });
    monitor->startListening();
    for (int attempt = 0; attempt < 400 && reports.load() == 0; ++attempt) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(reports.load(), 1);
    EXPECT_EQ(last.load(), int(platform::QtNetworkReachabilityMonitor::currentStatus()));
    monitor->stopListening();
    const int afterStop = reports.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(reports.load(), afterStop);
}
