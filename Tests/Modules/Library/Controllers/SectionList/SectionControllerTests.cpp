/*
 * Checks how a section controller carries a note between text view, its own copies, the database
 * and a store on disk. Most tests build a Session, change the text or the note, and then look at
 * the note or at the marks that record which stage still has to catch up with which. The
 * store-only tests work on a real library instead and save the note themselves. One of them starts
 * a second process that loads the store from a path passed in the environment, which shows that
 * the edit reached the disk and not just this process's memory.
 */
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include "OrvexFoundation/Dates/DayRange.h"
#include "Platform/ChildProcessSupport.h"
#include "Controllers/SectionList/SectionControllerError.h"
#include "Controllers/SectionList/SectionFork.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "Modules/Library/Controllers/SectionList/HeadlessEditing.h"
#include "Modules/Library/Controllers/SectionList/SectionControllerTestSupport.h"
#include "Editing/EditedTextStorage.h"
#include "TextTransformation/Sections/SectionTransformer.h"

using namespace sectioncontrollertest;
using Stage = SectionCirculation::Stage;
using Mutation = SectionCirculation::Mutation;

namespace {

// Carries the store's local path from the parent test to the child process; both sides use this
// constant.
const char *const readerVariable = "ONDRIX_TEST_READ_STORE";

/// A real library with a store manager, for the store-only controller.
struct StoreOnly {
    // Comes before the library, which is created inside its folder.
    librarytests::ScratchDefaults defaults;
    storemanagertests::TestLibrary library{defaults.folder().filePath(QStringLiteral("Library")), false};
    StoreOnly() { library.open(); }
};

/// Writes a note and its paragraphs, each against what was written before.
void saveNote(Store &store, const Section &section, const std::optional<Section> &ancestor) {
    // The note goes in first, then its paragraphs. Each paragraph is paired with its earlier
    // version by identifier, not by position, so a reordered one still finds its ancestor. A
    // paragraph without a match, or a call without an ancestor, is saved with nullopt as its
    // previous state.
    store.save(section, ancestor);
    for (const Paragraph &paragraph : section.paragraphs()) {
        std::optional<Paragraph> previous;
        if (ancestor)
            for (const Paragraph &candidate : ancestor->paragraphs())
                if (candidate.identifier() == paragraph.identifier())
                    previous = candidate;
        store.save(paragraph, previous);
    }
}

} // namespace

TEST(SectionControllerTests, StoreOnlyControllerNeedsTheNotesStore) {
    StoreOnly stores;
    Section homeless = note({"one"});
    homeless.setStoreIdentifier(std::nullopt);
    // Creation itself has to throw; reaching FAIL means that the controller accepted the note.
    try {
        (void)SectionController::withSection(homeless, stores.library.stores());
        FAIL() << "a note without a store identifier must be refused";
    } catch (const SectionControllerError &error) {
        EXPECT_EQ(error.errorCase(), SectionControllerError::Case::missingStoreIdentifier);
    }

    const auto controller = SectionController::withSection(note({"one"}), stores.library.stores());
    EXPECT_EQ(controller->storeIdentifier(), QStringLiteral("S1"));
    ASSERT_TRUE(controller->viewSection().has_value());
    EXPECT_EQ(controller->sectionTitle(), QStringLiteral("Title"));
    // This controller has no database to fetch from, so clearing is final: loadIfNeeded reports
    // false and the title reads as empty instead of throwing.
    controller->clearSections();
    EXPECT_FALSE(controller->viewSection().has_value()) << "nothing to reload from";
    EXPECT_FALSE(controller->loadIfNeeded());
    EXPECT_EQ(controller->sectionTitle(), QString());
}

// The share extension's path: edit through the store-only controller, take
// the note and save it into the real store; another process reads it back.
TEST(SectionControllerTests, StoreOnlyEditReachesTheStoreForAnotherProcess) {
    StoreOnly stores;
    const auto store = stores.library.stores()->make(QStringLiteral("S1"));
    const Section original = note({"shared", "text"});
    // Puts the unedited note on record first, so that the later save has a real ancestor to be
    // compared with.
    saveNote(*store, original, std::nullopt);

    const auto controller = SectionController::withSection(original, stores.library.stores());
    headlessediting::HeadlessEditor editing;
    editing.show(controller);
    const auto &view = editing.view;
    // "shared" occupies positions 0 to 5, so a caret at 6 stands at its end, before the line
    // break, and the first paragraph becomes "shared here".
    view->setSelectedRange(platform::Range(6, 0));
    view->insertText(" here");
    controller->updateEditedDate();
    // Brings the typed words into the controller's note, which is what gets saved below.
    controller->refreshTextView(std::make_shared<TransformContext>());
    EXPECT_FALSE(controller->database());
    controller->merge(false);
    EXPECT_FALSE(controller->updateDatabaseIfNeeded()) << "the store-only controller writes nothing itself";

    // The original serves as ancestor: p0 is saved against "shared", while p1 is saved against an
    // identical earlier version.
    saveNote(*store, *controller->viewSection(), original);
    // Closes the store here before the child opens the same files.
    store->tearDownNow();

    QProcess reader;
    QProcessEnvironment environment;
    environment.insert(readerVariable, stores.library.stores()->storeURL("S1").toLocalFile());
    testsupport::startChild(reader, QStringLiteral("SectionControllerStoreReaderChild.DISABLED_PrintsTheStoredNote"),
                            QStringLiteral("storeReader"), environment);
    // Waits up to 60 seconds, since the child has to start up and load the store before it prints.
    ASSERT_TRUE(reader.waitForFinished(60000));
    const QString output = QString::fromUtf8(reader.readAll());
    EXPECT_EQ(reader.exitCode(), 0) << output.toStdString();
    // Looks for the line within the output because the test runner prints its own lines around it.
    EXPECT_TRUE(output.contains(QStringLiteral("READ: shared here|text"))) << output.toStdString();
}

// Run by the test above in a second process: prints the note it finds.
TEST(SectionControllerStoreReaderChild, DISABLED_PrintsTheStoredNote) {
    const QByteArray location = qgetenv(readerVariable);
    ASSERT_FALSE(location.isEmpty());
    Store store(QUrl::fromLocalFile(QString::fromUtf8(location)), std::nullopt);
    store.loadNow();
    const auto section = store.fetchSection(QStringLiteral("N1"));
    ASSERT_TRUE(section.has_value());
    QList<Paragraph> paragraphs = section->paragraphs();
    // The fetched note may come without its paragraphs, in which case they are fetched separately.
    // They are then sorted by priority, so the printed order does not depend on the order in which
    // the store returns them.
    if (paragraphs.isEmpty())
        paragraphs = store.fetchParagraphs(*section);
    std::sort(paragraphs.begin(), paragraphs.end(),
              [](const Paragraph &a, const Paragraph &b) { return a.priority() < b.priority(); });
    QStringList found;
    for (const Paragraph &paragraph : paragraphs)
        found.append(paragraph.contentText().string());
    std::printf("READ: %s\n", qPrintable(found.join('|')));
    // Output to a pipe is buffered in blocks, so the line is pushed out at once for the parent to
    // read.
    std::fflush(stdout);
}

TEST(SectionControllerTests, TitleChangesOnlyWhenItDiffers) {
    Session session(note({"one"}));
    // Taken before either call, so the same value shows that an equal title leaves the date alone
    // and that a real change moves it.
    const auto editedBefore = session.controller->viewSection()->editedDate();
    session.controller->setSectionTitle("Title");
    EXPECT_FALSE(session.mark(Stage::controllerCurrent, Stage::controllerBase).has_value());
    EXPECT_EQ(session.controller->viewSection()->editedDate(), editedBefore);

    // An empty title is replaced by the default one. As that differs from "Title", it counts as a
    // property change against the controller's base.
    session.controller->setSectionTitle(QString());
    EXPECT_EQ(session.controller->sectionTitle(), Section::defaultTitle());
    EXPECT_EQ(session.mark(Stage::controllerCurrent, Stage::controllerBase), Mutation::propertyChanged());
    EXPECT_NE(session.controller->viewSection()->editedDate(), editedBefore);
}

TEST(SectionControllerTests, BindingAnotherItemRebuildsTheWholeText) {
    Session session(note({"one"}));
    // The constructor already bound this item and populated the view, so binding it again must not
    // ask for another rebuild.
    session.controller->setSectionListItem(session.item);
    EXPECT_FALSE(session.mark(Stage::controllerCurrent, Stage::view).has_value()) << "the same item again";
    auto other = std::make_shared<ListItem>();
    other->controller = session.controller;
    other->editor = session.editor;
    // The new item shares the old editor, yet the whole text is marked for rebuilding: a different
    // item is enough. Binding nullptr afterwards must cut the link from both ends, controller to
    // editor and editor to controller.
    session.controller->setSectionListItem(other);
    EXPECT_EQ(session.mark(Stage::controllerCurrent, Stage::view), Mutation::allChanged());
    session.controller->setSectionListItem(nullptr);
    EXPECT_FALSE(session.controller->sectionTextViewEditor());
    EXPECT_FALSE(session.editor->sectionController());
}

TEST(SectionControllerTests, UnsavedButCommitted) {
    Session session(note({"one"}));
    EXPECT_FALSE(session.controller->hasUnsavedChanges());
    session.typeAt(0, "x");
    session.refresh();
    // No save and no reload: the merge hands the edit to the database and stops. The changed
    // paragraph p0 therefore stays listed although nothing is left to commit.
    session.commit(false, false, false);
    EXPECT_TRUE(session.controller->hasUnsavedChanges()) << "in the database, not yet saved";
    EXPECT_FALSE(session.controller->hasUncommittedChanges());
    EXPECT_EQ(session.controller->changedParagraphIdentifiers(), QSet<QString>({"p0"}));
}

TEST(SectionControllerTests, ExtractionCarriesAViewChangeOn) {
    Session session(note({"one"}));
    session.view->setIsFirstResponder(false); // a focused view marks its selection as edited
    session.controller->registerChangeMadeInView();
    // Extraction uses up the mark from view to controller and replaces it with two others: the
    // note now differs from its base, and the view is due for an update from the note. No
    // paragraph was typed in, so both are plain property changes.
    session.controller->extractViewSectionFromTextView();
    EXPECT_EQ(session.mark(Stage::controllerCurrent, Stage::controllerBase), Mutation::propertyChanged());
    EXPECT_EQ(session.mark(Stage::controllerCurrent, Stage::view), Mutation::propertyChanged());
    EXPECT_FALSE(session.mark(Stage::view, Stage::controllerCurrent).has_value());

    session.controller->populateTextViewWithViewSection();
    session.typeAt(0, "x");
    TransformContext::BehaviorFlags flags;
    // With this flag the note is read out but the view's mark stays, so the typed change to p0
    // still counts as waiting to be read back.
    flags.preserveViewMutation = true;
    SectionTransformer keeping(session.editor->sectionStyleSheet());
    keeping.transformContext()->setBehaviorFlags(flags);
    session.controller->extractViewSectionFromTextView(&keeping);
    EXPECT_EQ(session.mark(Stage::view, Stage::controllerCurrent), Mutation::changed({"p0"}));
}

TEST(SectionControllerTests, ParagraphQueries) {
    Session session(note({"one", "two", "three"}));
    // The text is "one\ntwo\nthree", with "two" at positions 4 to 6. A caret at 5 selects nothing
    // but puts p1 in focus.
    session.view->setSelectedRange(platform::Range(5, 0));
    EXPECT_TRUE(session.controller->selectedParagraphs().isEmpty());
    const auto representing = session.controller->sectionRepresentingTextSelection();
    ASSERT_TRUE(representing.has_value());
    EXPECT_EQ(representing->storeIdentifier(), QStringLiteral("S1"));
    EXPECT_EQ(session.controller->paragraphInFocus()->identifier(), QStringLiteral("p1"));

    // Covers positions 2 to 6: the "e" of "one", the line break and all of "two". The first
    // paragraph is cut down to the selected part.
    session.view->setSelectedRange(platform::Range(2, 5));
    const QList<Paragraph> selected = session.controller->selectedParagraphs();
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected.at(0).contentText().string(), QStringLiteral("e")) << "only the selected part";
    EXPECT_EQ(selected.at(1).contentText().string(), QStringLiteral("two"));
    const auto filtered = session.controller->sectionRepresentingTextSelection(
        [](const Paragraph &paragraph) { return paragraph.contentText().string() == "two"; });
    EXPECT_EQ(filtered->paragraphs().size(), 1);
    EXPECT_EQ(session.text(), QStringLiteral("one\ntwo\nthree")) << "the queries leave the text as it was";

    // A paragraph typed since the last read-back is not in focus yet.
    session.typeAt(session.text().size(), "\nfour");
    EXPECT_FALSE(session.controller->paragraphInFocus().has_value());
}

TEST(SectionControllerTests, PlaceholderRemovalKeepsTheUsersWords) {
    Session session(note({"ONDRIX-INSERTION-POINT", "b"}));
    Section section = *session.controller->viewSection();
    QList<Paragraph> paragraphs = section.paragraphs();
    // The placeholder is 22 characters long and starts after the "x", so the marked range covers
    // it exactly and leaves out the "y".
    platform::MutableAttributedString marked(QStringLiteral("xONDRIX-INSERTION-POINTy"));
    marked.addAttribute(rawValue(InlineMetadata::AttributeKey::insertionPointPlaceholder), true,
                        platform::Range(1, 22));
    paragraphs[1].setContentText(marked);
    section.setParagraphs(paragraphs);
    session.controller->updateViewSection([&](Section &view) { view = section; });
    // Both paragraphs are named, so the attribute alone decides: p0 holds the same words as plain
    // text and keeps them, while the marked run in p1 is cut out, leaving "xy".
    session.controller->removeInsertionPointPlaceholderFromViewSection({"p0", "p1"});
    EXPECT_EQ(texts(*session.controller->viewSection()), QStringList({"ONDRIX-INSERTION-POINT", "xy"}));
}

TEST(SectionControllerTests, CopyKeepsTheForkAndTheMarks) {
    Session session(note({"one"}));
    session.typeAt(0, "x");
    // Leaves an edit in the note that is not yet committed, so the copy has marks to take over.
    session.refresh();
    const auto copy = SectionController::copying(*session.controller);
    EXPECT_EQ(copy->viewSection(), session.controller->viewSection());
    EXPECT_EQ(copy->sectionCirculation().mutationsByPathway(), session.controller->sectionCirculation().mutationsByPathway());
    EXPECT_FALSE(copy->sectionTextViewEditor());
    // Reaches the copy through the shared notification centre, without going through the session's
    // own database.
    FakeSectionDatabase::announce({{}, {"N1"}, {{"N1", {"p0"}}}});
    EXPECT_TRUE(copy->sectionCirculation().isMutated(Stage::disk, Stage::controllerBase)) << "the copy observes saves";
}

TEST(SectionControllerTests, CollapsedNoteIsNotShown) {
    Session session(note({"one"}));
    // An expanded note is left on show and the call returns false; once the note is collapsed, the
    // same call empties the view and returns true.
    EXPECT_FALSE(session.controller->adaptToViewSectionCollapsedState());
    EXPECT_TRUE(session.controller->textViewIsPopulated());
    session.controller->updateViewSection([](Section &section) { section.setIsCollapsed(true); });
    EXPECT_TRUE(session.controller->adaptToViewSectionCollapsedState());
    EXPECT_FALSE(session.controller->textViewIsPopulated());
}

TEST(SectionControllerTests, ParagraphsFromAnotherNoteReplaceTheSelection) {
    Session session(note({"one", "two"}));
    // Selects exactly "two", the whole second paragraph, so the two pasted paragraphs take its
    // place and "one" stays.
    session.view->setSelectedRange(platform::Range(4, 3));
    // Its paragraphs are called p0 and p1 as well, so pasting them unchanged would clash with the
    // identifiers already in the session's note.
    const Section pasted = note({"alpha", "beta"}, "N9");
    session.controller->replaceSelection(pasted.propertyDictionary());
    const Section result = *session.controller->viewSection();
    EXPECT_EQ(texts(result), QStringList({"one", "alpha", "beta"}));
    QSet<QString> identifiers;
    for (const Paragraph &paragraph : result.paragraphs())
        identifiers.insert(paragraph.identifier());
    // A set drops duplicates, so a repeated identifier would give fewer than three.
    EXPECT_EQ(identifiers.size(), 3) << "identifiers stay unique";
    EXPECT_FALSE(identifiers.contains("p1") && texts(result).at(1) == "alpha") << "the copy has new identifiers";
    EXPECT_EQ(session.text(), QStringLiteral("one\nalpha\nbeta"));
}

TEST(SectionControllerTests, DayRangeFollowsTheStartDate) {
    Session session(note({"one"}));
    // A note without a start date has no day range; setting the date on the view section is enough
    // to give it one, with no refresh or commit in between.
    EXPECT_FALSE(session.controller->sectionDayRange().has_value());
    session.controller->updateViewSection([](Section &section) { section.setStartDate(platform::Date::now()); });
    EXPECT_TRUE(session.controller->sectionDayRange().has_value());
}
