#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform {

/// The main thread's serial queue. With a QCoreApplication its blocks are
/// posted into the Qt event loop; tests and command-line tools drain it with
/// `runUntilIdle()` and `runUntil()`.
class ONDRIX_PLATFORM_EXPORT MainDispatchQueue final : public DispatchQueue {
public:
    MainDispatchQueue();
    ~MainDispatchQueue() override;

    [[nodiscard]] bool isSerial() const override { return true; }
    [[nodiscard]] bool isCurrent() const override;
    [[nodiscard]] bool canBeDrainedHere() const override;
    void async(Block block) override;
    void sync(const Block &block) override;
    using DispatchQueue::async;
    using DispatchQueue::sync;

private:
    friend class MainDispatchQueueReceiver;
    void runUntilImpl(const std::function<bool()> &predicate, std::chrono::milliseconds timeout,
                      bool stopWhenIdle) override;
    /// Runs blocks until the queue is empty; returns whether it ran any.
    bool drainAvailable();
    void drainFromEventLoop();

    std::mutex m_mutex;
    std::condition_variable m_itemAdded;
    std::deque<Block> m_items;
    bool m_eventLoopDrainPosted = false;
    bool m_draining = false;   // main thread only
};

} // namespace platform
