// The reachability wait: a pause, then the first report that is not
// "not reachable", or the time-out; never an error. Time is a manual clock.
#include "LibraryManager/Services/Sync/Dropbox/ReachabilityOperation.h"

#include <QList>
#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include "Modules/Sync/LibraryManager/Services/Sync/Dropbox/DropboxTestSupport.h"
#include "Platform/Operations/OperationQueue.h"
#include "Support/Platform/ManualClock.h"
#include "Support/Platform/ManualReachabilityMonitor.h"

using namespace ondrix;
using Status = platform::NetworkReachabilityMonitor::Status;
using testdoubles::ManualReachabilityMonitor;
using namespace std::chrono_literals;

namespace {

/// Waits for an operation that another thread should end.
bool finishes(const std::shared_ptr<ReachabilityOperation> &operation) {
    return dropboxtests::becomesTrue([&operation] { return operation->isFinished(); });
}

/// Gives an operation that should stay unfinished a moment to end wrongly.
bool endsWithinAMoment(const std::shared_ptr<ReachabilityOperation> &operation) {
    std::this_thread::sleep_for(1s);
    return operation->isFinished();
}

/// Waits until the operation has set its pause on the clock.
bool pauses(const platform::ManualClock &clock) {
    return dropboxtests::becomesTrue([&clock] { return clock.pendingCallCount() > 0; });
}

} // namespace

TEST(ReachabilityOperationTests, EndsAfterThePauseAtTheFirstReachableReportOrAtTheTimeOut) {
    const struct {
        const char *name;
        bool withMonitor;
        QList<Status> reports;   // told after the pause
        std::chrono::seconds after;   // then the clock moves on this far
        bool ended;
    } cases[] = {
        {"reachable", true, {Status::reachable}, 0s, true},
        {"undetermined counts as reachable", true, {Status::unknown}, 0s, true},
        {"unreachable only", true, {Status::notReachable}, 299s, false},
        {"unreachable until the time-out", true, {Status::notReachable}, 300s, true},
        {"unreachable, then reachable", true, {Status::notReachable, Status::reachable}, 0s, true},
        {"twice reachable", true, {Status::reachable, Status::reachable}, 0s, true},
        {"no monitor", false, {}, 299s, false},
        {"no monitor, time-out", false, {}, 300s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto clock = std::make_shared<platform::ManualClock>();
        const auto monitor = c.withMonitor ? std::make_shared<ManualReachabilityMonitor>() : nullptr;
        const auto operation = std::make_shared<ReachabilityOperation>(monitor, 5.0, 300.0, clock);
        const auto queue = platform::OperationQueue::create();
        queue->addOperation(operation);
        ASSERT_TRUE(pauses(*clock));

        // Nothing ends it during the pause, not even a reachable network.
        clock->advance(4s);
        if (monitor) {
            EXPECT_FALSE(monitor->listening.load());
            monitor->report(Status::reachable);
        }
        std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(operation->isFinished());

        clock->advance(1s);
        if (monitor) {
            EXPECT_TRUE(monitor->listening.load());
            for (const Status status : c.reports)
                monitor->report(status);
        }
        clock->advance(c.after);
        if (c.ended) {
            ASSERT_TRUE(finishes(operation));
            EXPECT_EQ(operation->error(), nullptr);
            if (monitor) {
                EXPECT_FALSE(monitor->listening.load());
            }
        } else {
            EXPECT_FALSE(endsWithinAMoment(operation));
            clock->advance(300s);   // let it go
            EXPECT_TRUE(finishes(operation));
        }
    }
}

TEST(ReachabilityOperationTests, ALateTimeOutAfterAReachableReportDoesNotEndItAgain) {
    const auto clock = std::make_shared<platform::ManualClock>();
    const auto monitor = std::make_shared<ManualReachabilityMonitor>();
    const auto operation = std::make_shared<ReachabilityOperation>(monitor, 5.0, 300.0, clock);
    int ends = 0;
    operation->setEndBlock([&ends](orvex::ErrorPointer) { ++ends; });
    const auto queue = platform::OperationQueue::create();
    queue->addOperation(operation);
    ASSERT_TRUE(pauses(*clock));
    clock->advance(5s);
    monitor->report(Status::reachable);
    ASSERT_TRUE(finishes(operation));
    clock->advance(300s);   // the time-out fires on an operation that is still held
    monitor->report(Status::reachable);
    operation->finish();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(operation->error(), nullptr);
}
