#include "OrvexFoundation/Concurrency/QueueTimers.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include <benchmark/benchmark.h>

using namespace std::chrono_literals;

// Rescheduling a pending delaying timer: what a burst of store changes costs
// the revision manager per change.
static void BM_DelayingTimerReschedule(benchmark::State &state) {
    const auto queue = platform::DispatchQueue::create(QStringLiteral("benchmark.timers"));
    const QString name = QStringLiteral("process_delay");
    for (auto _ : state)
        orvex::scheduleDelayingTimer(queue, name, 500ms, std::nullopt, 15s, [] {});
    orvex::cancelAllTimers(queue);
}
BENCHMARK(BM_DelayingTimerReschedule);

static void BM_ThrottlingTimerWhilePending(benchmark::State &state) {
    const auto queue = platform::DispatchQueue::create(QStringLiteral("benchmark.throttle"));
    const QString name = QStringLiteral("throttle");
    orvex::scheduleThrottlingTimer(queue, name, 1h, [] {});   // the first run goes at once
    queue->sync([] {});
    for (auto _ : state)
        orvex::scheduleThrottlingTimer(queue, name, 1h, [] {});
    orvex::cancelAllTimers(queue);
}
BENCHMARK(BM_ThrottlingTimerWhilePending);
