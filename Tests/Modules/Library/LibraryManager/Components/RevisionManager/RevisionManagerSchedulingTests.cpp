/*
 * Drives the revision manager with a manually advanced clock and watches which services are handed
 * which changes, and when. A reported change goes into a queue per store, is merged with others
 * until a quiet time has passed, and then becomes one operation per interested service; throttled
 * services may have theirs held back longer. What a service has processed is remembered per
 * device, so later updates start from there. The tests move time, let the queues settle, and then
 * read the services' records, so the order of advancing and checking matters throughout.
 */
#include <gtest/gtest.h>
#include <future>
#include <chrono>
#include "LibraryManager/Components/RevisionManager/RevisionManagerManifestEntry.h"
#include "Modules/Library/LibraryManager/Components/RevisionManager/RevisionSchedulingTestSupport.h"

using namespace std::chrono_literals;
using ondrix::LibraryServiceType;
using ondrix::RevisionManagerUpdateContext;
using ondrix::SourceTypes;
using schedulingtests::SchedulingLibrary;

namespace {

const QString storeA = QStringLiteral("STORE-A");
const QString storeB = QStringLiteral("STORE-B");

// These names begin the journal lines, end the throttle keys and serve as keys of updateCounts(),
// so expectations are put together from them.
QString uiDatabaseName() { return ondrix::name(LibraryServiceType::uiDatabase); }
QString fullTextName() { return ondrix::name(LibraryServiceType::fullTextSearchService); }
QString cloudName() { return ondrix::name(LibraryServiceType::cloudKitService); }
QString mirrorName() { return ondrix::name(LibraryServiceType::mirrorService); }

/// Starts a new revision manager as a restart does: its operation queue is
/// held for three seconds.
void restartHoldingTheQueue(SchedulingLibrary &library) {
    // The running revision manager goes first, so that two of them never work on the same library
    // manager.
    library.close();
    library.revisions = std::make_unique<ondrix::RevisionManager>(*library.manager);
    library.revisions->setup();
    library.revisions->awake();
    // The hold is still in force when this returns. Operations can be made and counted but do not
    // run until the clock has moved on by releaseDelay.
    library.revisions->start(false);
}

} // namespace

TEST(RevisionManagerSchedulingTests, EachOriginReachesOnlyTheServicesThatWantIt) {
    const struct {
        const char *name;
        QString device;   // empty: this installation's own device
        SourceTypes source;
    } cases[] = {
        {"this installation", {}, SourceTypes::application},
        {"the app extension", schedulingtests::extensionDevice, SourceTypes::extension},
        {"another device", schedulingtests::remoteDevice, SourceTypes::remote},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SchedulingLibrary library([](SchedulingLibrary &configured) {
            // Full-text search takes application changes only. The UI database takes every origin
            // and so proves that the change was processed at all, even where full-text search must
            // stay at zero.
            configured.behaviour(LibraryServiceType::fullTextSearchService).sourcesToProcess = SourceTypes::application;
            configured.behaviour(LibraryServiceType::uiDatabase).sourcesToProcess = SourceTypes::all;
        });
        library.change(storeA, c.device);
        library.advance(ondrix::RevisionManager::processingDelay);

        const auto received = library.uiDatabase().received();
        // Has to be an ASSERT: first() on an empty list is undefined.
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received.first().sources, c.source);
        EXPECT_EQ(library.fullTextSearch().received().size(), c.source == SourceTypes::application ? 1 : 0);
    }
}

TEST(RevisionManagerSchedulingTests, AChangeAServiceProcessedAlreadyIsNotHandedAgain) {
    SchedulingLibrary library;
    const orvex::Timestamp written = library.change(storeA);
    library.advance(ondrix::RevisionManager::processingDelay);
    ASSERT_EQ(library.uiDatabase().received().size(), 1);

    library.report(storeA, library.currentDevice(), written);   // reported again, as at a start
    // The report carries the timestamp already processed for this device, so it is dropped before
    // it reaches the queue and not merely skipped when the queue is processed.
    EXPECT_TRUE(library.revisions->queuedUpdates().empty());
    library.advance(ondrix::RevisionManager::processingDelay);
    EXPECT_EQ(library.uiDatabase().received().size(), 1);

    library.change(storeA);
    library.advance(ondrix::RevisionManager::processingDelay);
    const auto received = library.uiDatabase().received();
    ASSERT_EQ(received.size(), 2);
    // The second update starts where the first one ended, so a service is not given the whole
    // history of the store again.
    EXPECT_EQ(received.at(1).startTimestamp, written);   // only what came after
}

TEST(RevisionManagerSchedulingTests, ABurstOfChangesIsProcessedOnceAfterItsQuietTime) {
    SchedulingLibrary library;
    library.change(storeA);
    library.advance(200ms);
    library.change(storeA, schedulingtests::remoteDevice);
    library.advance(200ms);
    library.change(storeA, schedulingtests::extensionDevice, {RevisionManagerUpdateContext::undo});

    const auto queued = library.revisions->queuedUpdates();
    // Three reports for one store leave one queued update, which unites their devices and source
    // types.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued.at(storeA).devices(),
              (QSet<QString>{library.currentDevice(), schedulingtests::remoteDevice, schedulingtests::extensionDevice}));
    EXPECT_EQ(queued.at(storeA).sourceTypes(), SourceTypes::all);

    // The changes came at 0, 200 and 400 ms, and each restarts the quiet time. At 899 ms nothing
    // may have been handed over; at 900 ms, 500 ms after the last change, the update is due.
    library.advance(499ms);
    EXPECT_EQ(library.uiDatabase().received().size(), 0);
    library.advance(1ms);
    const auto received = library.uiDatabase().received();
    ASSERT_EQ(received.size(), 1);
    // Only the third change carried undo, yet the merged update keeps it; joining changes unites
    // their contexts too.
    EXPECT_EQ(received.first().context, RevisionManagerUpdateContext{RevisionManagerUpdateContext::undo});
    EXPECT_EQ(library.fullTextSearch().received().size(), 1);
    EXPECT_TRUE(library.revisions->queuedUpdates().empty());
}

TEST(RevisionManagerSchedulingTests, AStreamOfChangesIsStillProcessedWithinFifteenSeconds) {
    SchedulingLibrary library;
    // A change every 400 ms never leaves the 500 ms of quiet, so only the maximum delay can let
    // the update through. With a maximum of 15 s the loop makes 38 rounds and ends at 15.2 s, just
    // past it. One update is expected, as the limit starts a single run and not one for each
    // change.
    for (auto elapsed = 0ms; elapsed < ondrix::RevisionManager::maximumProcessingDelay; elapsed += 400ms) {
        library.change(storeA);
        library.advance(400ms);
    }
    EXPECT_EQ(library.uiDatabase().received().size(), 1);
}

TEST(RevisionManagerSchedulingTests, ThrottledServicesGetAStoreAtMostOncePerInterval) {
    SchedulingLibrary library;
    library.change(storeA, schedulingtests::remoteDevice, {RevisionManagerUpdateContext::undo});
    library.advance(ondrix::RevisionManager::processingDelay);
    // The first change after a quiet time goes through at once.
    ASSERT_EQ(library.cloud().received().size(), 1);
    EXPECT_EQ(library.mirror().received().size(), 1);

    // Still well inside both throttle intervals, so what is reported next for store A has to be
    // held for the cloud and the mirror.
    library.advance(500ms);
    library.change(storeA, schedulingtests::remoteDevice, {RevisionManagerUpdateContext::undo});
    library.change(storeA, schedulingtests::otherRemoteDevice);
    library.change(storeB, schedulingtests::remoteDevice);   // another store has a throttle of its own

    const auto held = library.revisions->throttledUpdates();
    // Throttles are kept per store and service under the key "store-service", here STORE-A
    // followed by the cloud service's name. That is why store B is not slowed down by store A's
    // recent update.
    const QString cloudKey = storeA + QLatin1Char('-') + cloudName();
    ASSERT_TRUE(held.contains(cloudKey));
    // Both held changes share one entry, which lists the device of each.
    EXPECT_EQ(held.at(cloudKey).devices(), (QSet<QString>{schedulingtests::remoteDevice, schedulingtests::otherRemoteDevice}));
    // A throttled service sees the change later with others: the context of
    // the one change is not kept. The immediate services keep it.
    EXPECT_EQ(held.at(cloudKey).context(), RevisionManagerUpdateContext());
    EXPECT_EQ(library.revisions->queuedUpdates().at(storeA).context(),
              RevisionManagerUpdateContext{RevisionManagerUpdateContext::undo});
    EXPECT_TRUE(held.contains(storeA + QLatin1Char('-') + mirrorName()));
    EXPECT_FALSE(held.contains(storeB + QLatin1Char('-') + cloudName()));
    library.advance(ondrix::RevisionManager::processingDelay);
    EXPECT_EQ(library.cloud().received().size(), 2);   // store B's

    // The mirror's five seconds and the cloud's ten, both from the first run.
    library.advance(3s);
    // With a processing delay of 500 ms, this is 4.5 s after the first change, before the mirror's
    // interval has ended. The two updates so far are store A's first and store B's.
    EXPECT_EQ(library.mirror().received().size(), 2);   // store B's
    library.advance(1500ms);
    // At 6 s the mirror has been given store A's held changes, as one update for both, while the
    // cloud still waits.
    EXPECT_EQ(library.mirror().received().size(), 3);
    EXPECT_EQ(library.cloud().received().size(), 2);
    // At 11 s the cloud's longer interval has passed as well, and no held update is left behind.
    library.advance(5s);
    EXPECT_EQ(library.cloud().received().size(), 3);
    EXPECT_TRUE(library.revisions->throttledUpdates().empty());
}

TEST(RevisionManagerSchedulingTests, ServicesSkipChangesOfOtherOriginsAndStoreTypesAndWhileDisabled) {
    // Each of three services is shut out for a different reason: the mirror is disabled, the cloud
    // wants local origins only, and full-text search wants only settings stores. The UI database
    // is left as the one that must be served.
    SchedulingLibrary library([](SchedulingLibrary &configured) {
        configured.behaviour(LibraryServiceType::mirrorService).enabled = false;
        configured.behaviour(LibraryServiceType::cloudKitService).sourcesToProcess = SourceTypes::local;
        configured.behaviour(LibraryServiceType::fullTextSearchService).storeTypesToProcess = {ondrix::StoreType::settings};
    });
    const orvex::Timestamp written = library.change(storeA, schedulingtests::remoteDevice);
    library.advance(ondrix::RevisionManager::processingDelay);
    EXPECT_EQ(library.updateCounts(),
              (std::map<QString, int>{{uiDatabaseName(), 1}, {fullTextName(), 0}, {cloudName(), 0}, {mirrorName(), 0}}));

    // Reported without a store type, the change waits for every service
    // that wants its origin; the store's own type decides when the
    // operations are made.
    const orvex::Timestamp rewritten = library.write(storeA, schedulingtests::remoteDevice, QStringLiteral("again"));
    // The new timestamp must be later than the processed one, or the report would be dropped as
    // already handled and the checks on the queue would mean nothing.
    ASSERT_LT(written, rewritten);
    library.report(storeA, schedulingtests::remoteDevice, rewritten, {}, std::nullopt);
    const auto queued = library.revisions->queuedUpdates();
    ASSERT_TRUE(queued.contains(storeA));
    // Full-text search is listed as waiting because the store type is not known yet. The counts
    // after the run show that it is still not handed the update.
    EXPECT_TRUE(queued.at(storeA).services().contains(LibraryServiceType::fullTextSearchService));
    library.advance(ondrix::RevisionManager::processingDelay);
    EXPECT_EQ(library.updateCounts(),
              (std::map<QString, int>{{uiDatabaseName(), 2}, {fullTextName(), 0}, {cloudName(), 0}, {mirrorName(), 0}}));
}

TEST(RevisionManagerSchedulingTests, UIServicesFollowTheUIDatabaseAndOnlyAfterItsSuccess) {
    SchedulingLibrary library([](SchedulingLibrary &configured) {
        // The working time keeps the UI database busy long enough that a full-text update which
        // did not wait would begin before the UI database's end line.
        configured.behaviour(LibraryServiceType::uiDatabase).workTime = 50ms;
    });
    library.change(storeA);
    library.advance(ondrix::RevisionManager::processingDelay);
    const QStringList lines = library.journal->snapshot();
    const auto uiEnds = lines.indexOf(uiDatabaseName() + QStringLiteral(" ends update ") + storeA);
    const auto fullTextBegins = lines.indexOf(fullTextName() + QStringLiteral(" begins update ") + storeA);
    // indexOf gives -1 for a missing line, and any found line would come after -1. The end line
    // must therefore exist before the two positions can be compared.
    ASSERT_GE(uiEnds, 0) << lines.join(u'\n').toStdString();
    EXPECT_GT(fullTextBegins, uiEnds) << lines.join(u'\n').toStdString();

    // The behaviour is changed while the library runs and applies from the next update on.
    library.behaviour(LibraryServiceType::uiDatabase).fails = true;
    library.change(storeA);
    library.advance(ondrix::RevisionManager::processingDelay);
    EXPECT_EQ(library.uiDatabase().received().size(), 2);
    EXPECT_EQ(library.fullTextSearch().received().size(), 1);   // not handed what the UI database lacks
}

TEST(RevisionManagerSchedulingTests, AFailedServiceIsHandedTheSameChangesWithTheNextOne) {
    SchedulingLibrary library;
    library.behaviour(LibraryServiceType::uiDatabase).fails = true;
    library.change(storeA);
    library.advance(ondrix::RevisionManager::processingDelay);
    ASSERT_EQ(library.uiDatabase().received().size(), 1);
    // A failure must leave no processed timestamp, since one would make the next update skip the
    // changes that were lost. value_or covers a store for which no table exists at all.
    EXPECT_FALSE(library.revisions->processedTimestamps(storeA).value_or(ondrix::RevisionManager::ServiceTimestamps())
                     .contains(LibraryServiceType::uiDatabase));

    library.behaviour(LibraryServiceType::uiDatabase).fails = false;
    library.change(storeA);
    library.advance(ondrix::RevisionManager::processingDelay);
    const auto received = library.uiDatabase().received();
    ASSERT_EQ(received.size(), 2);
    // Equal start points mean that the second update covers the failed change as well as the new
    // one.
    EXPECT_EQ(received.at(1).startTimestamp, received.at(0).startTimestamp);   // replayed from the same point
    const auto processed = library.revisions->processedTimestamps(storeA);
    ASSERT_TRUE(processed);
    EXPECT_TRUE(processed->value(LibraryServiceType::uiDatabase).contains(library.currentDevice()));
}

TEST(RevisionManagerSchedulingTests, OneServiceNeverWorksOnTwoUpdatesAtOnce) {
    SchedulingLibrary library([](SchedulingLibrary &configured) {
        configured.behaviour(LibraryServiceType::uiDatabase).workTime = 30ms;
    });
    // Three different stores, so that the limit shown is that of the service and not the order
    // kept within one store.
    for (const QString &store : {storeA, storeB, QStringLiteral("STORE-C")})
        library.change(store);
    library.advance(ondrix::RevisionManager::processingDelay);
    EXPECT_EQ(library.uiDatabase().received().size(), 3);
    EXPECT_EQ(library.uiDatabase().mostAtOnce(), 1);
}

TEST(RevisionManagerSchedulingTests, AServiceTakingSeveralStoresWorksOnThatManyAtOnceAndOnEachStoreInOrder) {
    const struct {
        int width;
        // The most at once is the smaller of the width and the number of stores, so a width of
        // four reaches 3 here.
        int mostAtOnce;   // three stores: a width of four has only three to take
    } cases[] = {{2, 2}, {4, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        SchedulingLibrary library([&c](SchedulingLibrary &configured) {
            configured.behaviour(LibraryServiceType::uiDatabase).workTime = 100ms;
            configured.behaviour(LibraryServiceType::uiDatabase).concurrentStoreUpdates = c.width;
        });
        const QString storeC = QStringLiteral("STORE-C");
        for (const QString &store : {storeA, storeB, storeC})
            library.change(store);
        // Starts the operations at once, without the quiet time, so that store A's first update is
        // still running when its next change is reported.
        library.revisions->processQueuedUpdates();
        // A later update of a store whose first is still being worked on
        // (another device's change, which the first did not cover).
        library.change(storeA, schedulingtests::remoteDevice);
        library.revisions->processQueuedUpdates();
        library.settle();

        const QStringList lines = library.journal->snapshot();
        const std::string journal = lines.join(u'\n').toStdString();
        const QString ui = uiDatabaseName();
        // Three first updates and store A's second one.
        EXPECT_EQ(library.uiDatabase().received().size(), 4) << journal;
        EXPECT_EQ(library.uiDatabase().mostAtOnce(), c.mostAtOnce) << journal;
        const QString beginsA = ui + QStringLiteral(" begins update ") + storeA;
        // The search for the second begin line starts one place after the first. If there were no
        // first one, the search would start at 0, give -1 again and be caught by the check below.
        const auto secondBegins = lines.indexOf(beginsA, lines.indexOf(beginsA) + 1);
        ASSERT_GE(secondBegins, 0) << journal;
        EXPECT_GT(secondBegins, lines.indexOf(ui + QStringLiteral(" ends update ") + storeA)) << journal;
        // Every store's changes count as processed once handed over.
        for (const QString &store : {storeA, storeB, storeC}) {
            const auto processed = library.revisions->processedTimestamps(store)
                                       .value_or(ondrix::RevisionManager::ServiceTimestamps())
                                       .value(LibraryServiceType::uiDatabase);
            // The completion is recorded per store even though the updates overlapped, so no
            // store's result may overwrite another's.
            EXPECT_TRUE(processed.contains(library.currentDevice())) << store.toStdString();
        }
        EXPECT_TRUE(library.revisions->processedTimestamps(storeA)
                        .value_or(ondrix::RevisionManager::ServiceTimestamps())
                        .value(LibraryServiceType::uiDatabase)
                        .contains(schedulingtests::remoteDevice));
    }
}

TEST(RevisionManagerSchedulingTests, ADeletionDropsWaitingUpdatesAndIsProcessedOncePerService) {
    SchedulingLibrary library;
    // Throttle keys begin with the store identifier, so a deletion of STORE-A that matched on the
    // bare prefix would also drop the updates held for STORE-A0.
    const QString similarStore = storeA + QStringLiteral("0");   // shares the name as a prefix
    library.change(storeA, schedulingtests::remoteDevice);
    library.change(similarStore, schedulingtests::remoteDevice);
    library.advance(ondrix::RevisionManager::processingDelay);
    library.change(storeA, schedulingtests::remoteDevice);   // queued, and throttled for cloud and mirror
    library.change(similarStore, schedulingtests::remoteDevice);

    // The deletion is scheduled on the manager's processing queue, and sync() returns only after
    // that is done, so the queues can be checked right away.
    library.revisions->processingQueue()->sync([&] { library.revisions->scheduleDeletion(storeA); });
    EXPECT_FALSE(library.revisions->queuedUpdates().contains(storeA));
    for (const auto &[key, update] : library.revisions->throttledUpdates())
        EXPECT_EQ(update.storeIdentifier(), similarStore) << key.toStdString();
    // What is left are the cloud's and the mirror's updates for the similar store.
    EXPECT_EQ(library.revisions->throttledUpdates().size(), 2u);
    library.settle();
    for (const QStringList &deletions : {library.uiDatabase().deletions(), library.cloud().deletions(),
                                         library.fullTextSearch().deletions(), library.mirror().deletions()})
        EXPECT_EQ(deletions, QStringList{storeA});

    library.change(similarStore, schedulingtests::remoteDevice);
    library.close();
    library.open();   // the deletion markers outlive the revision manager
    EXPECT_TRUE(library.revisions->deletedStoreIdentifiers().contains(storeA));
    // The store was already deleted before the reopening, so a second request must not reach the
    // service. The lists below cover both runs, and the deletion appears in them once.
    library.revisions->processingQueue()->sync([&] { library.revisions->scheduleDeletion(storeA); });
    // Even a change dated in the distant future must not bring a deleted store back to the
    // services.
    library.report(storeA, schedulingtests::remoteDevice, orvex::Timestamp::distantFuture());
    library.advance(ondrix::RevisionManager::processingDelay);
    EXPECT_EQ(library.uiDatabase().deletions(), QStringList{storeA});
    int handedOfDeletedStore = 0;
    for (const auto &received : library.uiDatabase().received())
        handedOfDeletedStore += received.storeIdentifier == storeA ? 1 : 0;
    EXPECT_EQ(handedOfDeletedStore, 1);   // only the change before the deletion
}

TEST(RevisionManagerSchedulingTests, InterruptingOneServiceStopsOnlyItsOperations) {
    SchedulingLibrary library;
    restartHoldingTheQueue(library);

    library.change(storeA, schedulingtests::remoteDevice);
    // The clock is moved directly, and the empty sync() then waits for the work already on the
    // processing queue. After that the operations exist but are still held.
    library.clock.clock()->advance(ondrix::RevisionManager::processingDelay);
    library.revisions->processingQueue()->sync([] {});
    // One operation for each of the four services.
    ASSERT_EQ(library.revisions->operationQueue()->operationCount(), 4);
    library.change(storeA, schedulingtests::remoteDevice);   // waits in the throttles and the queue

    library.revisions->interruptProcessing(LibraryServiceType::cloudKitService);
    // Interrupting cancels the cloud's operations but leaves waiting updates alone: the entries of
    // the cloud and the mirror are both still held.
    EXPECT_EQ(library.revisions->throttledUpdates().size(), 2u);
    EXPECT_EQ(library.revisions->queuedUpdates().size(), 1u);
    library.advance(ondrix::RevisionManager::releaseDelay);
    // The cancelled operation never ran, and the cloud's second update is still throttled at this
    // point. The mirror's single update below is its first, with the second held in the same way.
    EXPECT_EQ(library.cloud().received().size(), 0);
    // The UI database's first operation takes in both changes; its second
    // finds nothing new.
    EXPECT_EQ(library.uiDatabase().received().size(), 1);
    EXPECT_EQ(library.mirror().received().size(), 1);
}

TEST(RevisionManagerSchedulingTests, ATearDownLetsGoOfTheOperationsItsHeldQueueHadNotStarted) {
    SchedulingLibrary library;
    restartHoldingTheQueue(library);

    library.change(storeA, schedulingtests::remoteDevice);
    library.change(storeB, schedulingtests::remoteDevice);
    library.clock.clock()->advance(ondrix::RevisionManager::processingDelay);
    library.revisions->processingQueue()->sync([] {});
    // Weak references let the test see when the operations are freed without keeping them alive
    // itself.
    std::vector<std::weak_ptr<platform::Operation>> queued;
    for (const auto &operation : library.revisions->operationQueue()->operations())
        queued.push_back(operation);
    ASSERT_EQ(queued.size(), 8u);   // two stores, four services, each chained behind the one before
    const std::weak_ptr<platform::OperationQueue> queue = library.revisions->operationQueue();

    // The tear-down happens while the queue is still held. Operations chained to one another could
    // keep each other alive if it did not let go of them.
    library.revisions->tearDown();
    library.revisions.reset();
    // The release the start scheduled comes due and finds the component gone.
    library.clock.clock()->advance(ondrix::RevisionManager::releaseDelay);
    platform::DispatchQueue::main()->runUntilIdle();
    const auto allReleased = [&] {
        return queue.expired()
               && std::all_of(queued.begin(), queued.end(), [](const auto &operation) { return operation.expired(); });
    };
    // Polled, because the last references may be dropped on another thread a moment later.
    EXPECT_TRUE(testsupport::eventually(allReleased));
    // Let go, not run: no service was handed the changes.
    EXPECT_TRUE(library.uiDatabase().received().isEmpty());
    EXPECT_TRUE(library.cloud().received().isEmpty());
}

TEST(RevisionManagerSchedulingTests, WhileSuspendedUpdatesWaitAndUnsuspendingProcessesThemInOneRun) {
    SchedulingLibrary library;
    library.change(storeA, schedulingtests::remoteDevice);
    library.advance(ondrix::RevisionManager::processingDelay);
    library.change(storeA, schedulingtests::remoteDevice);   // held by the cloud's and the mirror's throttles
    library.revisions->suspend();
    library.change(storeB, schedulingtests::remoteDevice);
    // An explicit request to process the queue must have no effect while suspended.
    library.revisions->processQueuedUpdates();
    // Longer than the quiet time and both throttle intervals, so whatever is still waiting is held
    // by the suspension alone.
    library.advance(20s);
    // Stores A and B are queued, and the two held entries are store A's for the cloud and the
    // mirror. Store B's first change is not throttled.
    EXPECT_EQ(library.revisions->queuedUpdates().size(), 2u);
    EXPECT_EQ(library.revisions->throttledUpdates().size(), 2u);
    EXPECT_EQ(library.uiDatabase().received().size(), 1);

    library.revisions->unsuspend();
    library.drainProcessingQueue();
    library.advance(ondrix::RevisionManager::processingDelay);
    // Store A's update from before the suspension, then one each for stores A and B.
    EXPECT_EQ(library.uiDatabase().received().size(), 3);
    // The suspension cancelled the throttles' timers; what they held is not
    // stranded until the store changes again.
    EXPECT_TRUE(library.revisions->throttledUpdates().empty());
    // Store A's first update, its held one, and store B's.
    EXPECT_EQ(library.cloud().received().size(), 3);
}

TEST(RevisionManagerSchedulingTests, TheWaitIncludingUnscheduledWorkProcessesWhatIsQueued) {
    SchedulingLibrary library([](SchedulingLibrary &configured) {
        // With both throttled services disabled, queued updates are all that the wait has to deal
        // with.
        configured.behaviour(LibraryServiceType::cloudKitService).enabled = false;
        configured.behaviour(LibraryServiceType::mirrorService).enabled = false;
    });
    library.change(storeA);
    // The clock is not moved at all, so the updates can only arrive if the wait itself starts the
    // queued work.
    library.revisions->waitUntilFinished(true);   // without the quiet time
    EXPECT_EQ(library.uiDatabase().received().size(), 1);
    EXPECT_EQ(library.fullTextSearch().received().size(), 1);
}

TEST(RevisionManagerSchedulingTests, TheWaitIncludingUnscheduledWorkEndsWhenTheManualClockReleasesAThrottle) {
    SchedulingLibrary library;
    library.change(storeA, schedulingtests::remoteDevice);
    library.advance(ondrix::RevisionManager::processingDelay);
    ASSERT_EQ(library.cloud().received().size(), 1);
    library.change(storeA, schedulingtests::remoteDevice);   // held by the cloud's ten-second throttle
    library.drainProcessingQueue();
    ASSERT_FALSE(library.revisions->throttledUpdates().empty());

    // The held update is scheduled work: the wait lasts while the clock
    // stands still and ends once the clock hands the update over, without
    // any real time passing for the throttle.
    auto waited = std::async(std::launch::async, [&] { library.revisions->waitUntilFinished(true); });
    // These are 300 ms of real time; as the manual clock stands still, the throttle cannot end and
    // the wait must still be going on.
    EXPECT_EQ(waited.wait_for(300ms), std::future_status::timeout);
    // At most 200 steps of 50 ms, 10 s of manual time, which is enough for the cloud's throttle as
    // part of it has passed already. The loop stops as soon as the wait ends.
    for (int step = 0; step < 200 && waited.wait_for(0ms) != std::future_status::ready; ++step) {
        library.clock.clock()->advance(50ms);
        platform::DispatchQueue::main()->runUntilIdle();
    }
    ASSERT_EQ(waited.wait_for(30s), std::future_status::ready);
    // get() passes on an exception thrown inside the wait, which would otherwise go unnoticed.
    waited.get();
    EXPECT_TRUE(library.revisions->throttledUpdates().empty());
    EXPECT_EQ(library.cloud().received().size(), 2);
}

TEST(RevisionManagerSchedulingTests, AStoreSavedThroughTheLibraryReachesItsServiceAndSoDoesItsDeletion) {
    testsupport::ScopedManualClock clock;
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    const auto journal = std::make_shared<schedulingtests::Journal>();
    std::shared_ptr<schedulingtests::PlainService> uiDatabase;
    ondrix::LibraryComponentRegistry registry = ondrix::LibraryComponentRegistry::standard();
    // The factory keeps a second reference to the service it makes, so the test can read the
    // records of the very instance the library uses.
    registry.setServiceFactory(LibraryServiceType::uiDatabase, [&](ondrix::LibraryManager &manager) {
        uiDatabase = std::make_shared<schedulingtests::PlainService>(manager, LibraryServiceType::uiDatabase, journal);
        return uiDatabase;
    });
    const auto manager = ondrix::LibraryManager::create(
        ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.path())),
        QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager,
                                            ondrix::LibraryComponentType::revisionManager},
        QList<LibraryServiceType>{LibraryServiceType::uiDatabase}, registry);
    manager->setup();
    manager->awake();
    manager->start(false);
    // Whatever the outcome, the library's queues stop before it goes.
    const std::shared_ptr<void> tearDown(nullptr, [&](void *) {
        manager->waitUntilFinished();
        manager->tearDown();
    });
    const auto revisions = manager->component<ondrix::RevisionManager>();
    const auto stores = manager->component<ondrix::StoreManager>();
    ASSERT_TRUE(revisions && stores);
    // Lets time pass until `done`, as the application's run loop would,
    // letting the store manager hand over what it recorded at each step.
    const auto passTimeUntil = [&](const std::function<bool()> &done) {
        // Up to 400 steps of 50 ms, 20 s of manual time. Each step follows the path of a change:
        // timers come due, the main queue runs, the store manager hands over its records, and the
        // revision manager takes them in and finishes its operations. The condition is checked
        // before each step, so no more time passes than needed.
        for (int step = 0; step < 400 && !done(); ++step) {
            clock.clock()->advance(50ms);
            platform::DispatchQueue::main()->runUntilIdle();
            stores->waitUntilFinished();
            revisions->processingQueue()->sync([] {});
            revisions->waitUntilFinished();
        }
        return done();
    };

    const auto store = stores->make(storeA);
    store->setEntriesFromDictionary({{QStringLiteral("Document:") + storeA + QStringLiteral(":title"), QStringLiteral("Saved")}});
    ASSERT_TRUE(passTimeUntil([&] { return !uiDatabase->received().isEmpty(); }));
    const auto received = uiDatabase->received().first();
    EXPECT_EQ(received.storeIdentifier, storeA);
    // The change was made through this library, so it must arrive as the application's own and not
    // as a remote one.
    EXPECT_EQ(received.sources, SourceTypes::application);
    EXPECT_GE(received.changeCount, 1);

    stores->deleteStore(storeA);
    ASSERT_TRUE(passTimeUntil([&] { return !uiDatabase->deletions().isEmpty(); }));
    EXPECT_EQ(uiDatabase->deletions(), QStringList{storeA});
    // The deletion counts as processed once the service's row holds the marker's device
    // identifier. This is polled as well, since the service may have seen the deletion before the
    // table is filled.
    EXPECT_TRUE(passTimeUntil([&] {
        const auto table = revisions->processedTimestamps(storeA);
        return table && table->value(LibraryServiceType::uiDatabase)
                            .contains(ondrix::RevisionManagerManifestEntry::deletionMarkerDeviceIdentifier());
    }));
}
