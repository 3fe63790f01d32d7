#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Core/Error.h"
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchSemaphore.h"
#include "Platform/Dispatch/DispatchTestSupport.h"
#include "Support/Platform/ManualClock.h"
#include "Support/TestSupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using platform::DispatchGroup;
using platform::DispatchQueue;
using platform::DispatchSemaphore;
using platform::ManualClock;
using platform::QualityOfService;
using namespace std::chrono_literals;

namespace {

/// Counts blocks that run at the same time.
struct OverlapProbe {
    std::atomic<int> running = 0;
    std::atomic<int> mostAtOnce = 0;
    void enter() {
        const int now = ++running;
        int seen = mostAtOnce;
        while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {}
        for (int i = 0; i < 200; ++i)
            std::this_thread::yield();   // widen the window in which an overlap would show
    }
    void leave() { --running; }
};

} // namespace

TEST(DispatchQueueTests, SerialQueueRunsBlocksOneAtATimeInSubmissionOrder) {
    const auto queue = DispatchQueue::create(QStringLiteral("test.serial"));
    OverlapProbe probe;
    std::vector<int> order;   // touched only by the queue's blocks
    std::vector<std::thread> submitters;
    std::mutex submitMutex;   // one submitter at a time, so the expected order is known
    std::vector<int> submitted;
    for (int t = 0; t < 4; ++t) {
        submitters.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                std::lock_guard lock(submitMutex);
                const int value = t * 1000 + i;
                submitted.push_back(value);
                queue->async([&, value] {
                    probe.enter();
                    order.push_back(value);
                    probe.leave();
                });
            }
        });
    }
    for (auto &thread : submitters)
        thread.join();
    queue->sync([] {});
    EXPECT_EQ(probe.mostAtOnce.load(), 1);
    EXPECT_EQ(order, submitted);
}

TEST(DispatchQueueTests, SyncRunsOnTheCallingThreadAfterEarlierBlocksAndHoldsTheQueue) {
    const auto queue = DispatchQueue::create(QStringLiteral("test.sync"));
    DispatchSemaphore gate;
    std::atomic<bool> earlierFinished = false;
    queue->async([&] {
        gate.wait();
        earlierFinished = true;
    });
    std::atomic<bool> laterRan = false;
    std::thread releaser([&] { gate.signal(); });
    bool sawEarlier = false;
    bool sawLater = true;
    std::thread::id ranOn;
    queue->sync([&] {
        ranOn = std::this_thread::get_id();
        sawEarlier = earlierFinished;
        queue->async([&] { laterRan = true; });   // must wait until this block returns
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        sawLater = laterRan;
    });
    releaser.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(sawEarlier);
    EXPECT_FALSE(sawLater);
    queue->sync([] {});
    EXPECT_TRUE(laterRan);
}

TEST(DispatchQueueTests, SyncReturnsTheResultAndPassesExceptionsOnWithoutLosingTheQueue) {
    const auto queue = DispatchQueue::create(QStringLiteral("test.result"));
    EXPECT_EQ(queue->sync([] { return 42; }), 42);
    EXPECT_THROW(queue->sync([] { throw platform::Error(QStringLiteral("Test"), 1); }), platform::Error);
    // The queue is free again after the exception.
    std::atomic<bool> ran = false;
    queue->async([&] { ran = true; });
    queue->sync([] {});
    EXPECT_TRUE(ran);
}

TEST(DispatchQueueTests, BarrierWaitsForEverythingSubmittedBefore) {
    const auto queue = DispatchQueue::create(QStringLiteral("test.barrier"));
    std::atomic<int> finished = 0;
    for (int i = 0; i < 50; ++i)
        queue->async([&] {
            std::this_thread::yield();
            ++finished;
        });
    int seen = -1;
    queue->barrier([&] { seen = finished; });
    EXPECT_EQ(seen, 50);
}

TEST(DispatchQueueTests, CurrentQueueIsKnownInsideBlocksAndNestedSyncs) {
    const auto outer = DispatchQueue::create(QStringLiteral("test.outer"));
    const auto inner = DispatchQueue::create(QStringLiteral("test.inner"));
    EXPECT_EQ(DispatchQueue::current(), nullptr);
    EXPECT_FALSE(outer->isCurrent());
    struct Seen {
        QString label;
        bool outerCurrent, innerCurrent;
    };
    std::vector<Seen> seen;
    outer->sync([&] {
        seen.push_back({DispatchQueue::current()->label(), outer->isCurrent(), inner->isCurrent()});
        inner->sync([&] {
            seen.push_back({DispatchQueue::current()->label(), outer->isCurrent(), inner->isCurrent()});
        });
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].label, QStringLiteral("test.outer"));
    EXPECT_TRUE(seen[0].outerCurrent);
    EXPECT_FALSE(seen[0].innerCurrent);
    EXPECT_EQ(seen[1].label, QStringLiteral("test.inner"));
    EXPECT_TRUE(seen[1].outerCurrent);   // the outer block is still running below
    EXPECT_TRUE(seen[1].innerCurrent);
    EXPECT_FALSE(outer->isCurrent());
}

TEST(DispatchQueueTests, AsyncAfterWaitsForTheQueueClock) {
    const auto clock = std::make_shared<ManualClock>();
    const auto queue = DispatchQueue::create(QStringLiteral("test.after"), QualityOfService::default_, clock);
    std::atomic<int> ran = 0;
    queue->asyncAfter(3s, [&] { ++ran; });
    queue->asyncAfter(clock->now() + 10s, [&] { ran += 10; });

    clock->advance(2999ms);
    queue->sync([] {});
    EXPECT_EQ(ran, 0);
    clock->advance(1ms);
    queue->sync([] {});
    EXPECT_EQ(ran, 1);
    clock->advance(7s);
    queue->sync([] {});
    EXPECT_EQ(ran, 11);
}

TEST(DispatchQueueTests, DelayedBlockKeepsItsQueueAlive) {
    const auto clock = std::make_shared<ManualClock>();
    std::atomic<bool> ran = false;
    std::weak_ptr<DispatchQueue> weakQueue;
    {
        const auto queue = DispatchQueue::create(QStringLiteral("test.released"), QualityOfService::default_, clock);
        weakQueue = queue;
        queue->asyncAfter(1s, [&] { ran = true; });
    }
    EXPECT_FALSE(weakQueue.expired());
    clock->advance(1s);
    EXPECT_TRUE(testsupport::eventually([&] { return ran.load(); }));
}

TEST(DispatchQueueTests, GlobalQueueGrowsWhenItsBlocksWaitForEachOther) {
    // Forty blocks that can only finish together: more than the machine has
    // cores, so the pool must add threads for blocks that wait.
    constexpr int count = 40;
    DispatchGroup group;
    std::atomic<int> arrived = 0;
    DispatchSemaphore allThere;
    for (int i = 0; i < count; ++i)
        DispatchQueue::global(QualityOfService::utility)->async(group, [&] {
            if (++arrived == count)
                for (int j = 0; j < count; ++j)
                    allThere.signal();
            allThere.wait();
        });
    EXPECT_EQ(group.wait(std::chrono::duration_cast<platform::Clock::Duration>(60s)),
              platform::DispatchTimeoutResult::success);
    EXPECT_EQ(arrived, count);
}

TEST(DispatchQueueTests, GlobalQueuesRunConcurrentlyAndSyncRunsInline) {
    const auto queue = DispatchQueue::global();
    EXPECT_FALSE(queue->isSerial());
    EXPECT_EQ(DispatchQueue::global(QualityOfService::utility)->qualityOfService(), QualityOfService::utility);
    std::thread::id ranOn;
    bool wasCurrent = false;
    queue->sync([&] {
        ranOn = std::this_thread::get_id();
        wasCurrent = queue->isCurrent();
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(wasCurrent);
}

TEST(DispatchQueueTests, QueueSpecificValuesAreMadeOncePerQueue) {
    const auto first = DispatchQueue::create(QStringLiteral("test.first"));
    const auto second = DispatchQueue::create(QStringLiteral("test.second"));
    static const char key = 0;
    std::atomic<int> made = 0;
    const auto make = [&]() -> std::shared_ptr<void> {
        ++made;
        return std::make_shared<int>(7);
    };
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<void>> values(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { values[static_cast<std::size_t>(i)] = first->specific(&key, make); });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(made, 1);
    for (const auto &value : values)
        EXPECT_EQ(value, values.front());
    EXPECT_EQ(second->specific(&key), nullptr);
}

using DispatchQueueDeathTests = ::testing::Test;

TEST(DispatchQueueDeathTests, SyncOntoTheQueueTheCallerRunsOnStopsWithAClearMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *name;
        std::function<void()> run;
    } cases[] = {
        {"directly", [] {
             const auto queue = DispatchQueue::create(QStringLiteral("test.self"));
             queue->sync([&] { queue->sync([] {}); });
         }},
        {"through another queue", [] {
             const auto queue = DispatchQueue::create(QStringLiteral("test.self"));
             const auto other = DispatchQueue::create(QStringLiteral("test.other"));
             queue->sync([&] { other->sync([&] { queue->sync([] {}); }); });
         }},
        {"from an asynchronous block", [] {
             const auto queue = DispatchQueue::create(QStringLiteral("test.self"));
             DispatchSemaphore never;
             queue->async([&] { queue->sync([] {}); });
             never.wait();
         }},
    };
    for (const auto &c : cases)
        EXPECT_DEATH(c.run(), "sync onto queue \"test.self\" from a block already running on it would deadlock")
            << c.name;
}

TEST(DispatchQueueDeathTests, BlockThatThrowsOnAQueueStopsWithItsLabel) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const auto queue = DispatchQueue::create(QStringLiteral("test.throws"));
            DispatchSemaphore never;
            queue->async([] { throw platform::Error(QStringLiteral("Test"), 1, QStringLiteral("broken")); });
            never.wait();
        },
        "queue \"test.throws\" threw an error nobody can catch: broken");
}
