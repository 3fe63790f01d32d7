/*
 * Checks the shared stack logic that holds scroll place, note selection, text selection, focus and
 * filters, and decides when a change is worth a signal. The tests drive it through
 * RecordingDataSourceStack, whose journal shows which signals came and in what order, and whose
 * counter shows how often view states were updated. The two are checked apart because a change can
 * update the view state without a signal. The last test restores a whole snapshot.
 */
#include "DataSources/Stack/DataSourceStackCore.h"

#include <gtest/gtest.h>
#include "DataSources/History/DataSourceStackHistory.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/ViewStateSnapshot.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseTestSupport.h"
#include "RecordingDataSourceStack.h"

using namespace ondrix;
using stacktests::RecordingDataSourceStack;

namespace {

using TextUpdate = orvex::Update<SectionTextSelectionState>;

// Builds a new filter on each call, so two filters with the same text are equal in content only.
// The tests use this to show that changes are detected by content.
CompoundFilter filterNamed(const QString &text) {
    return CompoundFilter(FilterOperator::and_, {}, text);
}

class DataSourceStackCoreTests : public uidatabasetests::UIDatabaseFixture {
protected:
    void SetUp() override {
        UIDatabaseFixture::SetUp();
        // The base has to be set up first, because the stack is built on its manager.
        stack = std::make_shared<RecordingDataSourceStack>(manager, std::nullopt);
    }
    void TearDown() override {
        // The stack is released before the fixture it was built on is taken down.
        stack.reset();
        UIDatabaseFixture::TearDown();
    }
    std::shared_ptr<RecordingDataSourceStack> stack;
};

} // namespace

TEST_F(DataSourceStackCoreTests, ANewStackStartsEmptyWithSignalsOfItsOwn) {
    EXPECT_TRUE(stack->selectedSidebarItems().isEmpty());
    EXPECT_TRUE(stack->selectedSectionIdentifiers().isEmpty());
    EXPECT_FALSE(stack->sectionTextSelectionState());
    EXPECT_FALSE(stack->sectionTextSelectionStateBeginningEdit());
    EXPECT_FALSE(stack->sectionListScrollLocation());
    EXPECT_FALSE(stack->selectedSidebarItemsChangedDate());
    EXPECT_EQ(stack->resetFilterDelay(), 30.0);
    EXPECT_FALSE(stack->documentContentUpdateRequired());

    // A second stack on the same manager must not hear the first one: signals belong to a stack,
    // not to the library.
    const auto other = std::make_shared<RecordingDataSourceStack>(manager, std::nullopt);
    int heard = 0;
    other->sectionListScrollLocationChange.subscribe(&heard, [&](const auto &) { ++heard; });
    stack->scrollSectionList(SectionListScrollLocation(QStringLiteral("N"), 3), ChangeContext());
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(stack->journal, QStringList{QStringLiteral("scroll")});
}

TEST_F(DataSourceStackCoreTests, FiltersAreAppliedOnlyWhenOneChanges) {
    const ChangeContext context;
    // Both filters are already empty, so nothing is signalled and no history snapshot is taken.
    stack->applyFilters(std::nullopt, std::nullopt, context);
    EXPECT_TRUE(stack->journal.isEmpty());
    EXPECT_FALSE(stack->history().hasSnapshots());

    // Set directly on the field, which bypasses the core and leaves the journal empty.
    stack->search = filterNamed(QStringLiteral("kept"));
    // The search filter is equal and only the content filter differs, yet one difference is enough
    // for a full pair of signals, the announcement before the change.
    stack->applyFilters(filterNamed(QStringLiteral("kept")), filterNamed(QStringLiteral("new")), context);
    EXPECT_EQ(stack->journal, (QStringList{QStringLiteral("filterWillChange"), QStringLiteral("filterChange")}));
    EXPECT_EQ(stack->content->propertyDictionary(), filterNamed(QStringLiteral("new")).propertyDictionary());
    // The sidebar gets the stack's documentContentFilter(), in which a search filter goes before
    // the content filter, so it holds "kept" and not "new".
    EXPECT_EQ(stack->sidebar->filter()->propertyDictionary(), filterNamed(QStringLiteral("kept")).propertyDictionary());
    EXPECT_TRUE(stack->selectedSidebarItemsChangedDate());
}

TEST_F(DataSourceStackCoreTests, TheSearchFilterAloneLeavesTheContentFilter) {
    const ChangeContext context;
    stack->content = filterNamed(QStringLiteral("content"));
    stack->applySearchFilter(std::nullopt, context);
    EXPECT_TRUE(stack->journal.isEmpty());

    stack->applySearchFilter(filterNamed(QStringLiteral("search")), context);
    // Applying an equal filter again adds nothing, so the two calls leave one pair of signals.
    stack->applySearchFilter(filterNamed(QStringLiteral("search")), context);
    EXPECT_EQ(stack->journal, (QStringList{QStringLiteral("filterWillChange"), QStringLiteral("filterChange")}));
    EXPECT_EQ(stack->content->propertyDictionary(), filterNamed(QStringLiteral("content")).propertyDictionary());
    EXPECT_TRUE(stack->selectedSidebarItemsChangedDate());
}

TEST_F(DataSourceStackCoreTests, FocusSignalsOnlyWhenTheNoteChanges) {
    const ChangeContext context;
    stack->focus(QStringLiteral("A"), context);
    stack->focus(QStringLiteral("A"), context);
    // Clearing the focus counts as a change. Of the three calls, the first and this one signal.
    stack->focus(std::nullopt, context);
    EXPECT_EQ(stack->journal, (QStringList{QStringLiteral("focus"), QStringLiteral("focus")}));
    EXPECT_FALSE(stack->sectionIdentifierInFocus());
}

TEST_F(DataSourceStackCoreTests, ScrollingSignalsUnlessTheStackMayIgnoreIt) {
    // Places are compared exactly: going from 10 to 10.001 signals. In the last row the signal is
    // held back, but the place is still stored and the view state updated once.
    const struct {
        const char *name;
        std::optional<SectionListScrollLocation> from;
        std::optional<SectionListScrollLocation> to;
        bool ignorable;
        QStringList journal;
        int viewStateUpdates;
    } cases[] = {
        {"absent to absent", std::nullopt, std::nullopt, false, {}, 0},
        {"to the same place", SectionListScrollLocation(QStringLiteral("N"), 10), SectionListScrollLocation(QStringLiteral("N"), 10),
         false, {}, 0},
        {"a fraction further", SectionListScrollLocation(QStringLiteral("N"), 10),
         SectionListScrollLocation(QStringLiteral("N"), 10.001), false, {QStringLiteral("scroll")}, 1},
        {"the stack's own change", std::nullopt, SectionListScrollLocation(QStringLiteral("N"), 1), true, {}, 1},
    };
    for (const auto &c : cases) {
        stack = std::make_shared<RecordingDataSourceStack>(manager, std::nullopt);
        // Brings the stack to the starting place. The journal and the counter are reset afterwards
        // so that only the second scroll is measured.
        stack->scrollSectionList(c.from, ChangeContext());
        stack->journal.clear();
        stack->viewStateUpdates = 0;
        // The flag is set in each row, so it does not silence a signal by itself; the source must
        // also be the stack. Rows without a source signal as usual.
        const ChangeContext context(c.ignorable ? std::static_pointer_cast<const void>(stack) : nullptr,
                                    ContextFlags::sourceCanIgnoreDataSourceSignals);
        stack->scrollSectionList(c.to, context);
        EXPECT_EQ(stack->journal, c.journal) << c.name;
        EXPECT_EQ(stack->viewStateUpdates, c.viewStateUpdates) << c.name;
        EXPECT_EQ(stack->sectionListScrollLocation(), c.to) << c.name;
    }
}

TEST_F(DataSourceStackCoreTests, NoteSelectionAndTextSelectionUpdates) {
    const SectionTextSelectionState inA{QStringLiteral("A"), platform::Range(1, 0)};
    const SectionTextSelectionState laterInA{QStringLiteral("A"), platform::Range(5, 2)};
    const SectionTextSelectionState inB{QStringLiteral("B"), platform::Range(0, 3)};
    const ChangeContext context;

    // Both parts change, and the selection is signalled before the text selection.
    stack->select(QStringList{QStringLiteral("A")}, TextUpdate::set(inA), context);
    EXPECT_EQ(stack->journal, (QStringList{QStringLiteral("selection"), QStringLiteral("textSelection")}));
    EXPECT_EQ(stack->sectionTextSelectionStateBeginningEdit(), inA);

    stack->journal.clear();
    stack->select(QStringList{QStringLiteral("A")}, TextUpdate::set(laterInA), context);
    EXPECT_EQ(stack->journal, QStringList{QStringLiteral("textSelection")});   // same notes: no selection signal
    EXPECT_EQ(stack->sectionTextSelectionState(), laterInA);
    EXPECT_EQ(stack->sectionTextSelectionStateBeginningEdit(), inA);   // still the same note's edit

    // The text selection moves to note B while the selected notes stay the same, and that starts a
    // new edit with its own beginning.
    stack->select(QStringList{QStringLiteral("A")}, TextUpdate::set(inB), context);
    EXPECT_EQ(stack->sectionTextSelectionStateBeginningEdit(), inB);

    stack->journal.clear();
    // Clearing removes the current text selection and the remembered beginning together, without a
    // signal.
    stack->select(QStringList{QStringLiteral("A")}, TextUpdate::clear(), context);
    EXPECT_TRUE(stack->journal.isEmpty());
    EXPECT_FALSE(stack->sectionTextSelectionState());
    EXPECT_FALSE(stack->sectionTextSelectionStateBeginningEdit());
    // One update for each of the four select() calls, the silent one included.
    EXPECT_EQ(stack->viewStateUpdates, 4);
}

TEST_F(DataSourceStackCoreTests, SidebarItemsAreSelectedByIdentifierSkippingMissingOnes) {
    const ChangeContext context;
    // The unknown identifier is skipped and does not fail the call.
    EXPECT_TRUE(stack->select(QStringList{QStringLiteral("gone"), QStringLiteral("trashItemIdentifier")}, false, context));
    ASSERT_EQ(stack->selectedSidebarItems().size(), 1);
    EXPECT_EQ(stack->selectedSidebarItems().front()->identifier(), QStringLiteral("trashItemIdentifier"));
    (void)stack->select(QStringList{QStringLiteral("gone")}, false, context);
    // When none of the identifiers is found the selection becomes empty; the earlier one is not
    // kept.
    EXPECT_TRUE(stack->selectedSidebarItems().isEmpty());
}

TEST_F(DataSourceStackCoreTests, UndoRestoresTheTextSelectionAskedFor) {
    const SectionTextSelectionState now{QStringLiteral("B"), platform::Range(4, 0)};
    // Same note as the current selection but another range, so the result tells which of the two
    // was restored.
    const SectionTextSelectionState atEditStart{QStringLiteral("B"), platform::Range(0, 0)};
    SectionListViewState state;
    state.setScrollLocation(SectionListScrollLocation(QStringLiteral("B"), 20));
    state.setSelectedSectionViewStates({SelectedSectionViewState(QStringLiteral("B"), false)});
    state.setSectionTextSelectionState(now);
    state.setSectionTextSelectionStateWhenBeginningEdit(atEditStart);
    const ViewStateSnapshot snapshot(QStringList{QStringLiteral("todayItemIdentifier")}, std::nullopt, std::nullopt,
                                     state.propertyDictionary());
    for (const bool atBeginning : {true, false}) {
        // A new stack for each round, so nothing restored in the first can make the second pass.
        stack = std::make_shared<RecordingDataSourceStack>(manager, std::nullopt);
        stack->restore(snapshot, atBeginning, SaveContext());
        EXPECT_EQ(stack->selectedSidebarItemIdentifiers(), QStringList{QStringLiteral("todayItemIdentifier")});
        EXPECT_EQ(stack->sectionListScrollLocation(), SectionListScrollLocation(QStringLiteral("B"), 20));
        EXPECT_EQ(stack->selectedSectionIdentifiers(), QStringList{QStringLiteral("B")});
        EXPECT_EQ(stack->sectionTextSelectionState(), atBeginning ? atEditStart : now);
        // Holds in both rounds, even when the text selection put back is the one from the
        // beginning of the edit.
        EXPECT_EQ(stack->currentViewStateSnapshot(), snapshot);
    }
}
