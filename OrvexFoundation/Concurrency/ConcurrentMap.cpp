#include "OrvexFoundation/Concurrency/ConcurrentMap.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include "Platform/Dispatch/WorkerPool.h"

namespace orvex::detail {

namespace {

/// One call's offer of work to the worker pool. Closed once its caller is
/// done: a helper that is taken up later leaves it alone.
struct ConcurrentMapJob {
    const std::function<void()> *work = nullptr;
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    bool closed = false;
};

void runOffered(ConcurrentMapJob &job) {
    {
        const std::lock_guard lock(job.mutex);
        if (job.closed)
            return;
        ++job.running;
    }
    try {
        (*job.work)();
    } catch (...) {
        // concurrentMap keeps each index's exception itself.
    }
    const std::lock_guard lock(job.mutex);
    if (--job.running == 0)
        job.ended.notify_all();
}

} // namespace

std::size_t concurrentMapProcessorCount() {
    static const std::size_t count = std::max(1U, std::thread::hardware_concurrency());
    return count;
}

void runWithHelpers(std::size_t helpers, const std::function<void()> &work) {
    auto job = std::make_shared<ConcurrentMapJob>();
    job->work = &work;
    for (std::size_t helper = 0; helper < helpers; ++helper)
        platform::WorkerPool::shared().submit(platform::QualityOfService::userInitiated, [job] { runOffered(*job); });
    work();
    std::unique_lock lock(job->mutex);
    job->closed = true;
    job->ended.wait(lock, [&job] { return job->running == 0; });
}

} // namespace orvex::detail
