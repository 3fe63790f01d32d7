#include "OrvexFoundation/Concurrency/ConcurrentMap.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace orvex::detail {

namespace {

/// One call's offer of work to the pool. Closed once its caller is done:
/// a helper that takes it up later leaves it alone.
struct ConcurrentMapJob {
    const std::function<void()> *work = nullptr;
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    bool closed = false;
};

/// Threads that wait for offered work; made as they are first needed, up to
/// a bound, and kept for the life of the process.
class ConcurrentMapPool {
public:
    static ConcurrentMapPool &shared() {
        // Never destroyed: its threads may still wait on it while the
        // process ends.
        static auto *const pool = new ConcurrentMapPool();
        return *pool;
    }

    void offer(const std::shared_ptr<ConcurrentMapJob> &job, std::size_t times) {
        const std::lock_guard lock(m_mutex);
        for (std::size_t time = 0; time < times; ++time)
            m_offers.push_back(job);
        while (m_threads < maximumThreads && m_idle + m_starting < m_offers.size()) {
            try {
                std::thread([this] { loop(); }).detach();
            } catch (const std::system_error &) {
                break;   // no thread to be had: the caller does the work
            }
            ++m_threads;
            ++m_starting;
        }
        m_available.notify_all();
    }

private:
    static constexpr std::size_t maximumThreads = 16;

    void loop() {
        std::unique_lock lock(m_mutex);
        --m_starting;
        for (;;) {
            ++m_idle;
            m_available.wait(lock, [this] { return !m_offers.empty(); });
            --m_idle;
            const std::shared_ptr<ConcurrentMapJob> job = std::move(m_offers.front());
            m_offers.pop_front();
            lock.unlock();
            run(*job);
            lock.lock();
        }
    }

    static void run(ConcurrentMapJob &job) {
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

    std::mutex m_mutex;
    std::condition_variable m_available;
    std::deque<std::shared_ptr<ConcurrentMapJob>> m_offers;
    std::size_t m_threads = 0;
    std::size_t m_idle = 0;
    std::size_t m_starting = 0;
};

} // namespace

std::size_t concurrentMapProcessorCount() {
    static const std::size_t count = std::max(1U, std::thread::hardware_concurrency());
    return count;
}

void runWithHelpers(std::size_t helpers, const std::function<void()> &work) {
    auto job = std::make_shared<ConcurrentMapJob>();
    job->work = &work;
    ConcurrentMapPool::shared().offer(job, helpers);
    work();
    std::unique_lock lock(job->mutex);
    job->closed = true;
    job->ended.wait(lock, [&job] { return job->running == 0; });
}

} // namespace orvex::detail
