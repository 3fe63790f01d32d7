/*
 * Runs a section controller, its editor and a fake database together, from the keystroke to the
 * stored note. A test types into the session, refreshes so that the text is read back into the
 * view section, and commits so that it is merged and saved. That order matters, because the commit
 * works on what the last refresh read. After the steps the tests look at the marks on the
 * pathways, the stored note and the fake's counters for saves and reloads. Foreign saves,
 * deletion, failure, undo and an empty last paragraph are the variations on this course.
 */
#include <gtest/gtest.h>
#include "Controllers/SectionList/SectionFork.h"
#include "Modules/Library/Controllers/SectionList/SectionControllerTestSupport.h"
#include "Editing/EditedTextStorage.h"
#include "Platform/Text/StringUtilities.h"

using namespace sectioncontrollertest;
using Stage = SectionCirculation::Stage;
using Mutation = SectionCirculation::Mutation;

// One edit from keystroke to disk, checked after each step against the
// bookkeeping the controller promises.
TEST(SectionControllerSessionTests, LifeOfOneEdit) {
    // The paragraphs of the note are named by position, so "one" is p0 and "two" is p1.
    Session session(note({"one", "two"}));
    EXPECT_EQ(session.text(), QStringLiteral("one\ntwo"));
    EXPECT_TRUE(session.controller->textViewIsPopulated());
    EXPECT_FALSE(session.mark(Stage::controllerCurrent, Stage::view).has_value());
    EXPECT_FALSE(session.controller->hasUnsavedChanges());

    // 1. Typing records the paragraph and renews the edited date.
    session.typeAt(3, "!");
    EXPECT_EQ(session.text(), QStringLiteral("one!\ntwo"));
    EXPECT_EQ(session.editor->editedTextStorage().editedParagraphIdentifiers(), QSet<QString>({"p0"}));
    // Typing alone marks the note's properties. Which paragraphs changed is known only to the
    // edited storage until a refresh reads the text back.
    EXPECT_EQ(session.mark(Stage::controllerCurrent, Stage::controllerBase), Mutation::propertyChanged());
    EXPECT_TRUE(session.controller->hasUncommittedChanges());

    // 2. A refresh reads the text back and writes the changed paragraph again.
    session.refresh();
    // The named paragraph is united with the earlier property mark, and the set of names wins over
    // it.
    EXPECT_EQ(session.mark(Stage::controllerCurrent, Stage::controllerBase), Mutation::changed({"p0"}));
    EXPECT_FALSE(session.mark(Stage::controllerCurrent, Stage::view).has_value());
    EXPECT_FALSE(session.mark(Stage::view, Stage::controllerCurrent).has_value());
    EXPECT_EQ(texts(*session.controller->viewSection()), QStringList({"one!", "two"}));
    EXPECT_TRUE(session.editor->editedTextStorage().edits().isEmpty());

    // 3–5. The commit merges, updates the database and saves it.
    session.commit();
    EXPECT_EQ(session.database->saves, 1);
    EXPECT_EQ(texts(session.database->stored.value("N1")), QStringList({"one!", "two"}));
    EXPECT_FALSE(session.controller->hasUnsavedChanges());
    EXPECT_FALSE(session.mark(Stage::controllerCurrent, Stage::controllerBase).has_value());
    EXPECT_FALSE(session.mark(Stage::databaseCache, Stage::disk).has_value());
    // The save announces itself to the controller as well. Without telling its own from others',
    // each commit would leave a mark that asks for another merge.
    EXPECT_FALSE(session.mark(Stage::disk, Stage::controllerBase).has_value())
        << "the controller's own save is not taken for a foreign one";
    EXPECT_EQ(session.item->reloads, 1);
    EXPECT_FALSE(session.item->isMerging());
}

// A save from elsewhere announced with a will-save notification leads to a
// three-way merge through the fork, keeping both sides' paragraphs.
TEST(SectionControllerSessionTests, ForeignSaveIsMergedThreeWay) {
    Session session(note({"one", "two"}));
    session.typeAt(3, "!");
    // The refresh puts the local change to p0 into the view section, so the two sides have changed
    // different paragraphs when the merge comes.
    session.refresh();

    Section elsewhere = session.database->stored.value("N1");
    QList<Paragraph> paragraphs = elsewhere.paragraphs();
    paragraphs[1].setContentText(platform::AttributedString("two, from elsewhere"));
    elsewhere.setParagraphs(paragraphs);
    // The fake stores the note and names p1 as changed, which is what ends up in the mark from the
    // disk.
    session.database->saveFromElsewhere(elsewhere, {"p1"});
    EXPECT_EQ(session.mark(Stage::disk, Stage::controllerBase), Mutation::changed({"p1"}));

    session.commit();
    EXPECT_EQ(texts(*session.controller->viewSection()), QStringList({"one!", "two, from elsewhere"}));
    EXPECT_EQ(session.text(), QStringLiteral("one!\ntwo, from elsewhere")) << "the reload shows the merged note";
    // The stored note holds both changes too. Writing the local version alone would have undone
    // the paragraph from elsewhere.
    EXPECT_EQ(texts(session.database->stored.value("N1")), QStringList({"one!", "two, from elsewhere"}));
    EXPECT_FALSE(session.mark(Stage::disk, Stage::controllerBase).has_value());
}

TEST(SectionControllerSessionTests, ForeignSaveOfAnotherNoteStillComparesWithTheDatabase) {
    Session session(note({"one"}));
    FakeSectionDatabase::announce({{}, {"N2"}, {{"N2", {"x"}}}});
    // The announcement concerns N2 and names no paragraph of this note. The mark is still set, and
    // an empty set counts as a change, so the next commit has to look at the database.
    EXPECT_EQ(session.mark(Stage::disk, Stage::controllerBase), Mutation::changed({}));
    // Setting up the session may have fetched already, so the count is compared with this starting
    // value.
    const int fetches = session.database->fetches;
    session.typeAt(0, "a");
    session.refresh();
    session.commit();
    EXPECT_EQ(session.database->fetches, fetches + 1);
}

TEST(SectionControllerSessionTests, NoteDeletedElsewhereLeavesTheControllerEmpty) {
    Session session(note({"one"}));
    session.typeAt(0, "a");
    session.refresh();
    // The note goes from the store before the announcement, so the controller finds nothing when
    // it merges.
    session.database->stored.remove("N1");
    FakeSectionDatabase::announce({{}, {"N1"}, {}});
    // The typed text is read out of the view first, so the merge starts with a local change and
    // still has to give way to the deletion.
    session.controller->extractViewSectionFromTextView();
    session.controller->merge(false);
    EXPECT_FALSE(session.controller->sectionFork());
    EXPECT_FALSE(session.controller->textViewIsPopulated());
    EXPECT_FALSE(session.controller->viewSection().has_value());
}

TEST(SectionControllerSessionTests, CommitWithoutWorkDoesNothingUnlessTheStoreChanged) {
    Session session(note({"one"}));
    session.item->firstResponder = false; // a focused view marks its selection as edited
    session.commit();
    EXPECT_EQ(session.database->saves, 0);
    EXPECT_EQ(session.item->reloads, 0) << "nothing to do, nothing reloaded";
    EXPECT_TRUE(session.controller->sectionFork());

    // With all three flags set the item is reloaded even though there is no change, and the
    // database is still left alone.
    session.commit(true, true, true);
    EXPECT_EQ(session.item->reloads, 1);
    EXPECT_EQ(session.database->saves, 0);

    // The item reports an undo in progress before the typing starts, so the refresh and the commit
    // both run under it.
    session.item->undoing = true;
    session.typeAt(0, "x");
    session.controller->refreshTextView(std::make_shared<TransformContext>());
    session.commit();
    EXPECT_EQ(session.database->saves, 0) << "undo and redo never save";
}

TEST(SectionControllerSessionTests, TitleOfTheItemIsCommitted) {
    Session session(note({"one"}));
    // Only the item's title is changed, with no typing and no refresh. The commit has to fetch it
    // from the item by itself.
    session.item->title = "Renamed";
    session.commit();
    EXPECT_EQ(session.database->stored.value("N1").title(), QStringLiteral("Renamed"));
}

TEST(SectionControllerSessionTests, FailedUpdateKeepsItsMarkForTheNextCommit) {
    Session session(note({"one"}));
    session.typeAt(0, "a");
    session.refresh();
    session.database->failUpdates = true;
    // The update fails after the merge, so the change has reached the controller's base but not
    // the database cache.
    session.commit(true, false, false);
    // The mark may be cleared only once the update succeeds. Cleared earlier, the change would be
    // in the controller but never in the store.
    EXPECT_TRUE(session.controller->sectionCirculation().isMutated(Stage::controllerBase, Stage::databaseCache));
    EXPECT_EQ(session.database->saves, 0);
    session.database->failUpdates = false;
    // Nothing was typed in between. The mark that was kept is enough for this call to update and
    // save "aone".
    EXPECT_TRUE(session.controller->saveIfNeeded({}));
    EXPECT_EQ(texts(session.database->stored.value("N1")), QStringList({"aone"}));
}

TEST(SectionControllerSessionTests, HostKeystrokeProtocol) {
    Session session(note({"one"}));
    session.view->setSelectedRange(platform::Range(3, 0));
    // Both characters are typed before the main queue runs, so the count of edits in progress
    // rises to two.
    session.view->insertText("s");
    session.view->insertText("!");
    EXPECT_EQ(session.editor->textStorageEditProcessingCount(), 2);
    EXPECT_TRUE(session.editor->textStorageHasRecentlyProcessedEditing());
    // The decrements wait in the main queue. One run carries out both, and a second run finds
    // nothing left to take off.
    session.view->runMainQueue();
    EXPECT_EQ(session.editor->textStorageEditProcessingCount(), 0);
    session.view->runMainQueue();
    EXPECT_EQ(session.editor->textStorageEditProcessingCount(), 0) << "never below zero";

    // The first edit after a selection change asks to scroll to it; the next does not.
    const QList<RecordingDelegate::Edit> expected{{true, false}, {false, false}};
    EXPECT_EQ(session.delegate->edits, expected);
}

TEST(SectionControllerSessionTests, TypedReturnSplitsTheParagraph) {
    Session session(note({"onetwo"}));
    session.typeAt(3, "\n");
    // The line feed is only a character in p0 until the refresh reads the text back and makes two
    // paragraphs of it.
    session.refresh();
    const Section section = *session.controller->viewSection();
    EXPECT_EQ(texts(section), QStringList({"one", "two"}));
    EXPECT_EQ(session.text(), QStringLiteral("one\ntwo"));
    session.commit();
    EXPECT_EQ(session.database->stored.value("N1").paragraphs().size(), 2);
}

TEST(SectionControllerSessionTests, RefreshIsHeldOffInsideADisabledScope) {
    Session session(note({"one"}));
    session.typeAt(0, "a");
    session.controller->disableRefreshes([&] {
        EXPECT_TRUE(session.controller->refreshesAreDisabled());
        session.refresh();
    });
    EXPECT_FALSE(session.controller->refreshesAreDisabled());
    // The refresh asked for inside the scope is dropped, not postponed: the edits are still
    // recorded after the scope has ended.
    EXPECT_FALSE(session.editor->editedTextStorage().edits().isEmpty()) << "no read-back happened";
}

TEST(SectionControllerSessionTests, ClearTextViewEmptiesWithoutRefreshing) {
    Session session(note({"one", "two"}));
    session.typeAt(0, "a");
    session.editor->clearTextView();
    EXPECT_EQ(session.text(), QString());
    // Emptying the view is itself a change of the text. It must leave no edits behind, or a later
    // refresh would read the empty view back as the note.
    EXPECT_TRUE(session.editor->editedTextStorage().edits().isEmpty());
}

// Whether leaving a paragraph (a caret moved away) or typing a space in it
// calls for the note to be set again: only when its own text would read back
// otherwise, whatever its place in the note. A paragraph that is not the
// last comes with the break that ends it, which it never reads back with.
TEST(SectionControllerSessionTests, ATextChangesOnRefreshOnlyWhenItsParagraphReadsBackOtherwise) {
    const struct {
        const char *name;
        QStringList paragraphs;
        // The index of the paragraph that is asked about, counted from 0.
        int asked;
        bool changes;
    } cases[] = {
        {"the first of three", {"one", "two", "three"}, 0, false},
        {"a middle one", {"one", "two", "three"}, 1, false},
        {"the last one", {"one", "two", "three"}, 2, false},
        {"an empty one between others", {"one", "", "three"}, 1, false},
        {"one with an address that becomes a link", {"see https://example.com now", "two"}, 0, true},
        {"the last, with an address", {"one", "see https://example.com now"}, 1, true},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        Session session(note(entry.paragraphs));
        const QString text = session.text();
        // Moves to the start of the paragraph by stepping past one line feed for each one before
        // it. In "one\ntwo\nthree" the index 2 leads to 4 and then to 8. For the empty paragraph
        // it stops at 4, on that paragraph's own line feed.
        qsizetype at = 0;
        for (int index = 0; index < entry.asked; ++index)
            at = text.indexOf(u'\n', at) + 1;
        EXPECT_EQ(session.controller->willTextChangeOnRefresh(platform::paragraphRange(text, at)), entry.changes);
    }
}

// A note ending in an empty paragraph shows it as nothing after the line
// feed that ends its line before. Through an edit, its refresh and its
// save the note keeps it last, under its identifier, and the save names it
// when its place moved (a store writes only the paragraphs named).
TEST(SectionControllerSessionTests, AnEmptyLastParagraphIsSavedLastThroughEditsBeforeIt) {
    const struct {
        const char *name;
        // The note reads "one\ntwo\n", so 3 is the end of "one" and 7 the end of "two", just
        // before the line feed.
        qsizetype at;
        QString typed;
        QStringList saved;
        // Tells whether the empty paragraph ends up at another index: from 2 to 4 with two new
        // lines, from 2 to 3 with a Return, and not at all with a letter.
        bool moves;
    } cases[] = {
        {"lines in the middle", 3, "\nnew\nlines", {"one", "new", "lines", "two", ""}, true},
        {"a Return at the end of the last words", 7, "\n", {"one", "two", "", ""}, true},
        {"a letter in the middle", 1, "x", {"oxne", "two", ""}, false},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        Session session(note({"one", "two", ""}));
        ASSERT_EQ(session.text(), QStringLiteral("one\ntwo\n"));
        session.typeAt(entry.at, entry.typed);
        // Taken before the refresh, as the refresh sets the text again and must arrive at the same
        // string.
        const QString typed = session.text();
        session.refresh();
        EXPECT_EQ(session.text(), typed) << "the refresh shows the text as typed";
        session.commit();
        const Section stored = session.database->stored.value("N1");
        EXPECT_EQ(texts(stored), entry.saved);
        ASSERT_FALSE(stored.paragraphs().isEmpty());
        // After the Return two empty paragraphs stand at the end. The last of them must be p2, and
        // the one before it is the new one.
        EXPECT_EQ(stored.paragraphs().constLast().identifier(), QStringLiteral("p2"));
        ASSERT_FALSE(session.database->updates.isEmpty());
        const std::optional<QSet<QString>> named = session.database->updates.constLast();
        ASSERT_TRUE(named) << "the save names the paragraphs it writes";
        // When p2 has moved it must be named, or a store that writes only the named paragraphs
        // would keep its old place. When it has not moved, naming it would report a change that
        // did not happen.
        EXPECT_EQ(named->contains(QStringLiteral("p2")), entry.moves);
    }
}
