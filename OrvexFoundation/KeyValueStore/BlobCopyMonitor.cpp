/*
 * Keeps a per-thread chain of monitors: construction makes a monitor current and destruction
 * restores the one before it, so monitors must be destroyed in reverse order of creation.
 */
#include "OrvexFoundation/KeyValueStore/BlobCopyMonitor.h"

namespace orvex {

namespace {

thread_local BlobCopyMonitor *currentMonitor = nullptr;

} // namespace

BlobCopyMonitor::BlobCopyMonitor(Handler handler) : m_handler(std::move(handler)), m_outer(currentMonitor) {
    currentMonitor = this;
}

BlobCopyMonitor::~BlobCopyMonitor() { currentMonitor = m_outer; }

bool BlobCopyMonitor::report(qint64 copied, qint64 size) {
    const BlobCopyMonitor *monitor = currentMonitor;
    return !monitor || !monitor->m_handler || monitor->m_handler(copied, size);
}

} // namespace orvex
