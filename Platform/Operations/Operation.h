#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dispatch/QualityOfService.h"
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Operation;
class OperationQueue;
using OperationPtr = std::shared_ptr<Operation>;

/// A unit of work for an `OperationQueue`. It becomes ready when every
/// dependency has finished (whether it succeeded or was cancelled) or when it
/// is cancelled itself, runs once, and finishes; the completion block runs
/// after that. An operation whose work ends in a later callback overrides
/// `start()` and calls `finish()` itself (see the asynchronous operation of
/// the utility framework).
class ONDRIX_PLATFORM_EXPORT Operation : public std::enable_shared_from_this<Operation> {
public:
    Operation();
    virtual ~Operation();
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

    /// Runs the operation: a cancelled one finishes at once without running
    /// `main()`. Starting an operation a second time does nothing. The queue
    /// calls it; call it yourself only for an operation that is in no queue.
    virtual void start();
    /// Asks the operation to stop. A cancelled operation that has not started
    /// becomes ready at once and finishes without doing its work; one that is
    /// executing learns of it through `isCancelled()`.
    virtual void cancel();

    [[nodiscard]] bool isCancelled() const;
    [[nodiscard]] bool isExecuting() const;
    [[nodiscard]] bool isFinished() const;
    [[nodiscard]] bool isReady() const;

    /// This operation does not become ready before `operation` finished. An
    /// operation may not depend on itself.
    void addDependency(const OperationPtr &operation);
    void removeDependency(const OperationPtr &operation);
    [[nodiscard]] std::vector<OperationPtr> dependencies() const;

    /// Runs once, after the operation finished, on the thread that finished it.
    [[nodiscard]] std::function<void()> completionBlock() const;
    void setCompletionBlock(std::function<void()> completionBlock);

    [[nodiscard]] QString name() const;
    void setName(const QString &name);

    /// The urgency of the thread the operation runs on; `default_` takes the
    /// queue's.
    [[nodiscard]] QualityOfService qualityOfService() const;
    void setQualityOfService(QualityOfService qualityOfService);

    /// Which waiting operation of a queue starts first: a higher priority
    /// passes operations of lower ones that have not started, whatever the
    /// order they were added in; among equals the order added holds. An
    /// operation already executing is never interrupted.
    enum class QueuePriority : int { veryLow = -8, low = -4, normal = 0, high = 4, veryHigh = 8 };
    [[nodiscard]] QueuePriority queuePriority() const;
    /// Only before the operation is added to a queue.
    void setQueuePriority(QueuePriority queuePriority);

    /// Blocks until the operation has finished. Called from the operation's
    /// own work it would wait forever.
    void waitUntilFinished() const;

protected:
    /// The work of an operation that is done when it returns.
    virtual void main();
    /// Moves a ready operation to executing; false when it was already
    /// started or has finished.
    bool beginExecuting();
    /// Marks the operation finished (once; later calls do nothing), runs the
    /// completion block, and lets its queue and dependents go on.
    void finish();

private:
    friend class OperationQueue;
    struct State;
    std::unique_ptr<State> d;

    /// Called by a queue when it takes the operation; false when it already
    /// belongs to a queue.
    bool attachToQueue(const std::shared_ptr<OperationQueue> &queue);
    void dependencyDidChange();
    void notifyQueue() const;
};

} // namespace platform
