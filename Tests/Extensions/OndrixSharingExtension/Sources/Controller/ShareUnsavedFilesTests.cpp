// Shared files go into the project's store when they are inserted; one that
// no saved note keeps must not stay in the library, however the session ends.
#include <QProcess>
#include <csignal>
#include <unistd.h>
#include "Models/Attachment.h"
#include "Platform/ChildProcessSupport.h"
#include "ShareHarness.h"

using namespace ondrix;
using namespace sharetests;

namespace {

const QString killedChildRole = QStringLiteral("share-killed-after-insert");
// Hands the parent's library root to the child process, so both work on the same store.
const QString rootVariable = QStringLiteral("ONDRIX_TEST_SHARE_ROOT");

// Lists what the store holds, whether or not a note refers to it, which is how leftover files show
// up. The store is torn down before returning, so that the session under test can go on using the
// library.
QStringList blobsOfProject(ShareHarness &harness) {
    QStringList blobs;
    harness.withApplicationLibrary([&](StoreManager &stores) {
        const auto store = stores.store(QStringLiteral("P1"), false);
        store->enumerateBlobIdentifiers([&](const QString &blob) { blobs.append(blob); });
        store->tearDownNow();
    });
    return blobs;
}

platform::ExtensionItem sharedFile(ShareHarness &harness) {
    const QString path = testsupport::writtenFile(harness.m_folder.filePath(QStringLiteral("report.txt")), "numbers");
    EXPECT_FALSE(path.isEmpty());
    return itemWith({platform::ItemProvider::withContentsOf(QUrl::fromLocalFile(path))});
}

/// Starts a share of one file into the seeded note and inserts it.
void insertSharedFile(ShareHarness &harness) {
    // The destination and the insertion point have to be set before Insert, and the main queue
    // runs last so that the body has taken in the edit when this returns.
    harness.start({sharedFile(harness)});
    harness.chooseSeededNote();
    harness.port->moveInsertionPointToEndOfBody();
    harness.insert();
    harness.body->runMainQueue();
}

} // namespace

TEST(ShareUnsavedFilesTests, AnInsertedFileStaysOnlyWhenTheSavedNoteKeepsIt) {
    // Each case ends the session its own way and names how many files may remain: 1 only where the
    // saved note still holds the card.
    const struct {
        const char *name;
        std::function<void(ShareHarness &)> end;
        qsizetype blobsLeft;
    } cases[] = {
        {"Cancel", [](ShareHarness &harness) { harness.controller->cancel(); }, 0},
        {"the window closed, the program ending", [](ShareHarness &harness) { harness.finish(); }, 0},
        {"Done with the file in the note", [](ShareHarness &harness) { harness.done(); }, 1},
        {"Done after the file was deleted again",
         [](ShareHarness &harness) {
             const qsizetype length = harness.body->getTextStorage()->length();
             const qsizetype card = harness.bodyText().indexOf(QChar(0xFFFC));
             // Without a card indexOf gives -1, which would make a wrong range.
             ASSERT_GE(card, 0);
             // A range is a start and a length: with a text of 25 characters and the card at 23,
             // this selects the last 2.
             harness.body->changeSelection(platform::Range(card, length - card));
             harness.body->deleteBackward();
             harness.body->runMainQueue();
             harness.done();
         },
         0},
    };
    for (const auto &c : cases) {
        ShareHarness harness;
        insertSharedFile(harness);
        // Shows that the file was stored at all; otherwise the cases expecting 0 would pass
        // without any cleanup.
        ASSERT_EQ(blobsOfProject(harness).size(), 1) << c.name << ": Insert stores the file for the editor";
        c.end(harness);
        // The case that closes the window has already called finish, so it is called here only
        // while a controller remains.
        if (harness.controller)
            harness.finish();
        EXPECT_EQ(blobsOfProject(harness).size(), c.blobsLeft) << c.name;
        // Starting also clears leftover files, and this must not take the file that a saved note
        // keeps: 1 has to stay 1.
        harness.start({});   // the next start
        EXPECT_EQ(blobsOfProject(harness).size(), c.blobsLeft) << c.name << ", after the next start";
    }
}

// A session killed after Insert cannot clean up; the next one does.
TEST(ShareUnsavedFilesTests, FilesOfAKilledSessionGoAtTheNextStart) {
    ShareHarness harness;
    QProcess child;
    QProcessEnvironment environment;
    environment.insert(rootVariable, harness.root());
    testsupport::startChild(child, QStringLiteral("ShareUnsavedFilesTests.DISABLED_KilledAfterInsert"), killedChildRole,
                            environment);
    ASSERT_TRUE(child.waitForFinished(60'000));
    // A process ended by SIGKILL is reported as a crash. A normal exit means the child was skipped
    // or failed an assertion before it reached the kill.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
    ASSERT_EQ(blobsOfProject(harness).size(), 1) << "the killed session left its file behind";

    // An empty share is enough: the cleanup belongs to the start, not to inserting or saving.
    harness.start({});
    EXPECT_TRUE(blobsOfProject(harness).isEmpty());
}

// Does its work only in the child process started by the test above, which selects it by this
// name; in other runs it skips.
TEST(ShareUnsavedFilesTests, DISABLED_KilledAfterInsert) {
    if (!testsupport::isChild(killedChildRole))
        GTEST_SKIP();
    ShareHarness harness(qEnvironmentVariable(rootVariable.toUtf8().constData()));
    insertSharedFile(harness);
    // The kill must come after the insert has really happened. SIGKILL cannot be handled, so no
    // destructor runs and the harness gets no chance to clean up.
    ASSERT_EQ(harness.bodyText().count(QChar(0xFFFC)), 1);
    ::kill(::getpid(), SIGKILL);
}
