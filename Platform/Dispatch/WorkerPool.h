#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dispatch/QualityOfService.h"
#include <functional>

namespace platform {

/// The threads behind the global queues and every serial queue. A block that
/// waits (for a synchronous dispatch, a group, a semaphore, an operation)
/// keeps its thread, so the pool adds a thread whenever work is queued and no
/// worker is idle, up to a generous limit; idle workers above the base count
/// leave after a while. More urgent work is taken first.
class ONDRIX_PLATFORM_EXPORT WorkerPool {
public:
    static WorkerPool &shared();

    void submit(QualityOfService qualityOfService, std::function<void()> work);

    /// Whether the calling thread is one of the pool's workers.
    [[nodiscard]] static bool isWorkerThread();

    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

private:
    WorkerPool();
    ~WorkerPool();
    struct State;
    State *d;
    void spawnWorkerLocked();
    void workerLoop();
};

} // namespace platform
