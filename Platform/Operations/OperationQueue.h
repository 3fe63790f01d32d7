#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dispatch/QualityOfService.h"
#include "Platform/Operations/Operation.h"
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

/// Runs operations on the worker pool (the main queue's on the main thread):
/// in the order they were added as far as their readiness allows, at most
/// `maxConcurrentOperationCount` at a time, none while suspended.
class ONDRIX_PLATFORM_EXPORT OperationQueue : public std::enable_shared_from_this<OperationQueue> {
public:
    /// The system picks the number: as many as the machine has cores.
    static constexpr int defaultMaxConcurrentOperationCount = -1;

    static std::shared_ptr<OperationQueue> create();
    /// The queue whose operations run on the main dispatch queue, one at a time.
    static std::shared_ptr<OperationQueue> main();

    ~OperationQueue();
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    /// An operation joins one queue once; adding it again, to this queue or
    /// another, or adding one that already started, is a programming error
    /// that stops the process.
    void addOperation(const OperationPtr &operation);
    /// Adds an operation that runs `block`.
    void addOperation(std::function<void()> block);
    /// Adds all, then, with `waitUntilFinished`, waits until each of them has
    /// finished.
    void addOperations(const std::vector<OperationPtr> &operations, bool waitUntilFinished);

    /// The operations that have not finished yet (waiting and executing), in
    /// the order they were added.
    [[nodiscard]] std::vector<OperationPtr> operations() const;
    [[nodiscard]] int operationCount() const;

    [[nodiscard]] int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count);

    /// A suspended queue starts no operation; those executing go on.
    [[nodiscard]] bool isSuspended() const;
    void setIsSuspended(bool isSuspended);

    /// Cancels every operation in the queue; those not started finish without
    /// doing their work.
    void cancelAllOperations();
    /// Blocks until the queue is empty. A suspended queue with operations
    /// never empties, so the wait would not end.
    void waitUntilAllOperationsAreFinished() const;

    [[nodiscard]] QString name() const;
    void setName(const QString &name);

    /// The urgency of the threads for operations that have none of their own.
    [[nodiscard]] QualityOfService qualityOfService() const;
    void setQualityOfService(QualityOfService qualityOfService);

private:
    friend class Operation;
    explicit OperationQueue(bool runsOnMainQueue);
    void operationStateDidChange();
    void operationDidFinish(const OperationPtr &operation);
    void startReadyOperations();

    struct State;
    std::unique_ptr<State> d;
};

} // namespace platform
