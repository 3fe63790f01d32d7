#pragma once
#include "OrvexFoundationExport.h"
#include "OrvexFoundation/Core/Error.h"
#include "Platform/Operations/Operation.h"
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class OperationQueue;
}

namespace orvex {

/// An operation whose work finishes in a later callback: the queue starts it,
/// `begin()` sets the work going, and the operation stays executing (holding
/// its place in a queue of limited width) until `end(with:)` is called, from
/// any thread.
///
/// Before `begin()` the operation looks at why it should not run: cancelled,
/// interrupted, or an operation it requires the success of ended with an
/// error. Then it skips its work and ends at once with that error, so its end
/// blocks run and its own dependents still go on.
class ORVEX_FOUNDATION_EXPORT AsynchronousOperation : public platform::Operation {
public:
    /// Ends the operation with an error, or with success when null.
    using EndCallback = std::function<void(ErrorPointer error)>;
    /// The work of a plain instance: it calls `end` when done.
    using BeginBlock = std::function<void(const EndCallback &end)>;

    AsynchronousOperation();
    explicit AsynchronousOperation(BeginBlock beginBlock);
    ~AsynchronousOperation() override;

    void start() override;

    /// Starts the work. Subclasses override it; the base runs `beginBlock`,
    /// or ends at once without error when there is none.
    virtual void begin();
    /// Ends the operation, once: records the error, calls `endBlock` with it,
    /// then `willCompleteBlock`, then finishes (the completion block runs and
    /// dependents may start). Later calls are logged and ignored.
    virtual void end(ErrorPointer error = nullptr);
    /// Whether `end` has been called.
    [[nodiscard]] bool hasEnded() const;
    /// What `end` received; null before the end and on success.
    [[nodiscard]] ErrorPointer error() const;

    /// Asks the operation to stop. One that has not begun ends with the
    /// interruption error when its turn comes (it still waits for its
    /// dependencies, so order is kept); one that is working sees
    /// `isInterrupted()` and decides itself. No effect when not interruptable.
    void interrupt();
    [[nodiscard]] bool isInterrupted() const;
    [[nodiscard]] bool isInterruptable() const;
    void setIsInterruptable(bool isInterruptable);

    [[nodiscard]] BeginBlock beginBlock() const;
    void setBeginBlock(BeginBlock beginBlock);
    /// Runs when the operation is about to finish, after `error` is set.
    [[nodiscard]] std::function<void()> willCompleteBlock() const;
    void setWillCompleteBlock(std::function<void()> willCompleteBlock);
    /// Runs when the operation ends, with its error.
    [[nodiscard]] EndCallback endBlock() const;
    void setEndBlock(EndCallback endBlock);

    /// Waits for `successOf` (a dependency) and, when it ended with an error,
    /// skips the work and ends with that same error.
    void require(const std::shared_ptr<AsynchronousOperation> &successOf);

private:
    struct State;
    std::unique_ptr<State> d;
};

using AsynchronousOperationPtr = std::shared_ptr<AsynchronousOperation>;

/// Makes each operation require the success of the one before it, so the
/// last one's `error` is the first error of the chain.
ORVEX_FOUNDATION_EXPORT void chain(const std::vector<AsynchronousOperationPtr> &operations);

/// Adds an operation whose work is `block`; it finishes when the block's end
/// callback is called. Returns the operation.
ORVEX_FOUNDATION_EXPORT AsynchronousOperationPtr addAsynchronousOperation(platform::OperationQueue &queue,
                                                  AsynchronousOperation::BeginBlock block);
ORVEX_FOUNDATION_EXPORT AsynchronousOperationPtr addAsynchronousOperation(const std::shared_ptr<platform::OperationQueue> &queue,
                                                  AsynchronousOperation::BeginBlock block);

} // namespace orvex
