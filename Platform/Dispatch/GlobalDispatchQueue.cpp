/*
 * Runs blocks with no order among them: an asynchronous block goes to the shared worker pool at
 * this queue's urgency, a synchronous one runs in place. Both paths open a current-queue scope
 * before the block starts.
 */
#include "Platform/Dispatch/GlobalDispatchQueue.h"
#include "Platform/Dispatch/WorkerPool.h"

namespace platform {

namespace {
QString labelFor(QualityOfService qualityOfService) {
    switch (qualityOfService) {
    case QualityOfService::background: return QStringLiteral("global.background");
    case QualityOfService::utility: return QStringLiteral("global.utility");
    case QualityOfService::default_: return QStringLiteral("global.default");
    case QualityOfService::userInitiated: return QStringLiteral("global.user-initiated");
    case QualityOfService::userInteractive: return QStringLiteral("global.user-interactive");
    }
    // Reached only by a value that is none of the enumerators.
    return QStringLiteral("global");
}
} // namespace

GlobalDispatchQueue::GlobalDispatchQueue(QualityOfService qualityOfService)
    : DispatchQueue(labelFor(qualityOfService), qualityOfService, nullptr) {}

GlobalDispatchQueue::~GlobalDispatchQueue() = default;

void GlobalDispatchQueue::async(Block block) {
    // The work captures a bare `this`, so the queue must outlive whatever it has submitted.
    WorkerPool::shared().submit(qualityOfService(), [this, block = std::move(block)] {
        CurrentQueueScope scope(this);
        runSubmitted(block);
    });
}

void GlobalDispatchQueue::sync(const Block &block) {
    CurrentQueueScope scope(this);
    block();
}

} // namespace platform
