/*
 * Drives one window's history through a recording stack: a test selects a sidebar item, scrolls,
 * captures, then reads back the entries, the current index and the cache file. Direct captures
 * take effect at once, while delayed ones wait on a manual clock and arrive through the main
 * queue. A relaunch is played by destroying the stack, which leaves the cache file behind, and
 * then building another with the same window identifier. The old stack has to be gone before the
 * new one is built, or there is no file yet to read.
 */
#include "DataSources/History/DataSourceStackHistory.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include "DataSources/History/DataSourceStackHistoryCache.h"
#include "Modules/Lists/DataSources/Stack/RecordingDataSourceStack.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseTestSupport.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Support/Platform/ManualClock.h"
#include "Support/ScopedEnvironmentVariable.h"

using namespace ondrix;
using stacktests::RecordingDataSourceStack;

namespace {

/// A window's stack over a real library, its history's timer on a clock
/// that moves when told, and the user's caches folder in a scratch folder.
class DataSourceStackHistoryTests : public uidatabasetests::UIDatabaseFixture {
protected:
    void SetUp() override {
        UIDatabaseFixture::SetUp();
        // The clock goes in before the stack is built, so delays the history asks for run on
        // manual time from the start.
        platform::DispatchQueue::global(platform::QualityOfService::utility)->setClock(clock);
        stack = std::make_shared<RecordingDataSourceStack>(manager, QStringLiteral("window1"));
    }
    void TearDown() override {
        // The stack goes first, while the clock and the library it was built over are still in
        // place. The queue is shared by the whole process, so the clock must be taken off it again
        // or later tests would inherit it.
        stack.reset();
        platform::DispatchQueue::global(platform::QualityOfService::utility)->setClock(nullptr);
        UIDatabaseFixture::TearDown();
    }

    /// The window shows `sidebarItem` scrolled to `offset` on note "N".
    void show(const QString &sidebarItem, double offset) {
        // The selection changes before the scroll, because the scroll is what asks the history for
        // a delayed capture. A failed assertion here leaves only this helper; the calling test
        // runs on.
        stack->selected = {stack->sidebar->sidebarItem(sidebarItem)};
        ASSERT_TRUE(stack->selected.front()) << sidebarItem.toStdString();
        stack->scrollSectionList(SectionListScrollLocation(QStringLiteral("N"), offset),
                                 ChangeContext(nullptr, ContextFlags()));
    }
    // Captures at once. The request that show() leaves pending does not interfere, since the tests
    // using this helper never advance the clock.
    void capture() { stack->history().captureSnapshot(ChangeContext()); }
    // Gives one string for each entry, oldest first. Several selected items would be joined by
    // commas, and an entry without sidebar items would appear as an empty string.
    QStringList shownItems() const {
        QStringList result;
        for (const HistorySnapshot &snapshot : stack->history().snapshots())
            result.append(snapshot.selectedSidebarItemIdentifiers().join(QLatin1Char(',')));
        return result;
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    // Members are initialised in the order they are declared: the folder must exist before its
    // path goes into the environment, and both must be ready before SetUp builds a stack that
    // looks for its cache there.
    testsupport::ScratchFolder caches;
    testsupport::ScopedEnvironmentVariable cacheHome{"XDG_CACHE_HOME", caches.path()};
    std::shared_ptr<RecordingDataSourceStack> stack;
    const QString today = QStringLiteral("todayItemIdentifier");
    const QString bin = QStringLiteral("trashItemIdentifier");
};

} // namespace

TEST_F(DataSourceStackHistoryTests, ABurstOfRequestsCapturesOnce600MillisecondsAfterTheLast) {
    DataSourceStackHistory &history = stack->history();
    int changes = 0;
    history.change.subscribe(this, [&](const auto &) { ++changes; });
    show(today, 0);   // asks for a capture
    clock->advance(std::chrono::milliseconds(400));
    stack->selected = {stack->sidebar->sidebarItem(bin)};
    history.captureSnapshotSoon(ChangeContext());   // asks again: the first request is postponed
    // The time is now 800 ms. The first request would have been due at 600, but the second, made
    // at 400, is not due before 1000.
    clock->advance(std::chrono::milliseconds(400));
    // Draining the main queue matters: a capture made too early could otherwise still be waiting
    // there, and the zero below would prove nothing.
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_EQ(changes, 0);
    clock->advance(std::chrono::milliseconds(200));
    // The clock has reached 1000 ms. The timer belongs to the utility queue, so the main queue is
    // run until the change arrives instead of being checked at once.
    EXPECT_TRUE(platform::DispatchQueue::main()->runUntil([&] { return changes == 1; }));
    // The bin was selected after the first request, so a single bin entry shows that the first
    // request left nothing behind.
    EXPECT_EQ(shownItems(), QStringList{bin});
    EXPECT_EQ(history.currentIndex(), 0);

    // A request its own history may ignore schedules nothing.
    const auto self = std::shared_ptr<const void>(stack->history().shared_from_this());
    history.captureSnapshotSoon(ChangeContext(self, ContextFlags::sourceCanIgnoreDataSourceSignals));
    // One second is longer than the 600 ms delay, so a scheduled capture would fall due within it.
    clock->advance(std::chrono::seconds(1));
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_EQ(changes, 1);
}

// Each case replays its captures on a new history and compares what is left. In the case of three
// scrolls, the entries before the last capture are bin, today at 0 and today at 300. Today at 600
// makes a run of three with one selection, so the one at 0 goes, leaving three entries and a
// current index of 2.
TEST_F(DataSourceStackHistoryTests, NearbyCapturesReplaceTheCurrentEntryAndRunsOfOneSelectionCollapse) {
    const struct {
        const char *name;
        QList<std::pair<bool, double>> captures;   // (bin instead of today, offset)
        QStringList entries;
    } cases[] = {
        {"100 points below replaces", {{false, 0}, {false, 100}}, {QStringLiteral("todayItemIdentifier")}},
        {"199.9 points below replaces", {{false, 0}, {false, 199.9}}, {QStringLiteral("todayItemIdentifier")}},
        {"200 points below is a new place", {{false, 0}, {false, 200}},
         {QStringLiteral("todayItemIdentifier"), QStringLiteral("todayItemIdentifier")}},
        {"two selections alternate", {{false, 0}, {true, 0}, {false, 0}},
         {QStringLiteral("todayItemIdentifier"), QStringLiteral("trashItemIdentifier"), QStringLiteral("todayItemIdentifier")}},
        {"three scrolls 300 apart: the oldest of the run goes", {{true, 0}, {false, 0}, {false, 300}, {false, 600}},
         {QStringLiteral("trashItemIdentifier"), QStringLiteral("todayItemIdentifier"), QStringLiteral("todayItemIdentifier")}},
        {"an entry without sidebar items next to the new one goes", {{false, 0}, {false, -1}, {true, 0}},
         {QStringLiteral("todayItemIdentifier"), QStringLiteral("trashItemIdentifier")}},
    };
    for (const auto &c : cases) {
        // A stack without a cache identifier starts empty, so no case sees the entries of the one
        // before.
        stack = std::make_shared<RecordingDataSourceStack>(manager, std::nullopt);
        for (const auto &[onBin, offset] : c.captures) {
            show(onBin ? bin : today, offset);
            // A negative offset is a marker in the table: the item is shown first and the
            // selection then emptied, which makes the capture store an entry without sidebar
            // items.
            if (offset < 0)
                stack->selected.clear();
            capture();
        }
        EXPECT_EQ(shownItems(), c.entries) << c.name;
        EXPECT_EQ(stack->history().currentIndex(), c.entries.size() - 1) << c.name;
    }
    // The replaced entry is the newer snapshot: its offset is the latest.
    stack = std::make_shared<RecordingDataSourceStack>(manager, std::nullopt);
    // The captures lie 150 points apart, under the limit of 200, so one entry remains and its
    // offset tells which of the two was kept.
    show(today, 0);
    capture();
    show(today, 150);
    capture();
    EXPECT_EQ(stack->history().snapshots().front().sectionListViewState()->scrollLocation()->offsetFromTopOfVisibleRect(), 150);
}

TEST_F(DataSourceStackHistoryTests, GoingBackRestoresAndACaptureThenDropsWhatWasAhead) {
    DataSourceStackHistory &history = stack->history();
    show(today, 0);
    capture();
    show(bin, 0);
    capture();
    show(QStringLiteral("onTheOndrixItemIdentifier"), 0);
    capture();
    ASSERT_TRUE(history.canGoBack());
    EXPECT_FALSE(history.canGoForward());
    // The restore is finished when goBack() returns: the selection, the index and the restoring
    // flag are checked straight away, without running a queue. From index 2 of three entries it
    // moves to 1, leaving one entry on either side.
    history.goBack();
    EXPECT_EQ(stack->selectedSidebarItemIdentifiers(), QStringList{bin});
    EXPECT_EQ(history.currentIndex(), 1);
    EXPECT_EQ(history.snapshotsGoingBack().size(), 1);
    EXPECT_EQ(history.snapshotsGoingForward().size(), 1);
    EXPECT_FALSE(history.isRestoring());

    history.goBack();
    EXPECT_EQ(stack->selectedSidebarItemIdentifiers(), QStringList{today});
    // The current index is 0, so this capture drops the two entries ahead and then appends its
    // own. Without the drop there would be four entries.
    show(bin, 500);
    capture();
    EXPECT_EQ(shownItems(), (QStringList{today, bin}));

    // A capture asked for while a restore runs is dropped.
    int captures = 0;
    history.change.subscribe(this, [&](const auto &) { ++captures; });
    // When the restore scrolls the section list, this handler asks for a direct capture in the
    // middle of it, which the history has to ignore.
    stack->sectionListScrollLocationChange.subscribe(&captures, [&](const auto &) { history.captureSnapshot(ChangeContext()); });
    // The change signal also fires when only the current index moves, which is why one change is
    // expected although the entries stay the same.
    history.goBack();
    EXPECT_EQ(captures, 1);   // the restore's own change only
    EXPECT_EQ(shownItems(), (QStringList{today, bin}));
}

TEST_F(DataSourceStackHistoryTests, TheNewest50EntriesSurviveARelaunchOnce) {
    {
        // Alternating the two items keeps neighbouring entries different, so neither the replacing
        // of nearby captures nor the collapsing of runs reduces the 55. The last index, 54, is
        // even and therefore shows today.
        for (int index = 0; index < 55; ++index) {
            show(index % 2 ? bin : today, 0);
            capture();
        }
        ASSERT_EQ(stack->history().snapshots().size(), 55);
        stack.reset();   // the history persists as it goes
    }
    // The same identifier leads to the same cache file. A plain assignment without the reset above
    // would build the new stack while the old one was still alive.
    stack = std::make_shared<RecordingDataSourceStack>(manager, QStringLiteral("window1"));
    const DataSourceStackHistory &history = stack->history();
    // The limit applies to the stored form: 55 entries were held in memory, and 50 come back with
    // the newest as the current one.
    EXPECT_EQ(history.snapshots().size(), 50);
    EXPECT_EQ(history.currentIndex(), 49);
    EXPECT_EQ(history.snapshots().last().selectedSidebarItemIdentifiers(), QStringList{today});
    ASSERT_TRUE(history.cacheFilePath());
    EXPECT_FALSE(QFile::exists(*history.cacheFilePath()));   // read once, then deleted
    EXPECT_TRUE(history.cacheFilePath()->startsWith(caches.path()));
    EXPECT_TRUE(history.cacheFilePath()->endsWith(QStringLiteral("DataSourceStackHistoryCache-window1.keyedarchive")));
}

TEST_F(DataSourceStackHistoryTests, ANewDeviceRecordDiscardsThePersistedHistory) {
    for (const QString &item : {today, bin}) {
        show(item, 0);
        capture();
    }
    // The path is copied out because the history that gives it is destroyed on the next line.
    const QString path = *stack->history().cacheFilePath();
    stack.reset();
    // Without this check, the missing file at the end could also mean that nothing had ever been
    // written.
    ASSERT_TRUE(QFile::exists(path));

    // The same window of a library whose device record an older program
    // wrote: the library manager replaces the record while opening it.
    QTemporaryDir upgradedRoot;
    ASSERT_TRUE(upgradedRoot.isValid());
    librarytests::writeDeviceRecord(librarytests::deviceRecordPath(upgradedRoot.path()), librarytests::storedDevice(7));
    const QUrl root = QUrl::fromLocalFile(upgradedRoot.path());
    const auto upgraded = LibraryManager::create(RootsConfiguration::custom(root, root),
                                                 QList<LibraryComponentType>{LibraryComponentType::storeManager},
                                                 QList<LibraryServiceType>{LibraryServiceType::uiDatabase},
                                                 LibraryComponentRegistry::standard());
    upgraded->setup();
    // Confirms the premise of the test: opening the library did replace the device record.
    ASSERT_TRUE(upgraded->didUpdateCurrentDeviceInfo());

    // The window identifier and the caches folder are unchanged, so this stack looks at the same
    // cache file although its library has another root.
    auto reopened = std::make_shared<RecordingDataSourceStack>(upgraded, QStringLiteral("window1"));
    EXPECT_FALSE(reopened->history().hasSnapshots());
    EXPECT_EQ(reopened->history().currentIndex(), -1);
    EXPECT_FALSE(QFile::exists(path));
    // The stack is released before the library under it is torn down, and background work is
    // waited for in between.
    reopened.reset();
    upgraded->waitUntilFinished();
    upgraded->tearDown();
}

TEST_F(DataSourceStackHistoryTests, AForeignCacheFileReadsAsMissingAndStays) {
    const QString path = *stack->history().cacheFilePath();
    stack.reset();
    // Clears away whatever the first stack may have left, so that the file holds just the text
    // written below.
    QFile::remove(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an archive");
    file.close();
    // Log capturing starts before the stack is built, so the message about the unreadable cache
    // cannot slip past.
    const librarytests::LogCapture log;
    stack = std::make_shared<RecordingDataSourceStack>(manager, QStringLiteral("window1"));
    EXPECT_FALSE(stack->history().hasSnapshots());
    EXPECT_EQ(stack->history().currentIndex(), -1);
    EXPECT_EQ(log.text().count(QStringLiteral("The history cache ")), 1) << log.text().toStdString();
    // A readable file is deleted once it has been read; one that cannot be read is left where it
    // is.
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(DataSourceStackHistoryTests, WithoutACacheIdentifierNothingIsWritten) {
    // This also destroys the stack made in SetUp, which has an identifier but no entries. The
    // search at the end would find a file from it too, so an empty history must not write one
    // either.
    stack = std::make_shared<RecordingDataSourceStack>(manager, std::nullopt);
    show(today, 0);
    capture();
    EXPECT_FALSE(stack->history().cacheFilePath());
    stack.reset();
    // There is no path to ask for here, so the whole caches folder is searched, subfolders
    // included, for the file name's prefix under whatever identifier.
    QDirIterator files(caches.path(), {QStringLiteral("DataSourceStackHistoryCache-*")}, QDir::Files,
                       QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext());
}
