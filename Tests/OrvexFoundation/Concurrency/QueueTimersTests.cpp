#include "OrvexFoundation/Concurrency/QueueTimers.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/DispatchSemaphore.h"
#include "Support/Platform/ManualClock.h"
#include <gtest/gtest.h>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using platform::Clock;
using platform::DispatchQueue;
using platform::DispatchQueuePtr;
using platform::ManualClock;
using platform::QualityOfService;
using namespace std::chrono_literals;

namespace {

/// A serial queue on a manual clock, and the moments (in milliseconds since
/// the start) at which timer handlers ran on it.
class TimerFixture : public ::testing::Test {
protected:
    TimerFixture()
        : clock(std::make_shared<ManualClock>()),
          queue(DispatchQueue::create(QStringLiteral("test.timers"), QualityOfService::default_, clock)),
          start(clock->now()) {}

    /// A handler that records when it ran (on the queue) under `tag`.
    std::function<void()> record(const QString &tag = QStringLiteral("run")) {
        return [this, tag] {
            std::lock_guard lock(mutex);
            runs.push_back({tag, elapsedMilliseconds()});
        };
    }

    long elapsedMilliseconds() const {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - start).count());
    }

    /// Moves the clock in steps of at most 10 ms and lets the queue run what
    /// fell due after each, so handlers see the moment they were due.
    void advance(Clock::Duration duration) {
        queue->sync([] {});
        do {
            const auto step = std::min<Clock::Duration>(duration, 10ms);
            clock->advance(step);
            queue->sync([] {});
            duration -= step;
        } while (duration > Clock::Duration::zero());
    }

    std::vector<long> runTimes(const QString &tag = QStringLiteral("run")) {
        std::lock_guard lock(mutex);
        std::vector<long> times;
        for (const auto &run : runs)
            if (run.first == tag)
                times.push_back(run.second);
        return times;
    }

    std::shared_ptr<ManualClock> clock;
    DispatchQueuePtr queue;
    Clock::TimePoint start;
    std::mutex mutex;
    std::vector<std::pair<QString, long>> runs;
};

using DelayingTimerTests = TimerFixture;
using ThrottlingTimerTests = TimerFixture;
using RepeatingTimerTests = TimerFixture;
using TimerCancellationTests = TimerFixture;

} // namespace

TEST_F(DelayingTimerTests, BurstGivesOneRunAnIntervalAfterTheLastScheduling) {
    for (int i = 0; i < 10; ++i) {
        orvex::scheduleDelayingTimer(queue, "delay", 500ms, std::nullopt, std::nullopt, record());
        advance(100ms);
    }
    // The last scheduling was at 900 ms.
    advance(399ms);
    EXPECT_TRUE(runTimes().empty());
    advance(1ms);
    EXPECT_EQ(runTimes(), (std::vector<long>{1400}));
    advance(10s);
    EXPECT_EQ(runTimes(), (std::vector<long>{1400}));
}

TEST_F(DelayingTimerTests, SteadyStreamStillRunsAtLeastEveryMaximumDelay) {
    // A scheduling every 100 ms for 6 s, each wanting a quiet 500 ms that never comes.
    for (int i = 0; i <= 60; ++i) {
        orvex::scheduleDelayingTimer(queue, "delay", 500ms, std::nullopt, 2s, record());
        advance(100ms);
    }
    advance(1s);
    // Capped at 2 s after the first pending scheduling; then the stream's end.
    EXPECT_EQ(runTimes(), (std::vector<long>{2000, 4000, 6000, 6500}));
}

TEST_F(DelayingTimerTests, SinceMovesTheStartOfTheIntervalAndTheMaximumDelay) {
    orvex::scheduleDelayingTimer(queue, "earlier", 500ms, clock->now() - 300ms, std::nullopt, record("earlier"));
    orvex::scheduleDelayingTimer(queue, "later", 500ms, clock->now() + 1s, std::nullopt, record("later"));
    orvex::scheduleDelayingTimer(queue, "capped", 500ms, clock->now() - 2s, 1s, record("capped"));
    advance(0ms);
    EXPECT_EQ(runTimes("capped"), (std::vector<long>{0}));   // overdue: runs at once
    advance(200ms);
    EXPECT_EQ(runTimes("earlier"), (std::vector<long>{200}));
    advance(1300ms);
    EXPECT_EQ(runTimes("later"), (std::vector<long>{1500}));
}

TEST_F(DelayingTimerTests, LatestHandlerIsTheOneThatRuns) {
    orvex::scheduleDelayingTimer(queue, "delay", 100ms, std::nullopt, std::nullopt, record("first"));
    orvex::scheduleDelayingTimer(queue, "delay", 100ms, std::nullopt, std::nullopt, record("second"));
    advance(100ms);
    EXPECT_TRUE(runTimes("first").empty());
    EXPECT_EQ(runTimes("second"), (std::vector<long>{100}));
}

TEST_F(DelayingTimerTests, HandlerMayScheduleItsOwnNameAgain) {
    std::function<void()> again = [this, &again] {
        record()();
        if (runTimes().size() < 3)
            orvex::scheduleDelayingTimer(queue, "chain", 1s, std::nullopt, std::nullopt, again);
    };
    orvex::scheduleDelayingTimer(queue, "chain", 1s, std::nullopt, std::nullopt, again);
    for (int i = 0; i < 5; ++i)
        advance(1s);
    EXPECT_EQ(runTimes(), (std::vector<long>{1000, 2000, 3000}));
}

TEST_F(ThrottlingTimerTests, RunsAreSpacedAndTheLastSchedulingAlwaysGetsARun) {
    // A scheduling every 100 ms for 2.5 s with a separation of 1 s.
    for (int i = 0; i < 25; ++i) {
        orvex::scheduleThrottlingTimer(queue, "throttle", 1s, record());
        advance(100ms);
    }
    // The last scheduling (2.4 s) came after the run at 2 s: it gets one at 3 s.
    advance(5s);
    EXPECT_EQ(runTimes(), (std::vector<long>{0, 1000, 2000, 3000}));

    // After a quiet time the next scheduling runs at once.
    orvex::scheduleThrottlingTimer(queue, "throttle", 1s, record());
    advance(0ms);
    EXPECT_EQ(runTimes().back(), 7500);
}

TEST_F(ThrottlingTimerTests, SchedulingWhileTheHandlerRunsGetsAnotherRun) {
    bool scheduledFromHandler = false;
    std::function<void()> handler = [&] {
        record()();
        if (!scheduledFromHandler) {
            scheduledFromHandler = true;
            orvex::scheduleThrottlingTimer(queue, "throttle", 1s, handler);
        }
    };
    orvex::scheduleThrottlingTimer(queue, "throttle", 1s, handler);
    advance(0ms);
    advance(3s);
    EXPECT_EQ(runTimes(), (std::vector<long>{0, 1000}));
}

TEST_F(ThrottlingTimerTests, SchedulingBeforeThePendingRunStartsAddsNoRun) {
    orvex::scheduleThrottlingTimer(queue, "throttle", 1s, record());
    advance(0ms);
    for (int i = 0; i < 3; ++i)
        orvex::scheduleThrottlingTimer(queue, "throttle", 1s, record());
    advance(5s);
    EXPECT_EQ(runTimes(), (std::vector<long>{0, 1000}));
}

TEST_F(ThrottlingTimerTests, CancelledThrottleStillKeepsItsDistanceFromTheLastRun) {
    orvex::scheduleThrottlingTimer(queue, "throttle", 1s, record());
    advance(100ms);
    orvex::scheduleThrottlingTimer(queue, "throttle", 1s, record());
    orvex::cancelTimer(queue, "throttle", false);
    advance(200ms);
    orvex::cancelAllTimers(queue);
    orvex::scheduleThrottlingTimer(queue, "throttle", 1s, record());
    advance(2s);
    EXPECT_EQ(runTimes(), (std::vector<long>{0, 1000}));
}

TEST_F(RepeatingTimerTests, RunsEveryIntervalUntilCancelledAndFoldsMissedRuns) {
    orvex::scheduleRepeatingTimer(queue, "tick", 1s, std::nullopt, true, record());
    advance(3s);
    // The queue is busy while three ticks fall due: they fold into one run.
    platform::DispatchSemaphore busy;
    queue->async([&] { busy.wait(); });
    clock->advance(3500ms);
    busy.signal();
    advance(500ms);
    orvex::cancelTimer(queue, "tick", false);
    advance(5s);
    EXPECT_EQ(runTimes(), (std::vector<long>{1000, 2000, 3000, 6500, 7000}));
}

TEST_F(TimerCancellationTests, CancelDropsPendingRunsOfThatNameOnly) {
    orvex::scheduleDelayingTimer(queue, "dropped", 1s, std::nullopt, std::nullopt, record("dropped"));
    orvex::scheduleThrottlingTimer(queue, "throttle", 1s, record("throttle"));
    advance(0ms);
    orvex::scheduleThrottlingTimer(queue, "throttle", 1s, record("throttle"));   // pending at 1 s
    orvex::scheduleDelayingTimer(queue, "kept", 1s, std::nullopt, std::nullopt, record("kept"));
    orvex::cancelTimer(queue, "dropped", false);
    orvex::cancelTimer(queue, "throttle", false);
    orvex::cancelTimer(queue, "unknown", true);
    advance(2s);
    EXPECT_TRUE(runTimes("dropped").empty());
    EXPECT_EQ(runTimes("throttle"), (std::vector<long>{0}));
    EXPECT_EQ(runTimes("kept"), (std::vector<long>{1000}));
}

TEST_F(TimerCancellationTests, CancelAllDropsEveryPendingRun) {
    for (const auto *name : {"a", "b", "c"})
        orvex::scheduleDelayingTimer(queue, name, 1s, std::nullopt, std::nullopt, record());
    orvex::scheduleRepeatingTimer(queue, "tick", 1s, std::nullopt, false, record());
    orvex::cancelAllTimers(queue);
    advance(3s);
    EXPECT_TRUE(runTimes().empty());
}

TEST_F(TimerCancellationTests, RunAlreadyHandedToTheQueueIsDroppedByACancelBeforeItStarts) {
    orvex::scheduleDelayingTimer(queue, "late", 1s, std::nullopt, std::nullopt, record());
    platform::DispatchSemaphore busy;
    queue->async([&] { busy.wait(); });
    clock->advance(1s);   // the run now waits behind the busy block
    orvex::cancelTimer(queue, "late", false);
    busy.signal();
    advance(2s);
    EXPECT_TRUE(runTimes().empty());
}

TEST_F(TimerCancellationTests, NamesBelongToTheirQueue) {
    const auto other = DispatchQueue::create(QStringLiteral("test.timers.other"), QualityOfService::default_, clock);
    std::atomic<int> otherRuns = 0;
    orvex::scheduleDelayingTimer(queue, "shared", 1s, std::nullopt, std::nullopt, record());
    orvex::scheduleDelayingTimer(other, "shared", 1s, std::nullopt, std::nullopt, [&] { ++otherRuns; });
    orvex::cancelTimer(other, "shared", false);
    advance(1s);
    other->sync([] {});
    EXPECT_EQ(runTimes(), (std::vector<long>{1000}));
    EXPECT_EQ(otherRuns, 0);
}

TEST_F(TimerCancellationTests, TimerOfAnotherKindReplacesTheName) {
    orvex::scheduleRepeatingTimer(queue, "name", 1s, std::nullopt, false, record("repeating"));
    orvex::scheduleDelayingTimer(queue, "name", 2s, std::nullopt, std::nullopt, record("delaying"));
    advance(5s);
    EXPECT_TRUE(runTimes("repeating").empty());
    EXPECT_EQ(runTimes("delaying"), (std::vector<long>{2000}));
}

TEST(QueueTimersTests, SynchronousCancelWaitsForARunningHandlerOnAConcurrentQueue) {
    const auto queue = DispatchQueue::global(QualityOfService::utility);
    platform::DispatchSemaphore started, release;
    std::atomic<bool> handlerReturned = false;
    const QString name = QStringLiteral("test.synchronous.cancel.%1").arg(reinterpret_cast<quintptr>(&started));
    orvex::scheduleDelayingTimer(queue, name, 0ms, std::nullopt, std::nullopt, [&] {
        started.signal();
        release.wait();
        handlerReturned = true;
    });
    started.wait();
    auto cancelling = std::async(std::launch::async, [&] { orvex::cancelTimer(queue, name, true); });
    for (int i = 0; i < 2000; ++i) {
        ASSERT_NE(cancelling.wait_for(0s), std::future_status::ready) << "returned while the handler still ran";
        std::this_thread::yield();
    }
    release.signal();
    cancelling.get();
    EXPECT_TRUE(handlerReturned);
}

TEST(QueueTimersTests, HandlerCancellingItsOwnTimerSynchronouslyDoesNotWaitForItself) {
    const auto queue = DispatchQueue::global(QualityOfService::utility);
    const QString name = QStringLiteral("test.self.cancel.%1").arg(reinterpret_cast<quintptr>(&queue));
    platform::DispatchSemaphore done;
    orvex::scheduleDelayingTimer(queue, name, 0ms, std::nullopt, std::nullopt, [&] {
        orvex::cancelTimer(queue, name, true);
        done.signal();
    });
    // Waiting for itself would block the handler for good: the bound turns
    // that into a failure here rather than a hung test.
    ASSERT_EQ(done.wait(std::chrono::seconds(30)), platform::DispatchTimeoutResult::success);
}
