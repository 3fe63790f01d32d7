#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace platform {

/// A process-wide concurrent queue: each block goes straight to the worker
/// pool. A synchronous dispatch runs the block on the calling thread at once,
/// since nothing on a concurrent queue has to finish first.
class ONDRIX_PLATFORM_EXPORT GlobalDispatchQueue final : public DispatchQueue {
public:
    explicit GlobalDispatchQueue(QualityOfService qualityOfService);
    ~GlobalDispatchQueue() override;

    [[nodiscard]] bool isSerial() const override { return false; }
    void async(Block block) override;
    void sync(const Block &block) override;
    using DispatchQueue::async;
    using DispatchQueue::sync;
};

} // namespace platform
