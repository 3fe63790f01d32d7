/*
 * Keeps one queue of work per urgency rank and runs it on detached threads. Submitting queues the
 * work, starts a thread if too few are idle, and wakes a waiting one; each worker then loops,
 * taking from the most urgent queue that has work and running it unlocked. The counts decide when
 * threads start and leave, so they change under the same mutex as the queues.
 */
#include "Platform/Dispatch/WorkerPool.h"
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {
thread_local bool runsOnWorker = false;

constexpr auto idleLifetime = std::chrono::seconds(20);
} // namespace

struct WorkerPool::State {
    std::mutex mutex;
    std::condition_variable workAvailable;
    std::array<std::deque<std::function<void()>>, 5> queues;   // by urgency rank
    // The summed length of the five queues, so that a wait need not scan them.
    std::size_t queuedCount = 0;
    int threadCount = 0;
    int idleCount = 0;
    int baseThreadCount = 2;
    int maximumThreadCount = 64;
};

WorkerPool &WorkerPool::shared() {
    // Never destroyed: detached workers may run while the process exits.
    static auto *const pool = new WorkerPool();
    return *pool;
}

WorkerPool::WorkerPool() : d(new State) {
    // `hardware_concurrency()` may return 0, hence the floor of two. With 8 cores the limit stays
    // 64; with 32 it is 128.
    const int cores = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    d->baseThreadCount = cores;
    d->maximumThreadCount = std::max(64, cores * 4);
}

WorkerPool::~WorkerPool() { delete d; }

bool WorkerPool::isWorkerThread() { return runsOnWorker; }

void WorkerPool::submit(QualityOfService qualityOfService, std::function<void()> work) {
    {
        std::lock_guard lock(d->mutex);
        d->queues[static_cast<std::size_t>(urgencyRank(qualityOfService))].push_back(std::move(work));
        // Counted before the comparison below: with one idle worker, a first block gives 1 > 1 and
        // starts nothing; a second, queued before that worker wakes, gives 2 > 1 and starts a
        // thread.
        ++d->queuedCount;
        // Every queued block needs a worker that will take it; a worker that
        // is busy may be waiting for exactly this block.
        if (d->queuedCount > static_cast<std::size_t>(d->idleCount) && d->threadCount < d->maximumThreadCount)
            spawnWorkerLocked();
    }
    d->workAvailable.notify_one();
}

// The caller holds the mutex; the new thread waits for it at the top of its loop.
void WorkerPool::spawnWorkerLocked() {
    ++d->threadCount;
    ++d->idleCount;   // counts as idle until it takes its first block
    std::thread([this] { workerLoop(); }).detach();
}

void WorkerPool::workerLoop() {
    runsOnWorker = true;
    std::unique_lock lock(d->mutex);
    for (;;) {
        if (d->queuedCount == 0) {
            const bool woken = d->workAvailable.wait_for(lock, idleLifetime, [this] { return d->queuedCount > 0; });
            // A leaving worker drops out of both counts before it lets go of the lock, so no later
            // submit reckons with it.
            if (!woken && d->threadCount > d->baseThreadCount) {
                --d->threadCount;
                --d->idleCount;
                return;
            }
            continue;
        }
        std::function<void()> work;
        // Backwards, as the highest rank is the most urgent; within a rank, the oldest goes first.
        for (auto queue = d->queues.rbegin(); queue != d->queues.rend(); ++queue) {
            if (!queue->empty()) {
                work = std::move(queue->front());
                queue->pop_front();
                break;
            }
        }
        --d->queuedCount;
        --d->idleCount;
        lock.unlock();
        work();
        // Destroys the captures while the mutex is free, since their destructors may submit work
        // themselves.
        work = nullptr;
        lock.lock();
        ++d->idleCount;
    }
}

} // namespace platform
