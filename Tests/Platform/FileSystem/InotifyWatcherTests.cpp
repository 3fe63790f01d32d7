/*
 * Runs InotifyWatcher on a real folder tree: a test adds the root, changes files and then collects
 * the result with readChanges(). Nothing is read in between, so a test decides how many kernel
 * events pile up before the watcher handles them. That is how the tests reach the awkward cases:
 * folders filled before they are watched, renamed or moved folders whose watches live on, and
 * changes lost to the watch limit or a full queue, where a rescan is asked for instead.
 */
#include "Platform/FileSystem/InotifyWatcher.h"

#include "Platform/FileSystem/FileSystemTestSupport.h"
#include "Support/TestSupport.h"

#include <QFile>
#include <QMap>
#include <QStringList>

using platform::FileEventFlag;
using platform::FileEventFlags;
using platform::InotifyWatcher;
using testsupport::describe;
using testsupport::makeFolder;
using testsupport::writeFile;

namespace {

// The flags of every path in a set of changes, all changes of a path merged.
QMap<QString, FileEventFlags> flagsByPath(const QList<InotifyWatcher::Change> &changes) {
    QMap<QString, FileEventFlags> result;
    for (const auto &change : changes)
        result[change.path] |= change.flags;
    return result;
}

class InotifyWatcherTests : public ::testing::Test {
protected:
    void SetUp() override {
        // The root is a subfolder of the scratch folder, so a test can move things out of the
        // watched tree, or delete the root, and still stay inside the scratch folder. Links are
        // resolved because paths are compared as strings.
        root = QDir(scratch.path()).canonicalPath() + QStringLiteral("/root");
        makeFolder(root);
    }
    [[nodiscard]] QString at(const QString &relative) const { return root + QLatin1Char('/') + relative; }

    testsupport::ScratchFolder scratch;
    QString root;
};

} // namespace

TEST_F(InotifyWatcherTests, ReportsEachKindOfChangeWithTheItemKind) {
    makeFolder(at(QStringLiteral("existing")));
    writeFile(at(QStringLiteral("old.txt")));
    writeFile(at(QStringLiteral("gone.txt")));
    // What was made above exists before the root is added, so its creation must not show up in the
    // exact flags checked below.
    InotifyWatcher watcher;
    ASSERT_TRUE(watcher.addRoot(root));

    writeFile(at(QStringLiteral("new.txt")));
    writeFile(at(QStringLiteral("existing/inner.txt")));
    // A rename is reported under both names. The new name also collects the modified flag from the
    // append further down.
    ASSERT_TRUE(QFile::rename(at(QStringLiteral("old.txt")), at(QStringLiteral("renamed.txt"))));
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("gone.txt"))));
    writeFile(at(QStringLiteral("renamed.txt")), "more");
    makeFolder(at(QStringLiteral("folder")));
    const auto flags = flagsByPath(watcher.readChanges());

    // The flags are compared exactly. New files have created and modified together because
    // writeFile() both makes and fills them, while a new folder is only created.
    const struct {
        const char *path;
        FileEventFlags expected;
    } cases[] = {
        {"new.txt", FileEventFlag::created | FileEventFlag::modified | FileEventFlag::isFile},
        {"existing/inner.txt", FileEventFlag::created | FileEventFlag::modified | FileEventFlag::isFile},
        {"old.txt", FileEventFlag::renamed | FileEventFlag::isFile},
        {"renamed.txt", FileEventFlag::renamed | FileEventFlag::modified | FileEventFlag::isFile},
        {"gone.txt", FileEventFlag::removed | FileEventFlag::isFile},
        {"folder", FileEventFlag::created | FileEventFlag::isDirectory},
    };
    for (const auto &c : cases) {
        const QString path = at(QString::fromLatin1(c.path));
        ASSERT_TRUE(flags.contains(path)) << c.path;
        EXPECT_EQ(describe(flags.value(path)), describe(c.expected)) << c.path;
    }
}

TEST_F(InotifyWatcherTests, ContentsOfANewFolderTreeAreReportedAndWatched) {
    InotifyWatcher watcher;
    ASSERT_TRUE(watcher.addRoot(root));

    // All made before the watcher reads a single event, so the watches of the
    // new folders are added after their contents exist.
    makeFolder(at(QStringLiteral("a/b/c")));
    writeFile(at(QStringLiteral("a/b/c/early.txt")));
    const auto first = flagsByPath(watcher.readChanges());
    // testFlags() asks that both flags are set and lets others pass, since the way a nested folder
    // is discovered may differ from one level to the next.
    for (const char *folder : {"a", "a/b", "a/b/c"}) {
        EXPECT_TRUE(first.value(at(QString::fromLatin1(folder))).testFlags(FileEventFlag::created | FileEventFlag::isDirectory))
            << folder;
    }
    // inotify does not report what was in a folder before its watch was added, so this file can be
    // found only by listing the new folder.
    EXPECT_TRUE(first.value(at(QStringLiteral("a/b/c/early.txt"))).testFlags(FileEventFlag::created | FileEventFlag::isFile));

    // Shows that the first read also left a watch on the deepest folder, and did not merely list
    // it.
    writeFile(at(QStringLiteral("a/b/c/late.txt")));
    const auto second = flagsByPath(watcher.readChanges());
    EXPECT_TRUE(second.value(at(QStringLiteral("a/b/c/late.txt"))).testFlag(FileEventFlag::created));
}

TEST_F(InotifyWatcherTests, FolderRenamedInsideTheTreeIsWatchedUnderItsNewPath) {
    makeFolder(at(QStringLiteral("before/inner")));
    InotifyWatcher watcher;
    ASSERT_TRUE(watcher.addRoot(root));

    ASSERT_TRUE(QDir().rename(at(QStringLiteral("before")), at(QStringLiteral("after"))));
    // The changes are not needed, but the read is: it lets the watcher handle the rename before
    // the next write. An inotify watch follows the folder itself and not its name, so the stored
    // paths have to be corrected, including that of the inner folder, which gets no rename event
    // of its own.
    watcher.readChanges();
    writeFile(at(QStringLiteral("after/inner/file.txt")));
    const auto flags = flagsByPath(watcher.readChanges());
    EXPECT_TRUE(flags.contains(at(QStringLiteral("after/inner/file.txt")))) << flags.keys().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(flags.contains(at(QStringLiteral("before/inner/file.txt"))));
}

TEST_F(InotifyWatcherTests, FolderMovedOutOfTheTreeIsNoLongerWatched) {
    makeFolder(at(QStringLiteral("leaving")));
    InotifyWatcher watcher;
    ASSERT_TRUE(watcher.addRoot(root));
    // Two watches here, the root and leaving, so one must remain after the move.
    const int watchesBefore = watcher.watchCount();

    const QString outside = scratch.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().rename(at(QStringLiteral("leaving")), outside));
    const auto moved = flagsByPath(watcher.readChanges());
    EXPECT_TRUE(moved.value(at(QStringLiteral("leaving"))).testFlags(FileEventFlag::renamed | FileEventFlag::isDirectory));
    EXPECT_EQ(watcher.watchCount(), watchesBefore - 1);

    // The kernel's watch would follow the folder to its new place, so this write would still bring
    // an event if the watch had not been removed.
    writeFile(outside + QStringLiteral("/file.txt"));
    EXPECT_TRUE(watcher.readChanges().isEmpty());
}

TEST_F(InotifyWatcherTests, RemovedRootIsReportedAsRootChanged) {
    InotifyWatcher watcher;
    ASSERT_TRUE(watcher.addRoot(root));
    ASSERT_TRUE(QDir(root).removeRecursively());
    const auto changes = watcher.readChanges();
    ASSERT_FALSE(changes.isEmpty());
    // The root's own change comes last, after those of its contents, and carries no other flag.
    EXPECT_EQ(changes.last().path, root);
    EXPECT_EQ(describe(changes.last().flags), describe(FileEventFlag::rootChanged));
    EXPECT_EQ(watcher.watchCount(), 0);
}

TEST_F(InotifyWatcherTests, MissingRootOrFileRootIsRefused) {
    writeFile(at(QStringLiteral("plain.txt")));
    InotifyWatcher watcher;
    EXPECT_FALSE(watcher.addRoot(at(QStringLiteral("missing"))));
    EXPECT_FALSE(watcher.addRoot(at(QStringLiteral("plain.txt"))));
    // A refused folder leaves no entry behind among the roots.
    EXPECT_TRUE(watcher.roots().isEmpty());
}

namespace {

// A Qt message handler is a plain function and cannot capture anything, so the messages have to be
// collected outside the test.
QStringList capturedWarnings;

// Messages of other types are dropped for as long as this handler is installed.
void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtWarningMsg)
        capturedWarnings.append(message);
}

} // namespace

TEST_F(InotifyWatcherTests, FoldersBeyondTheWatchLimitAreLoggedOnceAndNeedARescan) {
    for (const char *folder : {"one", "two", "three"})
        makeFolder(at(QString::fromLatin1(folder)));
    capturedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
    // With room for two watches, one of the three subfolders is watched and two are not. The
    // folder made later is the third without a watch, yet there must be one warning in all, not
    // three.
    InotifyWatcher watcher(2);  // the root and one subfolder
    const bool added = watcher.addRoot(root);
    makeFolder(at(QStringLiteral("four")));
    const auto changes = watcher.readChanges();
    // Put back before the first assertion, because a failed ASSERT would return and leave the
    // handler installed for later tests.
    qInstallMessageHandler(previous);

    ASSERT_TRUE(added);
    EXPECT_EQ(watcher.watchCount(), 2);
    ASSERT_EQ(capturedWarnings.size(), 1) << capturedWarnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(capturedWarnings.first().contains(QStringLiteral("max_user_watches")));
    int rescans = 0;
    for (const auto &change : changes) {
        if (change.flags.testFlag(FileEventFlag::rescanNeeded)) {
            ++rescans;
            // A rescan names the unwatched folder itself in both fields, not its parent.
            EXPECT_EQ(change.folder, change.path);
        }
    }
    EXPECT_EQ(rescans, 3) << "two existing folders and the new one could not be watched";
}

TEST_F(InotifyWatcherTests, QueueOverflowAsksForARescanAndWatchesFoldersMadeMeanwhile) {
    QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    if (!limitFile.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "cannot read the inotify queue limit";
    // toInt() gives 0 for text that is not a number, so the check below also skips the test when
    // the limit cannot be understood.
    const int queueLimit = limitFile.readAll().trimmed().toInt();
    if (queueLimit <= 0 || queueLimit > 200000)
        GTEST_SKIP() << "inotify queue limit " << queueLimit << " is too large to overflow in a test";

    InotifyWatcher watcher;
    ASSERT_TRUE(watcher.addRoot(root));
    {
        // Two files in turn: the kernel merges an event into the one before
        // it when both are alike.
        QFile first(at(QStringLiteral("first.txt")));
        QFile second(at(QStringLiteral("second.txt")));
        // Unbuffered, so that each write reaches the kernel separately and makes its own event.
        // Buffered writes would be joined into a few large ones and the queue would not fill.
        ASSERT_TRUE(first.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        ASSERT_TRUE(second.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // Each turn makes two events. With a limit of 16384, index runs from 0 to 8193, which is
        // 8194 turns and 16388 writes, just over the limit.
        for (int index = 0; index <= queueLimit / 2 + 1; ++index) {
            first.write("x", 1);
            second.write("x", 1);
        }
    }
    makeFolder(at(QStringLiteral("madeDuringOverflow")));  // its creation event is lost
    const auto changes = watcher.readChanges();
    // An overflow event does not say which folder lost changes, so the rescan is asked for on the
    // root.
    const bool askedForRescan = std::any_of(changes.begin(), changes.end(), [&](const auto &change) {
        return change.path == root && change.flags.testFlag(FileEventFlag::rescanNeeded);
    });
    EXPECT_TRUE(askedForRescan);

    // This event can arrive only if the watcher, on handling the overflow, searched the tree again
    // and added a watch for the folder whose creation it did not see.
    writeFile(at(QStringLiteral("madeDuringOverflow/file.txt")));
    const auto later = flagsByPath(watcher.readChanges());
    EXPECT_TRUE(later.value(at(QStringLiteral("madeDuringOverflow/file.txt"))).testFlag(FileEventFlag::created));
}
