#include "Platform/Dispatch/DispatchSemaphore.h"
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/DispatchTestSupport.h"
#include "Support/Platform/ManualClock.h"
#include <gtest/gtest.h>
#include <atomic>
#include <future>
#include <thread>

using platform::DispatchQueue;
using platform::DispatchSemaphore;
using platform::DispatchTimeoutResult;
using platform::ManualClock;
using namespace std::chrono_literals;

TEST(DispatchSemaphoreTests, CountLimitsHowManyPassAtOnce) {
    DispatchSemaphore seats(3);
    std::atomic<int> inside = 0;
    std::atomic<int> mostInside = 0;
    const auto group = platform::DispatchGroup();
    for (int i = 0; i < 30; ++i)
        DispatchQueue::global()->async(group, [&] {
            seats.wait();
            const int now = ++inside;
            int seen = mostInside;
            while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {}
            std::this_thread::yield();
            --inside;
            seats.signal();
        });
    group.wait();
    EXPECT_LE(mostInside, 3);
    EXPECT_GE(mostInside, 1);
}

TEST(DispatchSemaphoreTests, TimedWaitTakesAvailableCountAndOtherwiseTimesOutOnTheClock) {
    const auto clock = std::make_shared<ManualClock>();
    DispatchSemaphore semaphore(1, clock);
    EXPECT_EQ(semaphore.wait(0s), DispatchTimeoutResult::success);
    EXPECT_EQ(semaphore.wait(0s), DispatchTimeoutResult::timedOut);

    auto waiting = std::async(std::launch::async, [&] { return semaphore.wait(5s); });
    ASSERT_TRUE(testsupport::eventually([&] { return clock->pendingCallCount() == 1; }));
    clock->advance(5s);
    EXPECT_EQ(waiting.get(), DispatchTimeoutResult::timedOut);

    // A timed-out wait takes nothing: the next signal is still there to take.
    auto second = std::async(std::launch::async, [&] { return semaphore.wait(5s); });
    ASSERT_TRUE(testsupport::eventually([&] { return clock->pendingCallCount() == 1; }));
    EXPECT_TRUE(semaphore.signal());
    EXPECT_EQ(second.get(), DispatchTimeoutResult::success);
    EXPECT_FALSE(semaphore.signal());
    EXPECT_EQ(semaphore.wait(0s), DispatchTimeoutResult::success);
}
