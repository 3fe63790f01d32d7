/*
 * Waits out a delay, then listens for the network until a usable status or the time-out arrives.
 * begin() schedules watch() on the clock, and watch() sets up both the timer and the listener,
 * each leading to finish(). That method moves the ending onto one serial queue, where the first
 * caller ends the operation.
 */
#include "LibraryManager/Services/Sync/Dropbox/ReachabilityOperation.h"

#include <chrono>
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Network/NetworkReachabilityMonitor.h"

namespace ondrix {

namespace {

/// One serial queue for every instance, so stopping a monitor and ending an
/// operation never happen on two threads at once.
const platform::DispatchQueuePtr &finishQueue() {
    static const platform::DispatchQueuePtr queue =
        platform::DispatchQueue::create(QStringLiteral("com.tarvelo.ondrixfoundation.reachabilityoperation"));
    return queue;
}

// Turns fractional seconds into the clock's own unit; any part finer than its tick is cut off.
platform::Clock::Duration seconds(double value) {
    return std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(value));
}

} // namespace

ReachabilityOperation::ReachabilityOperation(std::shared_ptr<platform::NetworkReachabilityMonitor> reachabilityManager,
                                             double delay, double timeout, std::shared_ptr<platform::Clock> clock)
    : m_delay(delay), m_timeout(timeout), m_reachabilityManager(std::move(reachabilityManager)),
      m_clock(clock ? std::move(clock) : platform::Clock::shared()) {}

// Covers an operation destroyed before finish() has run, whose monitor could still be listening.
ReachabilityOperation::~ReachabilityOperation() {
    if (m_reachabilityManager)
        m_reachabilityManager->stopListening();
}

void ReachabilityOperation::begin() {
    // The pause runs on the clock rather than blocking the queue's thread;
    // the operation holds its queue all the same until it ends.
    const std::weak_ptr<ReachabilityOperation> weakSelf =
        std::static_pointer_cast<ReachabilityOperation>(shared_from_this());
    m_clock->callAt(m_clock->now() + seconds(m_delay), [weakSelf] {
        if (const auto self = weakSelf.lock())
            self->watch();
    });
}

void ReachabilityOperation::watch() {
    const std::weak_ptr<ReachabilityOperation> weakSelf =
        std::static_pointer_cast<ReachabilityOperation>(shared_from_this());
    // The time-out counts from the end of the delay: with the defaults it fires about 305 seconds
    // after begin(), not 300.
    m_clock->callAt(m_clock->now() + seconds(m_timeout), [weakSelf] {
        if (const auto self = weakSelf.lock())
            self->finish();
    });
    if (!m_reachabilityManager)
        return;
    // The listener is set before listening starts, so that the first status reported is not
    // missed.
    m_reachabilityManager->setListener([weakSelf](platform::NetworkReachabilityMonitor::Status status) {
        if (status == platform::NetworkReachabilityMonitor::Status::notReachable)
            return;
        if (const auto self = weakSelf.lock())
            self->finish();
    });
    m_reachabilityManager->startListening();
}

void ReachabilityOperation::finish() {
    const auto self = std::static_pointer_cast<ReachabilityOperation>(shared_from_this());
    // The block holds a strong reference, keeping the operation alive until it has ended.
    finishQueue()->async([self] {
        if (self->m_reachabilityManager)
            self->m_reachabilityManager->stopListening();
        // The timer is not cancelled when the network comes back first, so finish() can run twice;
        // exchange() returns false just once, and end() is called for that run alone.
        if (!self->m_finished.exchange(true))
            self->end();
    });
}

} // namespace ondrix
