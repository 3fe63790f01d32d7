#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/DispatchSemaphore.h"
#include "Platform/Dispatch/DispatchTestSupport.h"
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

using platform::DispatchQueue;
using namespace std::chrono_literals;

// The test runner's own thread is the main thread.

TEST(MainDispatchQueueTests, BlocksFromOtherThreadsRunOnTheMainThreadInOrder) {
    const auto main = DispatchQueue::main();
    ASSERT_TRUE(DispatchQueue::isMainThread());
    std::vector<int> order;   // main thread only
    bool allOnMainThread = true;
    std::thread producer([&] {
        EXPECT_FALSE(DispatchQueue::isMainThread());
        for (int i = 0; i < 100; ++i)
            main->async([&, i] {
                allOnMainThread = allOnMainThread && DispatchQueue::isMainThread() && main->isCurrent();
                order.push_back(i);
            });
    });
    EXPECT_TRUE(main->runUntil([&] { return order.size() == 100; }));
    producer.join();
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(allOnMainThread);
}

TEST(MainDispatchQueueTests, RunUntilIdleRunsBlocksThatBlocksSubmit) {
    const auto main = DispatchQueue::main();
    std::vector<QString> steps;
    main->async([&] {
        steps.push_back(QStringLiteral("first"));
        main->async([&] {
            steps.push_back(QStringLiteral("second"));
            main->async([&] { steps.push_back(QStringLiteral("third")); });
        });
    });
    main->runUntilIdle();
    EXPECT_EQ(steps, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
}

TEST(MainDispatchQueueTests, SyncFromAnotherThreadRunsOnTheMainThreadAndReturnsItsResult) {
    const auto main = DispatchQueue::main();
    std::atomic<bool> done = false;
    int result = 0;
    bool ranOnMain = false;
    std::thread worker([&] {
        result = main->sync([&] {
            ranOnMain = DispatchQueue::isMainThread();
            return 5;
        });
        done = true;
    });
    EXPECT_TRUE(main->runUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(result, 5);
    EXPECT_TRUE(ranOnMain);
}

TEST(MainDispatchQueueTests, RunningQtEventLoopRunsTheMainQueue) {
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds(20), &loop, [&] { loop.exit(1); });   // a hang guard only
    std::vector<int> order;
    std::thread producer([&] {
        for (int i = 0; i < 3; ++i)
            DispatchQueue::main()->async([&, i] { order.push_back(i); });
        DispatchQueue::main()->async([&] { loop.exit(0); });
    });
    EXPECT_EQ(loop.exec(), 0);
    producer.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(MainDispatchQueueTests, RunUntilGivesUpWhenTheConditionNeverHolds) {
    EXPECT_FALSE(DispatchQueue::main()->runUntil([] { return false; }, 5ms));
}

TEST(MainDispatchQueueTests, DelayedBlocksWaitForTheSharedClock) {
    testsupport::ScopedManualClock manual;
    const auto main = DispatchQueue::main();
    bool ran = false;
    main->asyncAfter(3s, [&] { ran = true; });
    manual.clock()->advance(2s);
    main->runUntilIdle();
    EXPECT_FALSE(ran);
    manual.clock()->advance(1s);
    main->runUntilIdle();
    EXPECT_TRUE(ran);
}

TEST(MainDispatchQueueDeathTests, SyncOntoTheMainQueueFromTheMainThreadStopsWithAClearMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(DispatchQueue::main()->sync([] {}), "sync onto the main queue from the main thread would deadlock");
}

TEST(MainDispatchQueueDeathTests, DrainingFromInsideAMainQueueBlockStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const auto main = DispatchQueue::main();
            main->async([&] { main->runUntilIdle(); });
            main->runUntilIdle();
        },
        "from inside one of its blocks");
}
