#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperationError.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/DispatchSemaphore.h"
#include "Platform/Operations/OperationQueue.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using orvex::AsynchronousOperation;
using orvex::AsynchronousOperationError;
using orvex::AsynchronousOperationPtr;
using orvex::ErrorPointer;
using platform::DispatchQueue;
using platform::DispatchSemaphore;
using platform::OperationQueue;

namespace {

struct Journal {
    std::mutex mutex;
    std::vector<QString> entries;
    void add(const QString &entry) {
        std::lock_guard lock(mutex);
        entries.push_back(entry);
    }
    std::vector<QString> snapshot() {
        std::lock_guard lock(mutex);
        return entries;
    }
};

/// An operation that records its begin and ends from another thread with
/// the given error.
AsynchronousOperationPtr step(Journal &journal, const QString &name, ErrorPointer error = nullptr) {
    auto operation = std::make_shared<AsynchronousOperation>(
        [&journal, name, error](const AsynchronousOperation::EndCallback &end) {
            journal.add(QStringLiteral("begin ") + name);
            DispatchQueue::global()->async([&journal, name, error, end] {
                journal.add(QStringLiteral("end ") + name);
                end(error);
            });
        });
    operation->setName(name);
    return operation;
}

ErrorPointer failure(int code) { return std::make_shared<const platform::Error>(QStringLiteral("Test"), code); }

std::shared_ptr<OperationQueue> serialQueue() {
    auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    return queue;
}

} // namespace

TEST(AsynchronousOperationTests, StaysExecutingAfterBeginUntilEndIsCalledFromAnotherThread) {
    const auto queue = OperationQueue::create();
    DispatchSemaphore begun;
    AsynchronousOperation::EndCallback finishLater;
    const auto operation = std::make_shared<AsynchronousOperation>([&](const AsynchronousOperation::EndCallback &end) {
        finishLater = end;
        begun.signal();
    });
    queue->addOperation(operation);
    begun.wait();
    EXPECT_TRUE(operation->isExecuting());
    EXPECT_FALSE(operation->isFinished());
    EXPECT_EQ(queue->operationCount(), 1);

    const auto error = failure(3);
    std::thread([&] { finishLater(error); }).join();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(operation->isFinished());
    EXPECT_EQ(operation->error(), error);
}

TEST(AsynchronousOperationTests, EndingTwiceIsHarmless) {
    const auto operation = std::make_shared<AsynchronousOperation>([](const AsynchronousOperation::EndCallback &) {});
    std::atomic<int> endBlocks = 0, willCompletes = 0, completions = 0;
    operation->setEndBlock([&](const ErrorPointer &) { ++endBlocks; });
    operation->setWillCompleteBlock([&] { ++willCompletes; });
    operation->setCompletionBlock([&] { ++completions; });
    const auto queue = OperationQueue::create();
    queue->addOperation(operation);

    const auto first = failure(1);
    std::thread a([&] { operation->end(first); });
    a.join();
    std::thread b([&] { operation->end(failure(2)); });
    b.join();
    operation->end(nullptr);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(operation->error(), first);
    EXPECT_EQ(endBlocks, 1);
    EXPECT_EQ(willCompletes, 1);
    EXPECT_EQ(completions, 1);
}

TEST(AsynchronousOperationTests, BlocksRunInOrderWithTheErrorSet) {
    Journal journal;
    const auto error = failure(7);
    const auto operation = step(journal, "work", error);
    operation->setEndBlock([&](const ErrorPointer &received) {
        journal.add(received == error ? QStringLiteral("endBlock with error") : QStringLiteral("endBlock wrong"));
    });
    operation->setWillCompleteBlock([&] {
        journal.add(operation->error() == error ? QStringLiteral("willComplete with error")
                                                : QStringLiteral("willComplete without error"));
        journal.add(operation->isFinished() ? QStringLiteral("already finished") : QStringLiteral("not yet finished"));
    });
    operation->setCompletionBlock([&] {
        journal.add(operation->isFinished() ? QStringLiteral("completion after finish")
                                            : QStringLiteral("completion before finish"));
    });
    const auto queue = OperationQueue::create();
    queue->addOperations({operation}, true);
    EXPECT_EQ(journal.snapshot(),
              (std::vector<QString>{"begin work", "end work", "endBlock with error", "willComplete with error",
                                    "not yet finished", "completion after finish"}));
}

TEST(AsynchronousOperationTests, RequireSuccessOfSkipsTheWorkAndEndsWithTheSameError) {
    Journal journal;
    const auto error = failure(11);
    const auto failing = step(journal, "failing", error);
    const auto skipped = step(journal, "skipped");
    const auto dependentOfSkipped = std::make_shared<AsynchronousOperation>(
        [&](const AsynchronousOperation::EndCallback &end) {
            journal.add("dependent runs");
            end(nullptr);
        });
    skipped->require(failing);
    dependentOfSkipped->addDependency(skipped);   // depends, but does not require success
    ErrorPointer skippedEndBlockError;
    skipped->setEndBlock([&](const ErrorPointer &received) { skippedEndBlockError = received; });

    const auto queue = OperationQueue::create();
    queue->addOperations({dependentOfSkipped, skipped, failing}, true);
    EXPECT_EQ(journal.snapshot(), (std::vector<QString>{"begin failing", "end failing", "dependent runs"}));
    EXPECT_EQ(skipped->error(), error);
    EXPECT_EQ(skippedEndBlockError, error);
    EXPECT_EQ(dependentOfSkipped->error(), nullptr);
}

TEST(AsynchronousOperationTests, RequireSuccessOfRunsTheWorkAfterASuccess) {
    Journal journal;
    const auto first = step(journal, "first");
    const auto second = step(journal, "second");
    second->require(first);
    const auto queue = OperationQueue::create();   // wide: only the requirement orders them
    queue->addOperations({second, first}, true);
    EXPECT_EQ(journal.snapshot(), (std::vector<QString>{"begin first", "end first", "begin second", "end second"}));
    EXPECT_EQ(second->error(), nullptr);
}

TEST(AsynchronousOperationTests, ChainReportsTheFirstErrorOnItsLastOperation) {
    const struct {
        const char *name;
        int failingIndex;   // -1: none fails
        std::vector<QString> expectedJournal;
    } cases[] = {
        {"all succeed", -1, {"begin 0", "end 0", "begin 1", "end 1", "begin 2", "end 2"}},
        {"first fails", 0, {"begin 0", "end 0"}},
        {"middle fails", 1, {"begin 0", "end 0", "begin 1", "end 1"}},
        {"last fails", 2, {"begin 0", "end 0", "begin 1", "end 1", "begin 2", "end 2"}},
    };
    for (const auto &c : cases) {
        Journal journal;
        std::vector<ErrorPointer> errors(3);
        std::vector<AsynchronousOperationPtr> operations;
        for (int i = 0; i < 3; ++i) {
            if (i == c.failingIndex)
                errors[static_cast<std::size_t>(i)] = failure(i);
            operations.push_back(step(journal, QString::number(i), errors[static_cast<std::size_t>(i)]));
        }
        orvex::chain(operations);
        ErrorPointer reported = failure(99);
        operations.back()->setWillCompleteBlock([&] { reported = operations.back()->error(); });
        const auto queue = OperationQueue::create();
        queue->addOperations({operations[2], operations[1], operations[0]}, true);
        const ErrorPointer expected = c.failingIndex < 0 ? nullptr : errors[static_cast<std::size_t>(c.failingIndex)];
        EXPECT_EQ(reported, expected) << c.name;
        EXPECT_EQ(journal.snapshot(), c.expectedJournal) << c.name;
    }
}

TEST(AsynchronousOperationTests, SerialQueueRunsAsynchronousOperationsStrictlyOneAfterAnother) {
    Journal journal;
    const auto queue = serialQueue();
    for (int i = 0; i < 5; ++i)
        queue->addOperation(step(journal, QString::number(i)));
    queue->waitUntilAllOperationsAreFinished();
    std::vector<QString> expected;
    for (int i = 0; i < 5; ++i)
        expected.insert(expected.end(), {"begin " + QString::number(i), "end " + QString::number(i)});
    EXPECT_EQ(journal.snapshot(), expected);
}

TEST(AsynchronousOperationTests, InterruptionBeforeTheTurnSkipsTheWorkButKeepsTheOrder) {
    const struct {
        const char *name;
        bool interruptable;
        std::vector<QString> expectedJournal;
        bool endsInterrupted;
    } cases[] = {
        {"interruptable", true, {"begin running", "end running"}, true},
        {"not interruptable", false, {"begin running", "end running", "begin waiting", "end waiting"}, false},
    };
    for (const auto &c : cases) {
        Journal journal;
        DispatchSemaphore gate;
        const auto running = std::make_shared<AsynchronousOperation>(
            [&](const AsynchronousOperation::EndCallback &end) {
                journal.add("begin running");
                DispatchQueue::global()->async([&, end] {
                    gate.wait();
                    journal.add("end running");
                    end(nullptr);
                });
            });
        const auto waiting = step(journal, "waiting");
        waiting->setIsInterruptable(c.interruptable);
        waiting->addDependency(running);
        const auto queue = OperationQueue::create();
        queue->addOperations({running, waiting}, false);
        waiting->interrupt();
        EXPECT_EQ(waiting->isInterrupted(), c.interruptable) << c.name;
        gate.signal();
        queue->waitUntilAllOperationsAreFinished();
        EXPECT_EQ(journal.snapshot(), c.expectedJournal) << c.name;
        const auto interruptionError = std::dynamic_pointer_cast<const AsynchronousOperationError>(waiting->error());
        EXPECT_EQ(interruptionError != nullptr, c.endsInterrupted) << c.name;
        if (interruptionError) {
            EXPECT_EQ(interruptionError->errorCase(), AsynchronousOperationError::Case::interrupted);
        }
    }
}

TEST(AsynchronousOperationTests, RunningOperationSeesTheInterruptionAndDecides) {
    DispatchSemaphore begun, interrupted;
    const auto operation = std::make_shared<AsynchronousOperation>();
    operation->setBeginBlock([&, weak = std::weak_ptr<AsynchronousOperation>(operation)](
                                 const AsynchronousOperation::EndCallback &end) {
        begun.signal();
        DispatchQueue::global()->async([&, weak, end] {
            interrupted.wait();
            const auto self = weak.lock();
            end(self && self->isInterrupted() ? AsynchronousOperationError::interrupted() : nullptr);
        });
    });
    const auto queue = OperationQueue::create();
    queue->addOperation(operation);
    begun.wait();
    operation->interrupt();
    interrupted.signal();
    queue->waitUntilAllOperationsAreFinished();
    ASSERT_NE(operation->error(), nullptr);
    EXPECT_EQ(operation->error()->description(), QStringLiteral("The operation was interrupted."));
}

TEST(AsynchronousOperationTests, CancelledBeforeItsTurnEndsWithTheCancellationSoBlocksStillReport) {
    Journal journal;
    const auto operation = step(journal, "cancelled");
    ErrorPointer reported;
    operation->setEndBlock([&](const ErrorPointer &error) { reported = error; });
    const auto queue = OperationQueue::create();
    queue->setIsSuspended(true);
    queue->addOperation(operation);
    queue->cancelAllOperations();
    queue->setIsSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(journal.snapshot().empty());
    const auto error = std::dynamic_pointer_cast<const AsynchronousOperationError>(reported);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCase(), AsynchronousOperationError::Case::cancelled);
}

TEST(AsynchronousOperationTests, AddAsynchronousOperationFinishesWhenTheCompletionIsCalled) {
    const auto queue = serialQueue();
    DispatchSemaphore begun;
    AsynchronousOperation::EndCallback completion;
    const auto operation = orvex::addAsynchronousOperation(queue, [&](const AsynchronousOperation::EndCallback &end) {
        completion = end;
        begun.signal();
    });
    std::atomic<bool> nextRan = false;
    queue->addOperation([&] { nextRan = true; });
    begun.wait();
    EXPECT_EQ(queue->operationCount(), 2);
    EXPECT_FALSE(nextRan);   // the serial queue is held by the unfinished operation
    completion(nullptr);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(nextRan);
    EXPECT_TRUE(operation->isFinished());
}

TEST(AsynchronousOperationTests, PlainInstanceWithoutWorkEndsAtOnce) {
    const auto operation = std::make_shared<AsynchronousOperation>();
    const auto queue = OperationQueue::create();
    queue->addOperations({operation}, true);
    EXPECT_TRUE(operation->isFinished());
    EXPECT_EQ(operation->error(), nullptr);
}
