#include "OrvexFoundation/Concurrency/MainThread.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using platform::DispatchQueue;

// The test runner's own thread is the main thread.

TEST(MainThreadTests, OnTheMainThreadTheWorkRunsAtOnce) {
    bool ran = false;
    DispatchQueue::main()->async([] {});   // waiting main-queue work does not delay it
    orvex::executeSynchronouslyOnMainThread([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(orvex::executeSynchronouslyOnMainThread([] { return 3; }), 3);
    // Also from inside a main-queue block, where a dispatch would deadlock.
    bool nested = false;
    DispatchQueue::main()->async([&] { orvex::executeSynchronouslyOnMainThread([&] { nested = true; }); });
    DispatchQueue::main()->runUntilIdle();
    EXPECT_TRUE(nested);
}

TEST(MainThreadTests, FromAnotherThreadTheWorkRunsOnTheMainThreadAndTheCallerWaits) {
    std::atomic<bool> returned = false;
    bool ranOnMain = false;
    int result = 0;
    std::thread worker([&] {
        orvex::executeSynchronouslyOnMainThread([&] { ranOnMain = DispatchQueue::isMainThread(); });
        result = orvex::executeSynchronouslyOnMainThread([] { return 8; });
        returned = true;
    });
    EXPECT_TRUE(DispatchQueue::main()->runUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(result, 8);
}
