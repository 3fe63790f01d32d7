#include "Platform/Operations/OperationQueue.h"
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/DispatchSemaphore.h"
#include "Platform/Dispatch/DispatchTestSupport.h"
#include "Platform/Operations/BlockOperation.h"
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <vector>

using platform::BlockOperation;
using platform::DispatchQueue;
using platform::DispatchSemaphore;
using platform::Operation;
using platform::OperationPtr;
using platform::OperationQueue;
using testsupport::eventually;

namespace {

/// Records the order in which operations run.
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

OperationPtr recording(Journal &journal, const QString &name) {
    auto operation = std::make_shared<BlockOperation>([&journal, name] { journal.add(name); });
    operation->setName(name);
    return operation;
}

/// Gives the worker pool time to start anything it was wrongly handed:
/// a full round through every thread it has ready.
void letThePoolCatchUp() {
    platform::DispatchGroup group;
    for (int i = 0; i < 64; ++i)
        DispatchQueue::global()->async(group, [] {});
    group.wait();
}

} // namespace

TEST(OperationQueueTests, NeverRunsMoreThanTheMaximumAtOnce) {
    for (const int maximum : {1, 2, 3}) {
        const auto queue = OperationQueue::create();
        queue->setMaxConcurrentOperationCount(maximum);
        std::atomic<int> running = 0;
        std::atomic<int> mostAtOnce = 0;
        DispatchSemaphore gate;
        constexpr int count = 9;
        for (int i = 0; i < count; ++i)
            queue->addOperation([&] {
                const int now = ++running;
                int seen = mostAtOnce;
                while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {}
                gate.wait();
                --running;
            });
        // Let one operation out at a time once the queue has filled its slots.
        for (int left = count; left > 0; --left) {
            ASSERT_TRUE(eventually([&] { return running == std::min(maximum, left); })) << maximum;
            gate.signal();
        }
        queue->waitUntilAllOperationsAreFinished();
        EXPECT_EQ(mostAtOnce, maximum);
        EXPECT_EQ(queue->operationCount(), 0);
    }
}

TEST(OperationQueueTests, SuspendedQueueHoldsNewOperationsUntilResumed) {
    const auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    queue->setIsSuspended(true);
    Journal journal;
    for (const auto *name : {"a", "b", "c"})
        queue->addOperation(recording(journal, QString::fromLatin1(name)));
    letThePoolCatchUp();
    EXPECT_TRUE(journal.snapshot().empty());
    EXPECT_EQ(queue->operationCount(), 3);
    for (const auto &operation : queue->operations())
        EXPECT_FALSE(operation->isExecuting());

    queue->setIsSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal.snapshot(), (std::vector<QString>{"a", "b", "c"}));
}

TEST(OperationQueueTests, SuspendingLetsExecutingOperationsFinish) {
    const auto queue = OperationQueue::create();
    DispatchSemaphore started, gate;
    const auto running = std::make_shared<BlockOperation>([&] {
        started.signal();
        gate.wait();
    });
    queue->addOperation(running);
    started.wait();
    queue->setIsSuspended(true);
    Journal journal;
    queue->addOperation(recording(journal, "held"));
    gate.signal();
    running->waitUntilFinished();
    letThePoolCatchUp();
    EXPECT_TRUE(journal.snapshot().empty());
    EXPECT_EQ(queue->operationCount(), 1);
    queue->setIsSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal.snapshot(), (std::vector<QString>{"held"}));
}

TEST(OperationQueueTests, DependenciesOrderOperationsAcrossQueues) {
    const auto first = OperationQueue::create();
    const auto second = OperationQueue::create();
    Journal journal;
    const auto a = recording(journal, "a");
    const auto b = recording(journal, "b");
    const auto c = recording(journal, "c");
    c->addDependency(b);
    b->addDependency(a);
    EXPECT_FALSE(c->isReady());
    first->setIsSuspended(true);   // a waits, so b and c must wait too
    first->addOperation(a);
    second->addOperations({c, b}, false);
    letThePoolCatchUp();
    EXPECT_TRUE(journal.snapshot().empty());
    first->setIsSuspended(false);
    second->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal.snapshot(), (std::vector<QString>{"a", "b", "c"}));
}

TEST(OperationQueueTests, CancelledOperationsFinishWithoutWorkAndReleaseTheirDependents) {
    const auto queue = OperationQueue::create();
    queue->setIsSuspended(true);
    Journal journal;
    const auto cancelled = recording(journal, "cancelled");
    const auto dependent = recording(journal, "dependent");
    dependent->addDependency(cancelled);
    std::atomic<bool> completionSawFinished = false;
    cancelled->setCompletionBlock([&] { completionSawFinished = cancelled->isFinished(); });
    queue->addOperations({cancelled, dependent}, false);
    cancelled->cancel();
    EXPECT_TRUE(cancelled->isReady());   // a cancelled operation need not wait
    queue->setIsSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_TRUE(completionSawFinished);
    EXPECT_EQ(journal.snapshot(), (std::vector<QString>{"dependent"}));
}

TEST(OperationQueueTests, CancelAllOperationsSkipsEveryWaitingOperation) {
    const auto queue = OperationQueue::create();
    queue->setIsSuspended(true);
    Journal journal;
    std::atomic<int> completions = 0;
    for (int i = 0; i < 5; ++i) {
        auto operation = recording(journal, QString::number(i));
        operation->setCompletionBlock([&] { ++completions; });
        queue->addOperation(operation);
    }
    queue->cancelAllOperations();
    queue->setIsSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(journal.snapshot().empty());
    EXPECT_EQ(completions, 5);
}

TEST(OperationQueueTests, OperationsListsWaitingAndExecutingButNotFinished) {
    const auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    DispatchSemaphore started, gate;
    const auto executing = std::make_shared<BlockOperation>([&] {
        started.signal();
        gate.wait();
    });
    Journal journal;
    const auto waiting = recording(journal, "waiting");
    queue->addOperation(executing);
    queue->addOperation(waiting);
    started.wait();
    EXPECT_EQ(queue->operations(), (std::vector<OperationPtr>{executing, waiting}));
    EXPECT_EQ(queue->operationCount(), 2);
    EXPECT_TRUE(executing->isExecuting());
    EXPECT_FALSE(waiting->isExecuting());
    gate.signal();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(queue->operations().empty());
    EXPECT_TRUE(executing->isFinished());
    EXPECT_FALSE(executing->isExecuting());
}

TEST(OperationQueueTests, CompletionBlockRunsAfterFinishingAndBeforeWaitersReturn) {
    const auto queue = OperationQueue::create();
    std::atomic<bool> finishedInCompletion = false;
    std::atomic<bool> completionRan = false;
    const auto operation = std::make_shared<BlockOperation>([] {});
    operation->setCompletionBlock([&] {
        finishedInCompletion = operation->isFinished();
        completionRan = true;
    });
    queue->addOperations({operation}, true);
    EXPECT_TRUE(completionRan);
    EXPECT_TRUE(finishedInCompletion);
}

TEST(OperationQueueTests, RemovingTheLastDependencyStartsTheOperation) {
    const auto queue = OperationQueue::create();
    Journal journal;
    const auto never = std::make_shared<BlockOperation>([] {});   // in no queue: never finishes
    const auto operation = recording(journal, "freed");
    operation->addDependency(never);
    queue->addOperation(operation);
    letThePoolCatchUp();
    EXPECT_TRUE(journal.snapshot().empty());
    operation->removeDependency(never);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal.snapshot(), (std::vector<QString>{"freed"}));
}

TEST(OperationQueueTests, QueueReleasedByItsOwnerStillRunsWhatItWasGiven) {
    Journal journal;
    DispatchSemaphore gate;
    std::weak_ptr<OperationQueue> weakQueue;
    const auto first = std::make_shared<BlockOperation>([&] { gate.wait(); });
    const auto second = recording(journal, "second");
    {
        const auto queue = OperationQueue::create();
        queue->setMaxConcurrentOperationCount(1);
        queue->addOperations({first, second}, false);
        weakQueue = queue;
    }
    gate.signal();
    second->waitUntilFinished();
    EXPECT_EQ(journal.snapshot(), (std::vector<QString>{"second"}));
    EXPECT_TRUE(eventually([&] { return weakQueue.expired(); }));   // and then it goes
}

TEST(OperationQueueTests, MainOperationQueueRunsOnTheMainThread) {
    const auto main = OperationQueue::main();
    EXPECT_EQ(main->maxConcurrentOperationCount(), 1);
    std::atomic<bool> done = false;
    bool onMainThread = false;
    main->addOperation([&] {
        onMainThread = DispatchQueue::isMainThread();
        done = true;
    });
    EXPECT_TRUE(DispatchQueue::main()->runUntil([&] { return done.load(); }));
    EXPECT_TRUE(onMainThread);
}

TEST(OperationQueueTests, OperationStartedByHandRunsOnceOnTheCallingThread) {
    std::atomic<int> runs = 0;
    const auto operation = std::make_shared<BlockOperation>([&] { ++runs; });
    operation->start();
    operation->start();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(operation->isFinished());
}

TEST(OperationQueueDeathTests, AddingAnOperationTwiceStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const auto queue = OperationQueue::create();
            queue->setIsSuspended(true);
            const auto operation = std::make_shared<BlockOperation>([] {});
            operation->setName(QStringLiteral("twice"));
            queue->addOperation(operation);
            OperationQueue::create()->addOperation(operation);
        },
        "operation \"twice\" is already in a queue");
}

TEST(OperationQueueTests, HigherPriorityPassesWaitingOperationsButNotTheRunningOne) {
    const auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    Journal journal;
    DispatchSemaphore started, gate;
    queue->addOperation([&] {
        journal.add(QStringLiteral("running"));
        started.signal();
        gate.wait();
    });
    started.wait();
    const struct { const char *name; Operation::QueuePriority priority; } added[] = {
        {"write1", Operation::QueuePriority::normal}, {"low", Operation::QueuePriority::low},
        {"write2", Operation::QueuePriority::normal}, {"query1", Operation::QueuePriority::high},
        {"query2", Operation::QueuePriority::high},   {"urgent", Operation::QueuePriority::veryHigh},
    };
    for (const auto &operation : added) {
        auto made = recording(journal, QString::fromLatin1(operation.name));
        made->setQueuePriority(operation.priority);
        queue->addOperation(made);
    }
    gate.signal();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal.snapshot(),
              (std::vector<QString>{"running", "urgent", "query1", "query2", "write1", "write2", "low"}));
}
