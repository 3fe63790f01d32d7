#include "Support/Platform/ManualClock.h"
#include "Platform/Dispatch/DispatchTestSupport.h"
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

using platform::Clock;
using platform::ManualClock;
using namespace std::chrono_literals;

namespace {

struct Recorder {
    std::mutex mutex;
    std::vector<int> calls;
    void add(int value) {
        std::lock_guard lock(mutex);
        calls.push_back(value);
    }
    std::vector<int> snapshot() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

} // namespace

TEST(ManualClockTests, AdvanceCallsExactlyTheDueActionsInDeadlineOrder) {
    ManualClock clock;
    const auto start = clock.now();
    Recorder recorder;
    clock.callAt(start + 300ms, [&] { recorder.add(3); });
    clock.callAt(start + 100ms, [&] { recorder.add(1); });
    clock.callAt(start + 200ms, [&] { recorder.add(2); });
    clock.callAt(start + 200ms, [&] { recorder.add(22); });   // equal deadlines keep their order

    clock.advance(199ms);
    EXPECT_EQ(recorder.snapshot(), (std::vector<int>{1}));
    clock.advance(1ms);
    EXPECT_EQ(recorder.snapshot(), (std::vector<int>{1, 2, 22}));
    clock.advance(1h);
    EXPECT_EQ(recorder.snapshot(), (std::vector<int>{1, 2, 22, 3}));
    EXPECT_EQ(clock.now(), start + 1h + 200ms);
    EXPECT_EQ(clock.pendingCallCount(), 0u);
}

TEST(ManualClockTests, CancelledActionsNeverRunAndPastDeadlinesRunWithoutAdvancing) {
    ManualClock clock;
    Recorder recorder;
    const auto dropped = clock.callAt(clock.now() + 10ms, [&] { recorder.add(1); });
    EXPECT_TRUE(clock.cancelCall(dropped));
    EXPECT_FALSE(clock.cancelCall(dropped));

    clock.callAt(clock.now() - 1s, [&] { recorder.add(2); });
    EXPECT_TRUE(testsupport::eventually([&] { return recorder.snapshot().size() == 1; }));
    clock.advance(1s);
    EXPECT_EQ(recorder.snapshot(), (std::vector<int>{2}));
}

TEST(ManualClockTests, ActionsAddedByDueActionsAreCalledBeforeAdvanceReturns) {
    ManualClock clock;
    Recorder recorder;
    clock.callAt(clock.now() + 10ms, [&] {
        recorder.add(1);
        clock.callAt(clock.now(), [&] { recorder.add(2); });
    });
    clock.advance(10ms);
    EXPECT_EQ(recorder.snapshot(), (std::vector<int>{1, 2}));
}

TEST(ManualClockTests, NegativeAndBackwardMovesLeaveTheTime) {
    ManualClock clock;
    const auto start = clock.now();
    clock.advance(-5s);
    clock.advanceTo(start - 1s);
    EXPECT_EQ(clock.now(), start);
    clock.advanceTo(start + 2s);
    EXPECT_EQ(clock.now(), start + 2s);
}

TEST(ManualClockTests, SharedClockCanBeReplacedAndRestored) {
    const auto system = Clock::shared();
    {
        testsupport::ScopedManualClock manual;
        EXPECT_EQ(Clock::shared(), manual.clock());
    }
    EXPECT_EQ(Clock::shared(), system);
    EXPECT_EQ(Clock::setShared(nullptr), Clock::system());
}

TEST(ManualClockTests, SystemClockCallsActionsOnItsOwnThread) {
    const auto clock = Clock::system();
    std::atomic<bool> called = false;
    std::atomic<bool> onCallerThread = false;
    const auto caller = std::this_thread::get_id();
    clock->callAt(clock->now(), [&] {
        onCallerThread = std::this_thread::get_id() == caller;
        called = true;
    });
    ASSERT_TRUE(testsupport::eventually([&] { return called.load(); }));
    EXPECT_FALSE(onCallerThread);
}
