#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperationError.h"
#include "Platform/Operations/OperationQueue.h"
#include <QLoggingCategory>
#include <atomic>
#include <mutex>

namespace orvex {

Q_LOGGING_CATEGORY(asynchronousOperationLog, "orvex.concurrency.operation")

struct AsynchronousOperation::State {
    mutable std::mutex mutex;
    bool hasEnded = false;
    ErrorPointer error;
    std::atomic<bool> isInterrupted = false;
    std::atomic<bool> isInterruptable = true;
    BeginBlock beginBlock;
    std::function<void()> willCompleteBlock;
    EndCallback endBlock;
    std::vector<std::shared_ptr<AsynchronousOperation>> required;
};

AsynchronousOperation::AsynchronousOperation() : d(std::make_unique<State>()) {}

AsynchronousOperation::AsynchronousOperation(BeginBlock beginBlock) : AsynchronousOperation() {
    d->beginBlock = std::move(beginBlock);
}

AsynchronousOperation::~AsynchronousOperation() = default;

void AsynchronousOperation::start() {
    if (!beginExecuting())
        return;
    ErrorPointer reason;
    if (isCancelled()) {
        reason = AsynchronousOperationError::cancelled();
    } else if (isInterrupted()) {
        reason = AsynchronousOperationError::interrupted();
    } else {
        // Lock order: an operation, then those it requires (which never lock
        // their dependents).
        std::lock_guard lock(d->mutex);
        for (const auto &operation : d->required) {
            if ((reason = operation->error()))
                break;
        }
    }
    if (reason) {
        end(reason);
        return;
    }
    begin();
}

void AsynchronousOperation::begin() {
    BeginBlock block;
    {
        std::lock_guard lock(d->mutex);
        block = std::move(d->beginBlock);   // runs once; what it holds goes with it
        d->beginBlock = nullptr;
    }
    if (!block) {
        end(nullptr);
        return;
    }
    const auto self = std::static_pointer_cast<AsynchronousOperation>(shared_from_this());
    block([self](ErrorPointer error) { self->end(std::move(error)); });
}

void AsynchronousOperation::end(ErrorPointer error) {
    std::function<void()> willComplete;
    EndCallback endCallback;
    {
        std::lock_guard lock(d->mutex);
        if (d->hasEnded) {
            qCWarning(asynchronousOperationLog).noquote()
                << "Operation" << name() << "was ended a second time; ignoring the later end"
                << (error ? error->description() : QStringLiteral("(no error)"));
            return;
        }
        d->hasEnded = true;
        d->error = error;
        // Taken out: blocks that hold the operation must not keep it alive.
        willComplete = std::move(d->willCompleteBlock);
        d->willCompleteBlock = nullptr;
        endCallback = std::move(d->endBlock);
        d->endBlock = nullptr;
    }
    if (endCallback)
        endCallback(error);
    if (willComplete)
        willComplete();
    finish();
}

bool AsynchronousOperation::hasEnded() const {
    std::lock_guard lock(d->mutex);
    return d->hasEnded;
}

ErrorPointer AsynchronousOperation::error() const {
    std::lock_guard lock(d->mutex);
    return d->error;
}

void AsynchronousOperation::interrupt() {
    if (d->isInterruptable)
        d->isInterrupted = true;
}

bool AsynchronousOperation::isInterrupted() const { return d->isInterrupted; }

bool AsynchronousOperation::isInterruptable() const { return d->isInterruptable; }

void AsynchronousOperation::setIsInterruptable(bool isInterruptable) { d->isInterruptable = isInterruptable; }

AsynchronousOperation::BeginBlock AsynchronousOperation::beginBlock() const {
    std::lock_guard lock(d->mutex);
    return d->beginBlock;
}

void AsynchronousOperation::setBeginBlock(BeginBlock beginBlock) {
    BeginBlock previous;
    std::lock_guard lock(d->mutex);
    previous = std::exchange(d->beginBlock, std::move(beginBlock));
}

std::function<void()> AsynchronousOperation::willCompleteBlock() const {
    std::lock_guard lock(d->mutex);
    return d->willCompleteBlock;
}

void AsynchronousOperation::setWillCompleteBlock(std::function<void()> willCompleteBlock) {
    std::function<void()> previous;
    std::lock_guard lock(d->mutex);
    previous = std::exchange(d->willCompleteBlock, std::move(willCompleteBlock));
}

AsynchronousOperation::EndCallback AsynchronousOperation::endBlock() const {
    std::lock_guard lock(d->mutex);
    return d->endBlock;
}

void AsynchronousOperation::setEndBlock(EndCallback endBlock) {
    EndCallback previous;
    std::lock_guard lock(d->mutex);
    previous = std::exchange(d->endBlock, std::move(endBlock));
}

void AsynchronousOperation::require(const std::shared_ptr<AsynchronousOperation> &successOf) {
    if (!successOf || successOf.get() == this)
        return;
    {
        std::lock_guard lock(d->mutex);
        d->required.push_back(successOf);
    }
    addDependency(successOf);
}

void chain(const std::vector<AsynchronousOperationPtr> &operations) {
    for (std::size_t index = 1; index < operations.size(); ++index)
        operations[index]->require(operations[index - 1]);
}

AsynchronousOperationPtr addAsynchronousOperation(platform::OperationQueue &queue,
                                                  AsynchronousOperation::BeginBlock block) {
    auto operation = std::make_shared<AsynchronousOperation>(std::move(block));
    queue.addOperation(operation);
    return operation;
}

AsynchronousOperationPtr addAsynchronousOperation(const std::shared_ptr<platform::OperationQueue> &queue,
                                                  AsynchronousOperation::BeginBlock block) {
    return addAsynchronousOperation(*queue, std::move(block));
}

} // namespace orvex
