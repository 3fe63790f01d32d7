#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include <benchmark/benchmark.h>

using platform::DispatchGroup;
using platform::DispatchQueue;

// Submitting to a serial queue and waiting for the batch: the cost of the
// hand-off to the worker pool per block.
static void BM_SerialQueueAsyncBatch(benchmark::State &state) {
    const auto queue = DispatchQueue::create(QStringLiteral("benchmark.serial"));
    const auto batch = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i)
            queue->async([] {});
        queue->sync([] {});
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_SerialQueueAsyncBatch)->Arg(1)->Arg(100)->Arg(10000);

// A synchronous dispatch onto an idle serial queue: the common "read under
// the queue" path of every component.
static void BM_SerialQueueSyncOnIdleQueue(benchmark::State &state) {
    const auto queue = DispatchQueue::create(QStringLiteral("benchmark.sync"));
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(queue->sync([&] { return ++value; }));
}
BENCHMARK(BM_SerialQueueSyncOnIdleQueue);

static void BM_GlobalQueueGroupFanOut(benchmark::State &state) {
    const auto batch = state.range(0);
    for (auto _ : state) {
        DispatchGroup group;
        for (int64_t i = 0; i < batch; ++i)
            DispatchQueue::global()->async(group, [] {});
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_GlobalQueueGroupFanOut)->Arg(100)->Arg(10000);
