#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/DispatchTestSupport.h"
#include "Support/Platform/ManualClock.h"
#include <gtest/gtest.h>
#include <atomic>
#include <future>

using platform::DispatchGroup;
using platform::DispatchQueue;
using platform::DispatchTimeoutResult;
using platform::ManualClock;
using namespace std::chrono_literals;

TEST(DispatchGroupTests, NotifyRunsOnceAfterTheLastLeaveOnTheGivenQueue) {
    const auto queue = DispatchQueue::create(QStringLiteral("test.group.notify"));
    DispatchGroup group;
    std::atomic<int> notified = 0;
    std::atomic<bool> onQueue = false;
    group.enter();
    group.enter();
    group.notify(queue, [&] {
        onQueue = queue->isCurrent();
        ++notified;
    });
    group.leave();
    queue->sync([] {});
    EXPECT_EQ(notified, 0);
    group.leave();
    queue->sync([] {});
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(onQueue);

    group.notify(queue, [&] { ++notified; });   // an empty group notifies at once
    queue->sync([] {});
    EXPECT_EQ(notified, 2);
}

TEST(DispatchGroupTests, WaitReturnsWhenBlocksSubmittedWithTheGroupHaveRun) {
    DispatchGroup group;
    std::atomic<int> ran = 0;
    for (int i = 0; i < 20; ++i)
        DispatchQueue::global()->async(group, [&] { ++ran; });
    group.wait();
    EXPECT_EQ(ran, 20);
}

TEST(DispatchGroupTests, WaitTimesOutOnTheInjectedClockWithoutRealTimePassing) {
    const struct {
        const char *name;
        std::chrono::milliseconds advance;
        bool leaveAfterwards;
        DispatchTimeoutResult expected;
    } cases[] = {
        {"deadline reached", 10s, false, DispatchTimeoutResult::timedOut},
        {"deadline passed", 1h, false, DispatchTimeoutResult::timedOut},
        {"just short of the deadline", 9999ms, true, DispatchTimeoutResult::success},
    };
    for (const auto &c : cases) {
        const auto clock = std::make_shared<ManualClock>();
        DispatchGroup group(clock);
        group.enter();
        auto waiting = std::async(std::launch::async, [&] { return group.wait(10s); });
        ASSERT_TRUE(testsupport::eventually([&] { return clock->pendingCallCount() == 1; })) << c.name;
        clock->advance(c.advance);
        if (c.leaveAfterwards)
            group.leave();
        EXPECT_EQ(waiting.get(), c.expected) << c.name;
        if (!c.leaveAfterwards)
            group.leave();
    }
}

TEST(DispatchGroupDeathTests, LeavingMoreOftenThanEnteringStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(DispatchGroup().leave(), "leave\\(\\) without a matching enter\\(\\)");
}
