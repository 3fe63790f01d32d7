#include "Platform/Dispatch/SerialDispatchQueue.h"
#include "Platform/Dispatch/DispatchFatal.h"
#include "Platform/Dispatch/WorkerPool.h"

namespace platform {

SerialDispatchQueue::SerialDispatchQueue(const QString &label, QualityOfService qualityOfService,
                                         std::shared_ptr<Clock> clock)
    : DispatchQueue(label, qualityOfService, std::move(clock)) {}

SerialDispatchQueue::~SerialDispatchQueue() = default;

void SerialDispatchQueue::async(Block block) {
    std::lock_guard lock(m_mutex);
    m_items.push_back(Item{std::move(block), nullptr});
    if (m_state == State::idle)
        scheduleDrainLocked();
}

void SerialDispatchQueue::scheduleDrainLocked() {
    m_state = State::draining;
    // The drain keeps the queue alive until it has run what it found.
    WorkerPool::shared().submit(qualityOfService(), [self = std::static_pointer_cast<SerialDispatchQueue>(
                                                         shared_from_this())] { self->drain(); });
}

void SerialDispatchQueue::drain() {
    CurrentQueueScope scope(this);
    std::unique_lock lock(m_mutex);
    while (!m_items.empty()) {
        Item item = std::move(m_items.front());
        m_items.pop_front();
        if (item.turn) {
            // Hand the queue to the synchronous caller; it drains on when done.
            m_state = State::held;
            lock.unlock();
            // Notified under the turn's lock: once it sees the grant, the
            // caller may leave and take its turn off its stack.
            std::lock_guard turnLock(item.turn->mutex);
            item.turn->isGranted = true;
            item.turn->granted.notify_one();
            return;
        }
        lock.unlock();
        runSubmitted(item.block);
        item.block = nullptr;   // its captures go before the next block runs
        lock.lock();
    }
    m_state = State::idle;
}

void SerialDispatchQueue::release() {
    std::lock_guard lock(m_mutex);
    if (m_items.empty())
        m_state = State::idle;
    else
        scheduleDrainLocked();
}

void SerialDispatchQueue::sync(const Block &block) {
    if (threadIsInside(this))
        dispatchFatal(QStringLiteral("sync onto queue \"%1\" from a block already running on it would deadlock")
                          .arg(label()));
    {
        std::unique_lock lock(m_mutex);
        if (m_state == State::idle) {
            m_state = State::held;
        } else {
            Turn turn;
            m_items.push_back(Item{nullptr, &turn});
            lock.unlock();
            std::unique_lock turnLock(turn.mutex);
            turn.granted.wait(turnLock, [&] { return turn.isGranted; });
        }
    }
    struct Release {
        SerialDispatchQueue *queue;
        ~Release() { queue->release(); }
    } release{this};
    CurrentQueueScope scope(this);
    block();
}

} // namespace platform
