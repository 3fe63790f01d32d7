// The Dropbox monitor: how listed paths become manifest entries, what the
// service asks of them, and the watch loop of listings, long-polls and
// reachability waits over the in-memory Dropbox, with a manual clock.
#include "LibraryManager/Services/Sync/Dropbox/DropboxMonitor.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "Modules/Sync/LibraryManager/Services/Sync/Dropbox/DropboxTestSupport.h"
#include "Platform/Operations/OperationQueue.h"
#include "Support/Platform/ManualClock.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using testdoubles::DropboxCall;
using Type = DropboxMonitor::ContentType;
using namespace std::chrono_literals;

namespace {

const QString monitorRoot = QStringLiteral("/sync");

// The monitor's work runs on its own queue and never needs the main one.
bool eventuallyOffMain(const std::function<bool()> &done) { return dropboxtests::becomesTrue(done); }

// Runs one monitor over a scratch folder, the in-memory Dropbox and a clock that moves only when
// told to. The destructor stops the loop in its body, while all members still exist, because the
// monitor's operations call back into the fixture to count update requests.
class DropboxMonitorTests : public ::testing::Test {
protected:
    DropboxMonitorTests() {
        // The manager gets no components and no services, so nothing but the monitor under test is
        // set up on top of it.
        manager = LibraryManager::create(
            RootsConfiguration::custom(QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.path())),
            QList<LibraryComponentType>{}, QList<LibraryServiceType>{}, LibraryComponentRegistry());
        monitor = makeMonitor();
    }
    ~DropboxMonitorTests() override { stop(); }

    // Every monitor made here uses the same "Monitor" folder, so a second one finds the manifest
    // the first one wrote. Without a reachability monitor, a wait for the network can end only
    // through its time-out on the manual clock.
    std::shared_ptr<DropboxMonitor> makeMonitor() {
        auto made = std::make_shared<DropboxMonitor>(monitorRoot, QUrl::fromLocalFile(folder.filePath(QStringLiteral("Monitor"))),
                                                     *manager);
        made->setClock(clock);
        made->setReachabilityMonitorFactory([] { return nullptr; });
        made->setRemoteUpdateRequest([this] { remoteUpdates.fetch_add(1); });
        return made;
    }
    // Marking the monitor as running goes through its own queue, ahead of the first listing. The
    // operation holds its own reference to the monitor, so it doesn't depend on the fixture's
    // pointer.
    void start() {
        monitor->operationQueue()->addOperation([m = monitor] { m->markRunning(); });
        monitor->startListing();
    }
    /// Stops the loop and lets every queued operation end.
    void stop() {
        // Comes first, so that the operations ended below find the loop stopped and don't queue
        // another round.
        monitor->reset();
        // Ends the long-poll waiting now and one the loop may be just sending.
        dropbox.client().setLongpollsTimeOutAtOnce(true);
        // Each round ends what waits on the clock or a long-poll; an
        // operation that starts late is caught by a later round.
        const auto giveUp = std::chrono::steady_clock::now() + dropboxtests::patience;
        // The deadline is in real time, because the manual clock moves only inside this loop. An
        // operation that hangs thus fails the test instead of blocking it for good.
        while (monitor->operationQueue()->operationCount() > 0 && std::chrono::steady_clock::now() < giveUp) {
            // Longer than either wait the loop makes, the pause of 5 s and the network time-out of
            // 300 s. If ending the first schedules the second, the next round ends that one.
            clock->advance(400s);
            dropbox.client().timeOutLongpolls();
            std::this_thread::sleep_for(2ms);
        }
        // A fatal assertion returns from the function it stands in and needs one that returns
        // void. That is why it is here and not in the destructor.
        ASSERT_EQ(monitor->operationQueue()->operationCount(), 0) << "the monitor's operations did not end";
    }
    // Flattens the identifiers grouped by store into texts such as "S1/C1". The tests compare
    // whole lists, so they also rely on the order in which the monitor hands out stores and
    // identifiers.
    [[nodiscard]] QStringList pending(Type type) const {
        QStringList result;
        const auto byStore = monitor->pendingContentIdentifiers(type);
        for (auto it = byStore.cbegin(); it != byStore.cend(); ++it)
            for (const QString &identifier : it.value())
                result.append(it.key() + QLatin1Char('/') + identifier);
        return result;
    }

    testsupport::ScratchFolder folder;
    dropboxtests::FakeDropbox dropbox;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<LibraryManager> manager;
    std::shared_ptr<DropboxMonitor> monitor;
    // Atomic because the monitor raises it from its own queue while the test thread reads it.
    std::atomic<int> remoteUpdates{0};
};

} // namespace

TEST(DropboxMonitorClassificationTests, EachListedPathRecordsItsKindOrNothing) {
    struct Expected {
        const char *store;
        const char *content;
        Type type;
    };
    // A store folder and a deleted-store marker both take the lowercased store name as their
    // content identifier: "/sync/S1-deleted" loses its suffix and gives store "S1" with content
    // "s1". Of a bundle's two files only the metadata is recorded. Roots are compared as whole,
    // case-sensitive names, so "/sync-dev" and "/Sync" are not "/sync".
    const struct {
        const char *path;
        const char *root;
        std::optional<Expected> entry;
    } cases[] = {
        {"/sync/S1/C1", "/sync", Expected{"S1", "C1", Type::changeSet}},
        {"/sync/S1/blobs/B1", "/sync", Expected{"S1", "B1", Type::blob}},
        {"/sync/S1", "/sync", Expected{"S1", "s1", Type::store}},
        {"/sync/S1-deleted", "/sync", Expected{"S1", "s1", Type::deletedStore}},
        {"/sync/S1/bundles/X-metadata", "/sync", Expected{"S1", "X", Type::bundleMetadata}},
        {"/sync-dev/S1/C1", "/sync-dev", Expected{"S1", "C1", Type::changeSet}},
        {"/sync/S1/blobs", "/sync", std::nullopt},
        {"/sync/S1/bundles", "/sync", std::nullopt},
        {"/sync/S1/bundles/X-payload", "/sync", std::nullopt},
        {"/sync", "/sync", std::nullopt},
        {"/other/S1/C1", "/sync", std::nullopt},
        {"/Sync/S1/C1", "/sync", std::nullopt},
        {"/sync/S1/C1", "/sync-dev", std::nullopt},
        {"/sync/S1/blobs/B1/x", "/sync", std::nullopt},
        // Identifiers that could not name a file are never recorded.
        {"/sync/../C1", "/sync", std::nullopt},
        {"/sync/S1/..", "/sync", std::nullopt},
        {"/sync/S1/blobs/..", "/sync", std::nullopt},
        {"/sync/-deleted", "/sync", std::nullopt},
        {"/sync/S1/a\\b", "/sync", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto entry = DropboxMonitor::classify(QString::fromLatin1(c.path), QString::fromLatin1(c.root));
        // Stops unless both sides agree on whether there is an entry, so past the check below the
        // expected one can be dereferenced too.
        ASSERT_EQ(entry.has_value(), c.entry.has_value()) << c.path;
        if (!entry)
            continue;
        EXPECT_EQ(entry->storeIdentifier(), QString::fromLatin1(c.entry->store)) << c.path;
        EXPECT_EQ(entry->contentIdentifier(), QString::fromLatin1(c.entry->content)) << c.path;
        EXPECT_EQ(entry->contentType(), c.entry->type) << c.path;
        EXPECT_FALSE(entry->downloaded());
    }
}

TEST_F(DropboxMonitorTests, AListingRecordsNewContentOnceAndAsksForAnUpdateWhileSomethingIsPending) {
    // Five of these eight paths leave an entry: the store S1, its change set C1, blob B1 and
    // bundle X, and the deleted store S2. The root, the "blobs" folder and the bundle payload
    // leave none.
    const QStringList listing{"/sync", "/sync/S1", "/sync/S1/C1", "/sync/S1/blobs", "/sync/S1/blobs/B1",
                              "/sync/S1/bundles/X-metadata", "/sync/S1/bundles/X-payload", "/sync/S2-deleted"};
    monitor->process(listing, QStringLiteral("cursor-1"));
    EXPECT_EQ(remoteUpdates.load(), 1);
    EXPECT_EQ(monitor->cursor(), QStringLiteral("cursor-1"));
    // The file holds the bare text of the cursor, with nothing around it.
    QFile cursorFile(monitor->cursorURL().toLocalFile());
    ASSERT_TRUE(cursorFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(cursorFile.readAll(), QByteArray("cursor-1"));
    EXPECT_EQ(pending(Type::changeSet), QStringList{"S1/C1"});
    EXPECT_EQ(pending(Type::blob), QStringList{"S1/B1"});
    EXPECT_EQ(pending(Type::bundleMetadata), QStringList{"S1/X"});
    EXPECT_EQ(monitor->deletedStoreIdentifiers(), QStringList{"S2"});

    // The same content again adds nothing, but still pending it asks again.
    monitor->process(listing, QStringLiteral("cursor-2"));
    EXPECT_EQ(pending(Type::changeSet), QStringList{"S1/C1"});
    EXPECT_EQ(remoteUpdates.load(), 2);

    // Once everything is downloaded, listing it again asks nothing.
    monitor->markDownloaded(QStringLiteral("S1"), {QStringLiteral("C1")}, {QStringLiteral("X")}, {QStringLiteral("B1")});
    monitor->markDownloaded(QStringLiteral("S1"), {QStringLiteral("C1")}, {}, {});   // twice: still one entry
    // The entry for a deleted store is filed under the lowercased name, so it takes "s2" as
    // content and "S2" as store to reach it.
    monitor->forgetPendingEntries({QStringLiteral("s2")}, QStringLiteral("S2"));
    monitor->markDownloaded(QStringLiteral("S2"), {}, {}, {});
    monitor->process({"/sync/S1/C1", "/sync/S1/blobs/B1", "/sync/S1/bundles/X-metadata"}, QStringLiteral("cursor-3"));
    // Still the two requests made by the first two listings; the third adds none.
    EXPECT_EQ(remoteUpdates.load(), 2);
    EXPECT_TRUE(pending(Type::changeSet).isEmpty());
    EXPECT_TRUE(pending(Type::blob).isEmpty());
}

TEST_F(DropboxMonitorTests, AFailedCursorWriteKeepsTheEntriesButAsksForNothing) {
    QDir().mkpath(monitor->cursorURL().toLocalFile() + QStringLiteral("/in-the-way"));   // a folder where the file goes
    // The entries are recorded before the cursor is written, and the update is asked for last. In
    // the opposite order a failure in between could leave a cursor that is already past changes
    // nobody recorded.
    EXPECT_ANY_THROW(monitor->process({"/sync/S1/C1"}, QStringLiteral("cursor-1")));
    EXPECT_EQ(pending(Type::changeSet), QStringList{"S1/C1"});
    EXPECT_EQ(remoteUpdates.load(), 0);
}

TEST_F(DropboxMonitorTests, ContentUnderAStorePartInAnotherCaseIsGroupedUnderTheFolderSpelling) {
    // "/sync/S1" is listed as a folder, so its spelling wins and C1, listed under "s1", joins C2
    // under "S1". No folder is listed for "s2", so C3 keeps the spelling from its own path.
    monitor->process({"/sync/S1", "/sync/s1/C1", "/sync/S1/C2", "/sync/s2/C3"}, QStringLiteral("c"));
    const auto byStore = monitor->pendingContentIdentifiers(Type::changeSet);
    EXPECT_EQ(byStore.value(QStringLiteral("S1")), (QStringList{"C1", "C2"}));
    EXPECT_EQ(byStore.value(QStringLiteral("s2")), QStringList{"C3"});
    EXPECT_FALSE(byStore.contains(QStringLiteral("s1")));
}

TEST_F(DropboxMonitorTests, ForgettingDropsOnlyThatStoresPendingEntries) {
    monitor->process({"/sync/S1/C1", "/sync/S1/C2", "/sync/S2/C3"}, QStringLiteral("c"));
    monitor->markDownloaded(QStringLiteral("S1"), {QStringLiteral("C9")}, {}, {});
    // Only C1 is a pending entry of S1. C3 belongs to S2 and C9 is marked as downloaded, so naming
    // them here must not touch them.
    monitor->forgetPendingEntries({QStringLiteral("C1"), QStringLiteral("C3"), QStringLiteral("C9")}, QStringLiteral("S1"));
    EXPECT_EQ(pending(Type::changeSet), (QStringList{"S1/C2", "S2/C3"}));
}

TEST_F(DropboxMonitorTests, ALargeListingIsRecordedThroughChunkedLookups) {
    QStringList listing;
    for (int index = 0; index < 2500; ++index)
        listing.append(QStringLiteral("/sync/S1/C%1").arg(index));
    monitor->process(listing, QStringLiteral("c1"));
    monitor->process(listing, QStringLiteral("c2"));   // every one found again, none added twice
    // Had the second pass added its paths again, there would be 5000.
    EXPECT_EQ(monitor->pendingContentIdentifiers(Type::changeSet).value(QStringLiteral("S1")).size(), 2500);
}

TEST_F(DropboxMonitorTests, TheFirstRunListsTwiceThenLongPollsAndAChangeIsListedAndAskedFor) {
    dropbox.tree->putFolder(QStringLiteral("/sync/S1"));
    start();
    // The long-poll comes after both listings, so once it has been counted the first three journal
    // entries are settled and can be compared.
    ASSERT_TRUE(eventuallyOffMain([&] { return dropbox.client().callCount(DropboxCall::listFolderLongpoll) == 1; }));
    EXPECT_EQ(dropbox.client().journal().mid(0, 3),
              (QStringList{"listFolder /sync", "listFolder /sync", "listFolderLongpoll 30"}));
    EXPECT_EQ(remoteUpdates.load(), 2);   // each listing finds the store folder pending

    dropbox.tree->putFile(QStringLiteral("/sync/S1/C1"), "x");
    // The new file ends the waiting poll, and the listing that follows records it. No clock step
    // is needed on this path.
    ASSERT_TRUE(eventuallyOffMain([&] { return pending(Type::changeSet) == QStringList{"S1/C1"}; }));
    EXPECT_TRUE(eventuallyOffMain([&] { return remoteUpdates.load() >= 1; }));
}

TEST_F(DropboxMonitorTests, AResetCursorIsDroppedWithItsFileAndTheFolderListedFromScratch) {
    dropbox.tree->putFile(QStringLiteral("/sync/S1/C1"), "x");
    start();
    // A loop that has reached its long-poll already has a cursor, which the next lines need for
    // comparison.
    ASSERT_TRUE(eventuallyOffMain([&] { return dropbox.client().callCount(DropboxCall::listFolderLongpoll) == 1; }));
    const auto before = monitor->cursor();
    ASSERT_TRUE(before);

    // Another account, or an expired cursor: the long-poll is refused.
    dropbox.client().clearJournal();
    dropbox.tree->invalidateCursors();
    dropbox.tree->putFile(QStringLiteral("/sync/S1/C2"), "x");
    // The journal was emptied just before, and continuing from a cursor counts as
    // listFolderContinue. A listFolder call here therefore means the old cursor was given up.
    ASSERT_TRUE(eventuallyOffMain([&] { return dropbox.client().callCount(DropboxCall::listFolder) >= 1; }));
    // Listing from scratch meets C1 a second time, yet it stays a single entry beside the new C2.
    ASSERT_TRUE(eventuallyOffMain([&] { return pending(Type::changeSet) == (QStringList{"S1/C1", "S1/C2"}); }));
    EXPECT_NE(monitor->cursor(), before);
    EXPECT_TRUE(eventuallyOffMain([&] { return dropbox.client().callCount(DropboxCall::listFolderLongpoll) >= 1; }));
}

TEST_F(DropboxMonitorTests, ListingsThatFailWithoutACursorWaitForTheNetworkInsteadOfSpinning) {
    // No "/sync" folder yet: every first listing fails.
    start();
    // A call waiting on the clock shows that the loop has gone into its pause after the failure.
    ASSERT_TRUE(eventuallyOffMain([&] { return clock->pendingCallCount() > 0; }));
    // Real time passes here while the manual clock stands still. A loop that retried without
    // waiting would use it to send more requests and push the count past 1.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(dropbox.client().callCount(DropboxCall::listFolder), 1);

    // The folder appears before the clock moves, so the retry that follows can succeed and lead on
    // to a long-poll.
    dropbox.tree->putFolder(QStringLiteral("/sync/S1"));
    clock->advance(5s);     // the pause,
    clock->advance(300s);   // then the time-out of a wait without a monitor
    ASSERT_TRUE(eventuallyOffMain([&] { return dropbox.client().callCount(DropboxCall::listFolderLongpoll) >= 1; }));
    EXPECT_GE(dropbox.client().callCount(DropboxCall::listFolder), 2);
}

TEST_F(DropboxMonitorTests, AFailedLongpollWaitsForTheNetworkThenPollsAgain) {
    dropbox.tree->putFolder(QStringLiteral("/sync"));
    // Scripted before the start so that it meets the very first poll. The folder exists, so the
    // listings before it succeed.
    dropbox.client().failNext(DropboxCall::listFolderLongpoll, testdoubles::FakeDropboxClient::networkError());
    start();
    ASSERT_TRUE(eventuallyOffMain([&] { return clock->pendingCallCount() > 0; }));
    EXPECT_EQ(dropbox.client().callCount(DropboxCall::listFolderLongpoll), 1);
    // The same two steps as after a failed listing: the pause of 5 s, then the 300 s time-out of
    // the network wait.
    clock->advance(5s);
    clock->advance(300s);
    ASSERT_TRUE(eventuallyOffMain([&] { return dropbox.client().callCount(DropboxCall::listFolderLongpoll) == 2; }));
}

TEST_F(DropboxMonitorTests, ResetStopsTheLoopEmptiesTheManifestAndTheNextStartListsEverything) {
    dropbox.tree->putFile(QStringLiteral("/sync/S1/C1"), "x");
    start();
    ASSERT_TRUE(eventuallyOffMain([&] { return dropbox.client().callCount(DropboxCall::listFolderLongpoll) == 1; }));
    // As the service stops it: the running long-poll holds the queue until it ends.
    monitor->operationQueue()->cancelAllOperations();
    // Queued and not called directly, so that it runs behind the long-poll, which still holds the
    // queue.
    monitor->operationQueue()->addOperation([m = monitor] { m->reset(); });
    // The call is counted a moment before the poll waits: ending only the
    // polls waiting now could miss it and leave the loop running.
    dropbox.client().setLongpollsTimeOutAtOnce(true);
    ASSERT_TRUE(eventuallyOffMain([&] { return !monitor->isRunning(); }));
    monitor->operationQueue()->waitUntilAllOperationsAreFinished();
    // Back to polls that wait, or the loop started again below would go round without pause.
    dropbox.client().setLongpollsTimeOutAtOnce(false);
    EXPECT_TRUE(pending(Type::changeSet).isEmpty());
    EXPECT_FALSE(monitor->cursor());
    EXPECT_FALSE(QFile::exists(monitor->cursorURL().toLocalFile()));
    const int listings = dropbox.client().callCount(DropboxCall::listFolder);
    const int calls = dropbox.client().journal().size();
    std::this_thread::sleep_for(20ms);
    // Measured against a count taken after the queue had emptied. Equal counts after 20 ms of real
    // time mean that nothing is still sending requests.
    EXPECT_EQ(dropbox.client().journal().size(), calls);   // the loop has stopped
    EXPECT_EQ(monitor->operationQueue()->operationCount(), 0);

    // Started again: everything is listed and pending again.
    start();
    ASSERT_TRUE(eventuallyOffMain([&] { return pending(Type::changeSet) == QStringList{"S1/C1"}; }));
    // The journal was not cleared in between, so the count has to grow beyond the one noted before
    // the restart.
    EXPECT_GT(dropbox.client().callCount(DropboxCall::listFolder), listings);
}

TEST_F(DropboxMonitorTests, ANewMonitorStartsWithoutACursorWhateverItsFileHolds) {
    monitor->process({"/sync/S1/C1"}, QStringLiteral("kept"));
    // Opens the same folder as the first monitor. The stored manifest carries over, so C1 is
    // pending here as well, but the cursor file holding "kept" is not read back.
    const auto again = makeMonitor();
    EXPECT_FALSE(again->cursor());
    EXPECT_EQ(again->pendingContentIdentifiers(Type::changeSet).value(QStringLiteral("S1")), QStringList{"C1"});
}
