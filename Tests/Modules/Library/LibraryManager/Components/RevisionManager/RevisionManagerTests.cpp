/*
 * Drives the revision manager through its life cycle against a scratch folder and checks what it
 * remembers about stores, services and devices. Most tests build a Library, open it, record or
 * queue something, close it and open it again, so that the second instance can know only what the
 * manifest file kept. Time stands still under a manual clock: a started manager holds its
 * operation queue until a test advances the clock and drains the main queue through passTheHold.
 * The last two tests bypass part of that fixture, one to plug in a service whose deletion can
 * fail, the other to write manifest rows by hand.
 */
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include "Modules/Library/LibraryManager/Components/RevisionManager/PassiveService.h"
#include "LibraryManager/Components/RevisionManager/RevisionManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/LibraryService.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Manifest/ManifestError.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "LibraryManager/RootsConfiguration.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "Platform/Operations/OperationQueue.h"
#include "Support/TestSupport.h"
#include "Platform/Dispatch/DispatchTestSupport.h"

using ondrix::LibraryComponentState;
using ondrix::LibraryServiceType;
using ondrix::RevisionManager;
using ondrix::RevisionManagerManifestEntry;
using orvex::Timestamp;

namespace {

const QString store = QStringLiteral("STORE-1");
const QString otherStore = QStringLiteral("STORE-2");
const QString deviceA = QStringLiteral("DEVICE-A");

/// Only its kind matters to the bookkeeping.
class KindOnlyService : public revisiontests::PassiveService<> {
public:
    KindOnlyService(ondrix::LibraryManager &manager, LibraryServiceType type) : PassiveService(type, &manager) {}
    // Completes before it returns, and counts the request first, so a test that has waited for the
    // deletion can read the count at once. The outcome depends only on the flag, never on the
    // store asked for.
    void processDeletion(const QString &, CompletionHandler completionHandler) override {
        ++deletionsAsked;
        if (fails)
            completionHandler(std::make_shared<ondrix::ManifestError>(
                ondrix::ManifestError::noManifestAvailable(QStringLiteral("refused for the test"))));
        else
            completionHandler(nullptr);
    }

    std::atomic<int> deletionsAsked{0};
    // Set it before a deletion is scheduled; it is a plain bool, unlike the counter, and is read
    // when the deletion is processed.
    bool fails = false;
};

/// A library over its own scratch folder whose revision manager can be
/// opened and closed again, as a restart would.
class Library {
public:
    // The same scratch folder serves as both roots. The component and service lists are empty, so
    // the two services below are handed to the revision manager directly by the tests and are not
    // created by the library manager.
    Library()
        : manager(ondrix::LibraryManager::create(
              ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.path())),
              QList<ondrix::LibraryComponentType>{}, QList<LibraryServiceType>{})),
          uiDatabase(*manager, LibraryServiceType::uiDatabase),
          cloudKit(*manager, LibraryServiceType::cloudKitService) {}

    // The calls must come in this order, since each moves the component to its next state. Passing
    // true leaves the queue suspended even after the start's hold has passed, until unsuspend() is
    // called.
    void open(bool inSuspendedState = false) {
        revisions = std::make_unique<RevisionManager>(*manager);
        revisions->setup();
        revisions->awake();
        revisions->start(inSuspendedState);
    }
    // Waits before tearing down so that recorded changes are settled, then drops the instance. The
    // next open() builds a new one, which has no memory of its own and must load everything from
    // the manifest.
    void close() {
        revisions->waitUntilFinished();
        revisions->tearDown();
        revisions.reset();
    }
    [[nodiscard]] QString manifestPath() const {
        return manager->directoryURL(ondrix::LibraryDirectory::revisions).toLocalFile() + QStringLiteral("/Revisions.db");
    }
    // Gives nullopt alike for an unknown store, an unknown service and an unknown device. The
    // library must be open, because revisions is dereferenced without a check.
    [[nodiscard]] std::optional<Timestamp> processed(const QString &storeIdentifier, LibraryServiceType service,
                                                     const QString &device) const {
        const auto table = revisions->processedTimestamps(storeIdentifier);
        if (!table || !table->contains(service) || !table->value(service).contains(device))
            return std::nullopt;
        return table->value(service).value(device);
    }

    // Declaration order matters here: the folder must exist before the manager takes its path, and
    // the manager before the services that refer to it. Destruction runs in reverse, so the
    // revision manager goes first and the folder last.
    testsupport::ScratchFolder folder;
    std::shared_ptr<ondrix::LibraryManager> manager;
    KindOnlyService uiDatabase;
    KindOnlyService cloudKit;
    std::unique_ptr<RevisionManager> revisions;
};

// The counter is captured by reference and must outlive the operation. Calling end with null
// finishes the operation without an error; without that call a wait on the queue would not see it
// finish.
std::shared_ptr<orvex::AsynchronousOperation> countingOperation(std::atomic<int> &runs) {
    return std::make_shared<orvex::AsynchronousOperation>([&runs](const orvex::AsynchronousOperation::EndCallback &end) {
        ++runs;
        end(nullptr);
    });
}

/// Lets the release that a start scheduled run on the main queue.
void passTheHold(const testsupport::ScopedManualClock &clock) {
    // Both steps are needed, in this order: advancing the clock makes the release due, and
    // draining the main queue actually runs it.
    clock.clock()->advance(RevisionManager::releaseDelay);
    platform::DispatchQueue::main()->runUntilIdle();
}

} // namespace

TEST(RevisionManagerTests, TheStandardTableMakesIt) {
    const auto factory = ondrix::LibraryComponentRegistry::standard().componentFactory(RevisionManager::componentType);
    ASSERT_TRUE(factory);
    Library library;
    EXPECT_TRUE(std::dynamic_pointer_cast<RevisionManager>(factory(*library.manager)));
}

TEST(RevisionManagerTests, AFirstSetUpCreatesAnEmptyManifest) {
    Library library;
    library.revisions = std::make_unique<RevisionManager>(*library.manager);
    library.revisions->setup();
    EXPECT_EQ(library.revisions->state(), LibraryComponentState::setUp);
    EXPECT_TRUE(QFile::exists(library.manifestPath()));
    EXPECT_TRUE(library.revisions->deletedStoreIdentifiers().isEmpty());
    // A store without any record has no table at all, as opposed to an empty one.
    EXPECT_FALSE(library.revisions->processedTimestamps(store));
    library.revisions->waitUntilFinished();   // returns at once before a start
    library.revisions->waitUntilFinished(true);
    library.revisions->tearDown();
    // Tearing down is allowed once per set-up; the second call finds the component in the wrong
    // state.
    EXPECT_THROW(library.revisions->tearDown(), ondrix::LibraryComponentStateError);
}

TEST(RevisionManagerTests, ProcessedTimestampsAndDeletionMarkersSurviveARestart) {
    testsupport::ScopedManualClock clock;
    Library library;
    library.open();
    // The last write wins, not the largest value: 500 is recorded first, then 300, and 300 is what
    // the reopened library must report.
    library.revisions->recordProcessedTimestamp(Timestamp(500), store, ondrix::StoreType::document, library.uiDatabase,
                                                deviceA);
    // A smaller timestamp recorded later replaces the larger one.
    library.revisions->recordProcessedTimestamp(Timestamp(300), store, ondrix::StoreType::document, library.uiDatabase,
                                                deviceA);
    // A deletion is stored as an ordinary row under a reserved device identifier. On loading, that
    // row is what puts the store among the deleted ones, and it needs no store type.
    library.revisions->recordProcessedTimestamp(Timestamp::distantFuture(), otherStore, std::nullopt, library.cloudKit,
                                                RevisionManagerManifestEntry::deletionMarkerDeviceIdentifier());
    library.close();

    library.open();
    EXPECT_EQ(library.processed(store, LibraryServiceType::uiDatabase, deviceA), Timestamp(300));
    EXPECT_EQ(library.processed(otherStore, LibraryServiceType::cloudKitService,
                                RevisionManagerManifestEntry::deletionMarkerDeviceIdentifier()),
              Timestamp::distantFuture());
    EXPECT_EQ(library.revisions->deletedStoreIdentifiers(), QSet<QString>{otherStore});
    library.close();
}

TEST(RevisionManagerTests, ResettingOneServiceLeavesTheOthers) {
    testsupport::ScopedManualClock clock;
    Library library;
    library.open();
    library.revisions->recordProcessedTimestamp(Timestamp(700), store, ondrix::StoreType::document, library.uiDatabase,
                                                deviceA);
    library.revisions->recordProcessedTimestamp(Timestamp(800), store, ondrix::StoreType::document, library.cloudKit,
                                                deviceA);
    library.revisions->recordProcessedTimestamp(Timestamp::distantFuture(), otherStore, std::nullopt, library.cloudKit,
                                                RevisionManagerManifestEntry::deletionMarkerDeviceIdentifier());
    // Reopening first makes the reset work on rows loaded from the manifest instead of rows just
    // recorded.
    library.close();
    library.open();

    // Drops the service's rows in both stores: 800 for the first store and the deletion marker for
    // the second. The other service's 700 stays.
    library.revisions->resetProcessedTimestamps(library.cloudKit);
    for (const QString &checked : {store, otherStore}) {
        const auto table = library.revisions->processedTimestamps(checked);
        // Either outcome passes: the store may have lost its table entirely, as one whose only
        // service was reset, or kept a table without this service.
        EXPECT_TRUE(!table || !table->contains(LibraryServiceType::cloudKitService)) << checked.toStdString();
    }
    EXPECT_EQ(library.processed(store, LibraryServiceType::uiDatabase, deviceA), Timestamp(700));
    // Losing the marker row does not take the store out of the running instance's deleted set.
    EXPECT_EQ(library.revisions->deletedStoreIdentifiers(), QSet<QString>{otherStore});
    library.close();

    library.open();   // the manifest forgot the service as well
    EXPECT_FALSE(library.processed(store, LibraryServiceType::cloudKitService, deviceA));
    EXPECT_EQ(library.processed(store, LibraryServiceType::uiDatabase, deviceA), Timestamp(700));
    library.close();
}

TEST(RevisionManagerTests, WaitsReturnWhileTheQueueIsHeldAndOperationsRunAfterTheRelease) {
    // The last column is the expected state once the hold has passed: a normal start lets the
    // queue go, a suspended start keeps it held.
    const struct {
        const char *name;
        bool inSuspendedState;
        bool runsAfterThreeSeconds;
    } cases[] = {
        {"started", false, true},
        {"started suspended", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedManualClock clock;
        Library library;
        library.open(c.inSuspendedState);
        std::atomic<int> runs{0};
        library.revisions->operationQueue()->addOperation(countingOperation(runs));

        // With the clock standing still, the queued operation cannot run yet, so waiting for it
        // here would block for good. Both forms of the wait must return and leave the count at 0.
        library.revisions->waitUntilFinished();
        library.revisions->waitUntilFinished(true);
        EXPECT_EQ(runs.load(), 0);

        passTheHold(clock);
        library.revisions->waitUntilFinished();
        EXPECT_EQ(runs.load(), c.runsAfterThreeSeconds ? 1 : 0);
        EXPECT_EQ(library.revisions->operationQueue()->isSuspended(), !c.runsAfterThreeSeconds);

        // Only an explicit unsuspend() frees the queue after a suspended start; the count then
        // goes from 0 to 1.
        if (c.inSuspendedState) {
            library.revisions->unsuspend();
            library.revisions->waitUntilFinished();
            EXPECT_EQ(runs.load(), 1);
        }
        library.close();
    }
}

TEST(RevisionManagerTests, ASuspensionWithinTheHoldKeepsTheQueueHeld) {
    testsupport::ScopedManualClock clock;
    Library library;
    library.open();
    std::atomic<int> runs{0};
    library.revisions->operationQueue()->addOperation(countingOperation(runs));
    // Suspending before the release is due must outlast it: when the hold ends, the release may
    // not resume a queue that was suspended in the meantime.
    library.revisions->suspend();
    passTheHold(clock);
    library.revisions->waitUntilFinished();
    EXPECT_EQ(runs.load(), 0);
    EXPECT_TRUE(library.revisions->operationQueue()->isSuspended());
    library.revisions->unsuspend();
    library.revisions->waitUntilFinished();
    EXPECT_EQ(runs.load(), 1);
    library.close();
}

TEST(RevisionManagerTests, TheWaitIncludingUnscheduledWorkEndsAfterAServiceFailed) {
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failing" : "succeeding");
        testsupport::ScopedManualClock clock;
        librarytests::ScratchDefaults defaults;
        testsupport::ScratchFolder folder;
        std::shared_ptr<KindOnlyService> mirror;
        ondrix::LibraryComponentRegistry registry;
        // The factory keeps a second reference to the service it makes, so the test can read its
        // counter later. It runs during the manager's setup(), which is why the pointer is checked
        // only after that call.
        registry.setServiceFactory(LibraryServiceType::mirrorService, [&](ondrix::LibraryManager &manager) {
            mirror = std::make_shared<KindOnlyService>(manager, LibraryServiceType::mirrorService);
            mirror->fails = fails;
            return mirror;
        });
        const auto manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.path())),
            QList<ondrix::LibraryComponentType>{}, QList<LibraryServiceType>{LibraryServiceType::mirrorService},
            registry);
        manager->setup();
        ASSERT_TRUE(mirror);

        RevisionManager revisions(*manager);
        revisions.setup();
        revisions.awake();
        revisions.start(false);
        // Scheduling is done on the processing queue, and sync returns only once it is done, so
        // the store already counts as deleted on the next line, before the hold is over and any
        // service has been asked.
        revisions.processingQueue()->sync([&] { revisions.scheduleDeletion(store); });
        EXPECT_TRUE(revisions.deletedStoreIdentifiers().contains(store));
        passTheHold(clock);
        // Passing true also covers deletion work not yet placed on the queue. The wait must end
        // even when the service reports an error.
        revisions.waitUntilFinished(true);

        EXPECT_EQ(mirror->deletionsAsked.load(), 1);
        const auto table = revisions.processedTimestamps(store);
        const bool marked = table && table->value(LibraryServiceType::mirrorService)
                                         .contains(RevisionManagerManifestEntry::deletionMarkerDeviceIdentifier());
        // The marker is written only for a service that completed without an error. A failed one
        // was asked once but leaves no marker.
        EXPECT_EQ(marked, !fails);
        // The revision manager refers to the library manager, so it is torn down first.
        revisions.tearDown();
        manager->tearDown();
    }
}

TEST(RevisionManagerTests, AnEntryOfAnUnknownServiceIsSkippedAndTheOthersLoad) {
    testsupport::ScopedManualClock clock;
    Library library;
    // Opening and closing once creates the manifest file and lets go of it, so the block below can
    // open the same file on its own.
    library.open();
    library.close();
    {
        ondrix::Manifest<RevisionManagerManifestEntry> manifest(QUrl::fromLocalFile(library.manifestPath()),
                                                               *library.manager);
        manifest.setup();
        RevisionManagerManifestEntry unknown(store, ondrix::StoreType::document, deviceA, LibraryServiceType::uiDatabase,
                                             Timestamp(10));
        // The constructor accepts only a known service type, so the raw value is overwritten
        // afterwards to get a row that maps to none.
        unknown.setLibraryServiceTypeValue(7);
        manifest.insert(unknown);
        manifest.insert(RevisionManagerManifestEntry(store, ondrix::StoreType::document, deviceA,
                                                     LibraryServiceType::undoService, Timestamp(20)));
        // Inserts have to be finished before the manifest is torn down, or the reopened library
        // might not find the rows.
        manifest.waitUntilFinished();
        manifest.tearDown();
    }
    library.open();
    const auto table = library.revisions->processedTimestamps(store);
    ASSERT_TRUE(table);
    // Two rows were written for the same store and device; the one with timestamp 10 is skipped
    // and the one with 20 remains, which leaves a single service in the table.
    EXPECT_EQ(table->size(), 1);
    EXPECT_EQ(library.processed(store, LibraryServiceType::undoService, deviceA), Timestamp(20));
    library.close();
}
