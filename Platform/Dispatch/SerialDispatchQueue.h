#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform {

/// A serial queue that borrows a worker-pool thread while it has blocks, so a
/// queue without work costs no thread. A synchronous dispatch waits for its
/// turn, then holds the queue and runs the block on the caller's thread.
class ONDRIX_PLATFORM_EXPORT SerialDispatchQueue final : public DispatchQueue {
public:
    SerialDispatchQueue(const QString &label, QualityOfService qualityOfService, std::shared_ptr<Clock> clock);
    ~SerialDispatchQueue() override;

    [[nodiscard]] bool isSerial() const override { return true; }
    void async(Block block) override;
    void sync(const Block &block) override;
    using DispatchQueue::async;
    using DispatchQueue::sync;

private:
    /// A synchronous caller waiting for its turn.
    struct Turn {
        std::mutex mutex;
        std::condition_variable granted;
        bool isGranted = false;
    };
    struct Item {
        Block block;     // an asynchronous block, or
        Turn *turn;      // the turn of a synchronous caller
    };
    enum class State { idle, draining, held };

    void drain();
    void release();
    void scheduleDrainLocked();

    std::mutex m_mutex;
    std::deque<Item> m_items;
    State m_state = State::idle;
};

} // namespace platform
