/*
 * Runs the undo service against a started library in a scratch folder and checks what undo and
 * redo do to the project's store, the UI database, the window's view and the attachment files.
 * Most tests record user edits as undo groups, save them, then call undo or redo on the service's
 * manager and read the result back. Others cover changes that come in from a store, nested and
 * concurrent suppression of undo registration, and the files kept for the undo history.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <thread>
#include <vector>
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObject.h"
#include "DataSources/Stack/WindowDataSourceStack.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "UndoTestSupport.h"

using namespace ondrix;
using undotests::UndoLibraryFixture;

namespace {

class UndoServiceTests : public UndoLibraryFixture {
protected:
    // Writes to the paragraph that writeProject made, as a second undo group: one undo gives back
    // the text "first", and the project's creation stays as the next step on the stack.
    void editParagraph(const QString &text) {
        userEdit([&] { upsert(UIDatabaseModel::paragraph, s("A"), s("P"), {{s("text"), text}, {s("sectionIdentifier"), s("N")}}); });
    }

    // Reads the store and not the database, so a match shows that the save or the undo got that
    // far. A missing store or record gives nullopt, which stays distinct from an empty text.
    std::optional<QString> storedParagraphText() {
        const auto value = stored(s("P"), s("Paragraph:A:text"));
        return value ? std::optional<QString>(value->toString()) : std::nullopt;
    }
};

} // namespace

TEST_F(UndoServiceTests, UndoOfAUserSaveRevertsTheStoresAndRedoReappliesIt) {
    writeProject();
    editParagraph(s("second"));
    ASSERT_EQ(storedParagraphText(), s("second"));

    undo->undoManager()->undo();
    EXPECT_EQ(storedParagraphText(), s("first"));
    EXPECT_EQ(mirrored(UIDatabaseModel::paragraph, s("A"), s("text")), QVariant(s("first")));
    // The undo has to save what it reverted by itself; the test makes no save call after it, so a
    // pending change here would mean a step left half done.
    EXPECT_FALSE(database->managedObjectContext()->hasChanges());

    undo->undoManager()->redo();
    EXPECT_EQ(storedParagraphText(), s("second"));
}

TEST_F(UndoServiceTests, UndoingAProjectsCreationDeletesItsStoreAndRedoBringsItBack) {
    writeProject();
    ASSERT_TRUE(database->storeManager()->storeExists(s("P")));
    // writeProject is a single group, so this one undo takes back the document, the section and
    // the paragraph together.
    undo->undoManager()->undo();
    EXPECT_FALSE(database->storeManager()->storeExists(s("P")));
    // Tests for the object and not its title: mirrored gives nullopt only when the database has no
    // such section.
    EXPECT_FALSE(mirrored(UIDatabaseModel::section, s("N"), s("title")));
    undo->undoManager()->redo();
    ASSERT_TRUE(database->storeManager()->storeExists(s("P")));
    EXPECT_EQ(stored(s("P"), s("Section:N:title")), QVariant(s("Note")));
    EXPECT_EQ(storedParagraphText(), s("first"));
}

TEST_F(UndoServiceTests, ADeletedParagraphComesBackUnmarkedInItsStore) {
    writeProject();
    userEdit([&] { database->deleteObject(UIDatabaseModel::paragraph, s("A"), DocumentParts::forParagraphs, s("A")); });
    // Deleting a paragraph marks it in the store and leaves its records there. The undo must write
    // an explicit false, since a mark that was merely absent would read as nullopt and fail the
    // check below.
    ASSERT_EQ(stored(s("P"), s("Paragraph:A:markedDeleted")), QVariant(true));
    undo->undoManager()->undo();
    EXPECT_EQ(stored(s("P"), s("Paragraph:A:markedDeleted")), QVariant(false));
    EXPECT_EQ(storedParagraphText(), s("first"));
}

TEST_F(UndoServiceTests, ChangesFromTheStoresAreNeverUndone) {
    writeProject();
    editParagraph(s("mine"));
    // Another device renames the note; the update run pushes it in.
    const StoreUpdateInfo info(s("P"), StoreType::document, orvex::Timestamp(), orvex::Timestamp(),
                               {{PropertyChangeIdentifier(s("Section"), s("N"), s("title")), s("Theirs")}},
                               SourceTypes::remote, std::nullopt);
    std::atomic<bool> done = false;
    database->processUpdate(database->storeManager()->store(s("P"), true), info, [&](platform::ErrorPointer error) {
        EXPECT_FALSE(error);
        done = true;
    });
    // Waits by running the main queue, because blocking this thread would hold up any part of the
    // update that needs it. The flag is atomic so that the completion may set it from another
    // thread.
    ASSERT_TRUE(platform::DispatchQueue::main()->runUntil([&] { return done.load(); }));
    ASSERT_EQ(mirrored(UIDatabaseModel::section, s("N"), s("title")), QVariant(s("Theirs")));

    undo->undoManager()->undo();   // the user's edit, not the rename
    EXPECT_EQ(storedParagraphText(), s("first"));
    EXPECT_EQ(mirrored(UIDatabaseModel::section, s("N"), s("title")), QVariant(s("Theirs")));
    EXPECT_FALSE(undo->undoManager()->canRedo() && database->managedObjectContext()->hasChanges());
}

TEST_F(UndoServiceTests, NestedSuppressionSwitchesOnceAndEndsWithTheOuterRequestEvenWhenTheInnerThrows) {
    platform::UndoManager &manager = *undo->undoManager();
    undo->suppressUndoRegistration([&] {
        EXPECT_FALSE(manager.isUndoRegistrationEnabled());
        EXPECT_THROW(undo->suppressUndoRegistration([] { throw std::runtime_error("inner"); }), std::runtime_error);
        // The exception ends only the inner request. The outer one still holds, so registration
        // stays off and the count stays at 1 until the outer block returns.
        EXPECT_FALSE(manager.isUndoRegistrationEnabled());
        EXPECT_EQ(undo->activeUndoDisableCount(), 1);
    });
    EXPECT_TRUE(manager.isUndoRegistrationEnabled());
    EXPECT_EQ(undo->activeUndoDisableCount(), 0);

    // An unbalanced enable drives the count below zero and leaves registration on.
    undo->enableUndoRegistration();
    // The count goes from -1 to 0 here, and 0 means registration is on. It takes a count of 1, as
    // in the nested case above, to switch it off.
    undo->disableUndoRegistration();
    EXPECT_EQ(undo->activeUndoDisableCount(), 0);
    EXPECT_TRUE(manager.isUndoRegistrationEnabled());
}

TEST_F(UndoServiceTests, SuppressionFromManyQueuesAtOnceEndsWithRegistrationOn) {
    std::atomic<int> finished = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([&] {
            // Four threads with 200 rounds each make 800 suppressions that overlap in no fixed
            // order; a single lost or doubled step would leave the count off zero at the end.
            for (int round = 0; round < 200; ++round)
                manager->performSuppressingUndoRegistration([] {});
            ++finished;
        });
    // The main queue runs until the threads are through, and only then are they joined. Joining
    // first would hang if a round had to wait for work on the main queue.
    ASSERT_TRUE(platform::DispatchQueue::main()->runUntil([&] { return finished.load() == 4; }));
    for (auto &thread : threads)
        thread.join();
    // Work still waiting on the main queue could change the count, so it is run before the final
    // checks.
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_EQ(undo->activeUndoDisableCount(), 0);
    EXPECT_TRUE(undo->undoManager()->isUndoRegistrationEnabled());
}

TEST_F(UndoServiceTests, UndoShowsTheHeldViewAndRedoTheViewItBroughtBack) {
    const auto window = std::make_shared<undotests::RecordingDataSourceStack>();
    undo->setDataSourceStack(window);
    window->sidebar = {s("today")};
    writeProject();   // saved with the view "today"
    window->sidebar = {s("trash")};
    editParagraph(s("second"));   // saved with the view "trash"
    window->sidebar = {s("elsewhere")};

    undo->storeCurrentViewSnapshotForUseAfterAnUndo();
    // The held view is the one saved with the last edit, "trash", and not the "elsewhere" that the
    // window shows by now. The undo restores it once and lets go of it.
    ASSERT_TRUE(undo->viewStateToUseAfterAnUndo());
    undo->undoManager()->undo();
    ASSERT_EQ(window->restored.size(), 1);
    EXPECT_EQ(window->restored.at(0), std::make_pair(QStringList{s("trash")}, true));
    EXPECT_FALSE(undo->viewStateToUseAfterAnUndo());
    // The undo's own save took no snapshot: the record is back at "today".
    EXPECT_EQ(UIDatabaseViewState::viewStateSnapshot(*database->managedObjectContext())->selectedSidebarItemIdentifiers(),
              QStringList{s("today")});

    undo->storeCurrentViewSnapshotForUseAfterAnUndo();
    undo->undoManager()->redo();
    ASSERT_EQ(window->restored.size(), 2);
    // The record stood at "today" before the redo, yet the window gets "trash", the view that the
    // redone save carried. The flag is false, as only an undo asks for the text selection from the
    // beginning of the edit.
    EXPECT_EQ(window->restored.at(1), std::make_pair(QStringList{s("trash")}, false));
    EXPECT_FALSE(undo->viewStateToUseAfterAnUndo());
}

TEST_F(UndoServiceTests, AnUndoWithNoHeldViewRestoresNothing) {
    const auto window = std::make_shared<undotests::RecordingDataSourceStack>();
    undo->setDataSourceStack(window);
    writeProject();
    // No snapshot was stored for use after an undo, so the window must be left as it is, even
    // though the undo itself changes the data.
    undo->undoManager()->undo();
    EXPECT_TRUE(window->restored.isEmpty());
}

TEST_F(UndoServiceTests, UpdatesCompleteAtOnceAndTheServiceAsksForNoStores) {
    bool completed = false;
    // The result is checked straight after the call with no wait, so the completion has to run
    // before processUpdate returns.
    undo->processUpdate(nullptr, StoreUpdateInfo(s("P"), StoreType::document, {}, {}, {}, SourceTypes::remote, std::nullopt),
                        [&](platform::ErrorPointer error) { completed = !error; });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(undo->storeTypesToProcess().isEmpty());
    EXPECT_EQ(undo->sourcesToProcess(), SourceTypes::none);
}

TEST_F(UndoServiceTests, UndoingAProjectsDeletionBringsBackItsAttachmentFiles) {
    writeProject();
    const QString picture = testsupport::writtenFile(scratch.filePath(s("picture.png")), "picture bytes");
    ASSERT_FALSE(picture.isEmpty());
    // The file is imported as "B1.png" but looked up as "B1": a blob's identifier is its file name
    // without the extension.
    database->storeManager()->importBlob(s("P"), QUrl::fromLocalFile(picture), s("B1.png"));
    ASSERT_TRUE(database->storeManager()->blobURL(s("P"), s("B1")));

    // The store goes away with its document, so the undo can bring the picture back only from a
    // copy kept elsewhere.
    userEdit([&] { database->deleteObject(UIDatabaseModel::document, s("P"), DocumentParts::all, s("P")); });
    ASSERT_FALSE(database->storeManager()->storeExists(s("P")));

    undo->undoManager()->undo();
    ASSERT_TRUE(database->storeManager()->storeExists(s("P")));
    const auto restored = database->storeManager()->blobURL(s("P"), s("B1"));
    ASSERT_TRUE(restored);
    // Reads the bytes as well, since a URL alone would not show that the content came back.
    QFile file(restored->toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("picture bytes"));
    EXPECT_EQ(storedParagraphText(), s("first"));
}

TEST_F(UndoServiceTests, KeptAttachmentFilesGoWithTheUndoHistory) {
    writeProject();
    const QString picture = testsupport::writtenFile(scratch.filePath(s("picture.png")), "x");
    ASSERT_FALSE(picture.isEmpty());
    database->storeManager()->importBlob(s("P"), QUrl::fromLocalFile(picture), s("B1.png"));
    userEdit([&] { database->deleteObject(UIDatabaseModel::document, s("P"), DocumentParts::all, s("P")); });
    // The kept files lie in a folder beside the database file. It appears once the deletion has
    // been saved and has to last as long as the undo history that may need it.
    const QString kept = QFileInfo(database->url().toLocalFile()).absoluteDir().filePath(s("Kept Blobs"));
    EXPECT_TRUE(QDir(kept).exists());
    // Tears the library down inside the test, because the folder's removal can only be seen after
    // that.
    manager->waitUntilFinished();
    manager->tearDown();
    EXPECT_FALSE(QDir(kept).exists());
    // The fixture's TearDown returns early on a null manager, so this keeps it from tearing the
    // library down a second time.
    manager.reset();
}

TEST_F(UndoServiceTests, UndoShowsTheHeldViewThroughTheWindowsOwnStack) {
    // A project whose note the window lists (visible, off the Ondrix list).
    userEdit([&] {
        upsert(UIDatabaseModel::document, s("P"), s("P"), {{s("title"), s("Project")}, {s("isHidden"), false}});
        upsert(UIDatabaseModel::section, s("N"), s("P"),
               {{s("title"), s("Note")}, {s("documentIdentifier"), s("P")}, {s("isHidden"), false}, {s("type"), 50}});
        upsert(UIDatabaseModel::paragraph, s("A"), s("P"), {{s("text"), s("first")}, {s("sectionIdentifier"), s("N")}});
    });
    const auto window = WindowDataSourceStack::create(manager, std::nullopt);
    undo->setDataSourceStack(window);
    const ChangeContext context;
    ASSERT_TRUE(window->select(QStringList{s("P")}, false, context));
    ASSERT_EQ(window->sectionIdentifiers(), QStringList{s("N")});
    window->select(QStringList{s("N")}, orvex::Update<SectionTextSelectionState>::set({s("N"), platform::Range(2, 0)}),
                   context);
    // The selection was set at 2 and now moves to 6 before the edit is saved. The undo must go
    // back to 2, where the edit began, so the two positions have to differ.
    window->updateTextSelection(s("N"), platform::Range(6, 0));
    editParagraph(s("second"));   // saved with the view: project P, note N
    // Moves the window away from the project and its note, so that finding them selected again can
    // only come from the undo.
    ASSERT_TRUE(window->select(QStringList{s("trashItemIdentifier")}, false, context));
    ASSERT_TRUE(window->selectedSectionIdentifiers().isEmpty());

    undo->storeCurrentViewSnapshotForUseAfterAnUndo();
    undo->undoManager()->undo();
    EXPECT_EQ(window->selectedSidebarItemIdentifiers(), QStringList{s("P")});
    EXPECT_EQ(window->selectedSectionIdentifiers(), QStringList{s("N")});
    // After an undo the cursor goes back to where the edit began.
    ASSERT_TRUE(window->sectionTextSelectionState());
    EXPECT_EQ(window->sectionTextSelectionState()->textSelectionRange, platform::Range(2, 0));
}
