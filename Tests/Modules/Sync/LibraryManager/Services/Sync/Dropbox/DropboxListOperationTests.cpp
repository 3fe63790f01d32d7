// Listing the Dropbox folder page by page and long-polling on a cursor,
// against the in-memory Dropbox.
#include "LibraryManager/Services/Sync/Dropbox/DropboxListOperation.h"

#include <gtest/gtest.h>
#include "LibraryManager/Services/Sync/Dropbox/DropboxLongpollOperation.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxServiceOperationError.h"
#include "Modules/Sync/LibraryManager/Services/Sync/Dropbox/DropboxTestSupport.h"

using namespace ondrix;
using testdoubles::DropboxCall;
using Case = DropboxServiceOperationError::Case;

namespace {

bool endedWith(const orvex::ErrorPointer &error, Case errorCase) { return DropboxServiceOperationError::is(error, errorCase); }

// Without a cursor the operation opens with a listFolder request. With one it goes straight to
// listFolderContinue, so a refused cursor shows up as a continuation failure and not as a
// first-page failure.
std::shared_ptr<DropboxListOperation> listing(std::optional<QString> cursor = std::nullopt) {
    return std::make_shared<DropboxListOperation>(QStringLiteral("/sync"), true, std::move(cursor));
}

} // namespace

TEST(DropboxListOperationTests, PagesAreCollectedInOrderAndTheLastCursorKept) {
    dropboxtests::FakeDropbox dropbox;
    // Two paths a page turn the six paths at or under "/sync" into three pages: one listFolder
    // call and two continuations. "/other/x" lies outside the listed folder and must not appear.
    dropbox.tree->setPageSize(2);
    for (const char *path : {"/sync/S1/C1", "/sync/S1/C2", "/sync/S1/blobs/B1", "/other/x"})
        dropbox.tree->putFile(QString::fromLatin1(path), "x");

    const auto full = listing();
    ASSERT_EQ(dropboxtests::run(full), nullptr);
    ASSERT_TRUE(full->subPaths());
    // The folders were never put by hand; they come from the paths of the files below them. The
    // order ignores case: "blobs" stands before "C1", though a capital C would come first by
    // character code.
    EXPECT_EQ(*full->subPaths(), (QStringList{"/sync", "/sync/S1", "/sync/S1/blobs", "/sync/S1/blobs/B1", "/sync/S1/C1",
                                              "/sync/S1/C2"}));
    EXPECT_EQ(dropbox.client().callCount(DropboxCall::listFolder), 1);
    EXPECT_EQ(dropbox.client().callCount(DropboxCall::listFolderContinue), 2);   // three pages
    ASSERT_TRUE(full->finalCursor());

    // From the cursor: only what changed since, and no first-page request.
    dropbox.client().clearJournal();
    // Put only after the first listing has ended, so it is the one thing newer than that listing's
    // cursor. Its parent folders existed already and are not reported again.
    dropbox.tree->putFile(QStringLiteral("/sync/S1/C3"), "x");
    const auto next = listing(full->finalCursor());
    ASSERT_EQ(dropboxtests::run(next), nullptr);
    EXPECT_EQ(*next->subPaths(), QStringList{"/sync/S1/C3"});
    // The journal was cleared after the first listing, so this counts the second operation alone.
    EXPECT_EQ(dropbox.client().callCount(DropboxCall::listFolder), 0);
}

TEST(DropboxListOperationTests, FailuresEndWithTheirOwnCaseAndNoResults) {
    // Each row sets up one way to fail. An empty script leaves the client as it is, and fromCursor
    // makes the operation under test continue from a cursor that has since been invalidated.
    const struct {
        const char *name;
        bool linked;
        std::function<void(testdoubles::FakeDropboxClient &)> script;
        bool fromCursor;
        Case expected;
    } cases[] = {
        {"no account", false, {}, false, Case::missingAuthentication},
        {"first page fails", true,
         [](auto &client) { client.failNext(DropboxCall::listFolder, testdoubles::FakeDropboxClient::networkError()); }, false,
         Case::listFolderError},
        {"later page fails", true,
         [](auto &client) { client.failNext(DropboxCall::listFolderContinue, testdoubles::FakeDropboxClient::networkError()); },
         false, Case::listFolderContinueError},
        {"answer without page", true, [](auto &client) { client.answerEmptyNext(DropboxCall::listFolder); }, false,
         Case::missingResult},
        {"cursor reset", true, [](auto &) {}, true, Case::listFolderContinueError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dropboxtests::FakeDropbox dropbox(c.linked);
        // One path a page spreads "/sync", "/sync/S1" and "/sync/S1/C1" over three pages. With a
        // larger page the row "later page fails" would never send the continuation that is meant
        // to fail.
        dropbox.tree->setPageSize(1);
        dropbox.tree->putFile(QStringLiteral("/sync/S1/C1"), "x");
        // Calling an empty std::function throws, so the row without a script has to be skipped
        // here.
        if (c.script)
            c.script(dropbox.client());
        std::optional<QString> cursor;
        // The cursor has to come from a listing that worked, and is invalidated only afterwards.
        // The operation below then holds a well-formed cursor that the server no longer accepts.
        if (c.fromCursor) {
            const auto first = listing();
            ASSERT_EQ(dropboxtests::run(first), nullptr);
            cursor = first->finalCursor();
            dropbox.tree->invalidateCursors();
        }
        const auto operation = listing(cursor);
        const orvex::ErrorPointer error = dropboxtests::run(operation);
        EXPECT_TRUE(endedWith(error, c.expected)) << (error ? error->description().toStdString() : "no error");
        // Holds even when the first page arrived and a later one failed: the results stay unset,
        // so a partial listing can't be taken for a complete one.
        EXPECT_FALSE(operation->subPaths());
        EXPECT_FALSE(operation->finalCursor());
    }
    // A reset is told apart from other continuation failures.
    dropboxtests::FakeDropbox dropbox;
    dropbox.tree->putFolder(QStringLiteral("/sync"));
    const auto first = listing();
    ASSERT_EQ(dropboxtests::run(first), nullptr);
    dropbox.tree->invalidateCursors();
    const orvex::ErrorPointer error = dropboxtests::run(listing(first->finalCursor()));
    // The cast gives null both for no error and for an error of another type, and the assertion
    // tests the pointer before it asks for the call error.
    const auto *operationError = dynamic_cast<const DropboxServiceOperationError *>(error.get());
    ASSERT_TRUE(operationError && operationError->callError());
    // A reset and a network failure on a later page both end as listFolderContinueError. Only the
    // call error carried inside tells them apart.
    EXPECT_TRUE(operationError->callError()->isReset());
}

TEST(DropboxListOperationTests, ACancelledListingProcessesThePageUnderWayButSendsNoMore) {
    for (const bool morePages : {true, false}) {
        SCOPED_TRACE(morePages ? "more pages follow" : "last page");
        dropboxtests::FakeDropbox dropbox;
        // The file and its two parent folders make three paths: a page size of 1 leaves two pages
        // to fetch, while 10 puts everything on the first page.
        dropbox.tree->setPageSize(morePages ? 1 : 10);
        dropbox.tree->putFile(QStringLiteral("/sync/S1/C1"), "x");
        const auto operation = listing();
        // The hook runs once the request is sent but before its answer arrives, so the
        // cancellation always falls in the middle of a page and not between two operations.
        dropbox.client().setBeforeAnswer([operation](DropboxCall, const QString &) { operation->cancel(); });
        const orvex::ErrorPointer error = dropboxtests::run(operation);
        if (morePages) {
            EXPECT_TRUE(endedWith(error, Case::cancelled));
            // The answer that was under way is still taken in: the first page holds one path,
            // "/sync". It can be read through currentSubPaths even though the operation ended as
            // cancelled.
            EXPECT_EQ(operation->currentSubPaths(), QStringList{"/sync"});
            EXPECT_EQ(dropbox.client().callCount(DropboxCall::listFolderContinue), 0);
        } else {
            // With no further page to request, the cancellation has nothing left to stop. The
            // listing counts as complete, with all three paths and no error.
            EXPECT_EQ(error, nullptr);
            EXPECT_EQ(operation->subPaths()->size(), 3);
        }
    }
}

TEST(DropboxListOperationTests, ALongpollEndsWithoutErrorOnChangeOrTimeOutAndWithItsCaseOnFailure) {
    dropboxtests::FakeDropbox dropbox;
    dropbox.tree->putFolder(QStringLiteral("/sync"));
    const auto first = listing();
    ASSERT_EQ(dropboxtests::run(first), nullptr);
    // Marks the state in which only "/sync" existed. The polls below reuse it, and once the file
    // is put it stays behind the tree.
    const QString cursor = *first->finalCursor();

    // A change after the cursor wakes the poll.
    auto poll = std::make_shared<DropboxLongpollOperation>(QStringLiteral("/sync"), cursor);
    // The poll gets a queue of its own because the test thread has to make the change before it
    // waits for the poll to end. Whether the change lands before or after the request goes out, it
    // is newer than the cursor.
    const auto queue = platform::OperationQueue::create();
    queue->addOperation(poll);
    dropbox.tree->putFile(QStringLiteral("/sync/S1/C1"), "x");
    poll->waitUntilFinished();
    EXPECT_EQ(poll->error(), nullptr);
    EXPECT_TRUE(dropbox.client().journal().contains(QStringLiteral("listFolderLongpoll 30")));

    // A poll that times out without changes ends the same way.
    const auto second = listing(cursor);
    // Listing from the old cursor takes in the new file, so the cursor this yields has nothing
    // after it. A poll on it can end only by timing out.
    ASSERT_EQ(dropboxtests::run(second), nullptr);
    dropbox.client().setLongpollsTimeOutAtOnce(true);
    EXPECT_EQ(dropboxtests::run(std::make_shared<DropboxLongpollOperation>(QStringLiteral("/sync"), *second->finalCursor())),
              nullptr);

    // The old cursor has a change after it, so without the scripted failure this poll would end
    // without error.
    dropbox.client().failNext(DropboxCall::listFolderLongpoll, testdoubles::FakeDropboxClient::networkError());
    EXPECT_TRUE(endedWith(dropboxtests::run(std::make_shared<DropboxLongpollOperation>(QStringLiteral("/sync"), cursor)),
                          Case::listFolderLongpollError));

    // The cursor is still the same one; only the missing account makes this poll fail.
    dropbox.manager->unlinkAndResetClients();
    EXPECT_TRUE(endedWith(dropboxtests::run(std::make_shared<DropboxLongpollOperation>(QStringLiteral("/sync"), cursor)),
                          Case::missingAuthentication));
}
