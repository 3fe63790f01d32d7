/*
 * Drives a real window stack over a small library written to disk and checks what it shows and
 * which signals it fires. The fixture writes the projects, makes the stack and subscribes to its
 * signals, so that each one leaves its name in a shared journal. A test then selects sidebar
 * items, applies filters, opens links or posts save notifications, and compares the journal and
 * the stack's getters with what it expects. Because the journal is shared and keeps growing, a
 * test clears it before the step it wants to measure; the show and makeStack helpers do so
 * themselves.
 */
#include "DataSources/Stack/WindowDataSourceStack.h"

#include <gtest/gtest.h>
#include <QFile>
#include <functional>
#include "DataSources/DocumentContent/DocumentContentDataSource.h"
#include "DataSources/History/DataSourceStackHistory.h"
#include "DataSources/SectionList/SectionListDataSource.h"
#include "DataSources/Sidebar/SidebarDataSource.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "Filter/CompoundFilter.h"
#include "Filter/SectionFilter.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/ViewStateSnapshot.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"
#include "Models/Tag.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Support/Platform/ManualClock.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "TextTransformation/Tokens/FilterTextParsing.h"

using namespace ondrix;

namespace {

using TextUpdate = orvex::Update<SectionTextSelectionState>;

// Wraps one title condition in an and-compound, the shape the stack's filter calls take. "Sec"
// therefore matches "Second" (P2) but not "First" (P1).
CompoundFilter titleFilter(const QString &text) {
    return CompoundFilter(FilterOperator::and_,
                          {std::make_shared<SectionFilter>(SectionFilter::title(text, FilterCondition::contains))});
}

// Keeps the order of the items, so a test can ask which one comes last. The items must not be
// null.
QStringList identifiersOf(const QList<std::shared_ptr<SidebarItem>> &items) {
    QStringList result;
    for (const auto &item : items)
        result.append(item->identifier());
    return result;
}

/// A real library in a scratch folder: project "P" ("Plans") with P1 on the
/// list, P2 (which carries the reminder tag "T1") and the hidden P3; project
/// "Q" ("Quarter") with Q1 "Budget"; hidden project "H" with H1; and a
/// template note "Budget" in the templates store. The window's stack over
/// it journals every signal it fires, by name, in order. The history's
/// timer waits on a clock that only moves when told; the user's cache
/// folder is a scratch folder.
class WindowDataSourceStackTests : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    // The order matters: the base fixture comes first, then the clock is put on the utility queue
    // before a stack exists whose history could start a timer there, and the stack is made last,
    // over a library already written.
    void SetUp() override {
        UIDatabaseQueryFixture::SetUp();
        platform::DispatchQueue::global(platform::QualityOfService::utility)->setClock(clock);
        // Makes a note of the regular type. P1 is built without it, because its different type is
        // what puts it in the default sidebar item's list.
        const auto regular = [](const QString &identifier, const QString &store, const QString &title) {
            Section section = note(identifier, store, title);
            section.setType(SectionType::regular);
            return section;
        };
        Section onList = note(s("P1"), s("P"), s("First"));
        onList.setType(SectionType::onTheOndrix);
        Section tagged = regular(s("P2"), s("P"), s("Second"));
        // A tag is made from the paragraph it belongs to, so the bare paragraph has to exist
        // first. The tag is then set on a copy of it, and that copy goes into P2.
        const Paragraph paragraphOfTagged = paragraph(s("P2-a"), tagged, 0);
        Paragraph withTag = paragraphOfTagged;
        withTag.setTags({tag(s("T1"), paragraphOfTagged, s("reminder"))});
        tagged.setParagraphs({withTag});
        Section hiddenNote = regular(s("P3"), s("P"), s("Third"));
        // P3 sits in a visible project but is hidden itself. It must stay out of P's list, and a
        // link to it has to open the bin instead.
        hiddenNote.setIsHidden(true);
        write(project(s("P"), s("Plans"), {onList, tagged, hiddenNote}));
        write(project(s("Q"), s("Quarter"), {regular(s("Q1"), s("Q"), s("Budget"))}));
        Document hidden = project(s("H"), s("Old"), {regular(s("H1"), s("H"), s("Gone"))});
        hidden.setIsHidden(true);
        write(hidden);
        // The template note has the same title as Q1 on purpose: a lookup by the title "Budget"
        // has two candidates, and Q1 must be the one shown.
        write(project(templatesDocumentIdentifier, s("Templates"), {regular(s("TB"), templatesDocumentIdentifier, s("Budget"))}));
        commit();
        stack = makeStack(std::nullopt);
    }
    // The stack goes first, since a stack with a cache identifier writes its view states as it is
    // destroyed and still needs the cache folder. The now provider and the queue's clock are
    // shared by the whole process; left in place they would reach into the next test, and the
    // provider would hold a pointer to a dead fixture.
    void TearDown() override {
        stack.reset();
        platform::Date::setNowProvider({});
        platform::DispatchQueue::global(platform::QualityOfService::utility)->setClock(nullptr);
        UIDatabaseQueryFixture::TearDown();
    }

    // Makes a stack and subscribes the journal to it without storing it in the fixture, so two
    // stacks can live side by side; both then write to the same journal. The journal is cleared
    // after creation and before the first subscription, so nothing fired while the stack was being
    // made shows up. The sources and the cleared rows are left as they were.
    std::shared_ptr<WindowDataSourceStack> makeStack(const std::optional<QString> &cacheIdentifier) {
        auto made = WindowDataSourceStack::create(manager, cacheIdentifier);
        journal.clear();
        // The name is kept as a bare pointer for as long as the subscription lives, so callers
        // must pass string literals.
        const auto record = [&](ContextSignal &signal, const char *name) {
            signal.subscribe(this, [this, name](const std::reference_wrapper<const Context> &context) {
                journal.append(QString::fromLatin1(name));
                // Name and source are added together, so the same index in both lists means the
                // same signal, provided both were cleared at the same time and no view model
                // signal came in between.
                sources.append(context.get().source().get());
            });
        };
        record(made->sidebarItemsChange, "sidebarItems");
        record(made->sidebarSelectionChange, "sidebarSelection");
        record(made->sidebarItemBeingEditedChange, "sidebarItemBeingEdited");
        record(made->documentContentSectionsChange, "documentContentSections");
        record(made->documentContentFilterWillChange, "filterWillChange");
        record(made->documentContentFilterChange, "filterChange");
        record(made->groupSectionsByDocumentChange, "groupByDocument");
        record(made->sectionListGroupsChange, "groups");
        // This signal hands over a payload instead of a context, so it can't go through the helper
        // above. It adds a name but no source, which shifts the indexes of the two lists against
        // each other from here on.
        made->sectionListViewModelsChange.subscribe(this, [this](const SectionListViewModelsChangePayload &payload) {
            journal.append(QStringLiteral("viewModels"));
            for (const auto &item : payload.itemViewModels)
                clearedRows.append(item->sectionIdentifier());
        });
        record(made->sectionListSelectionChange, "selection");
        record(made->sectionTextSelectionChange, "textSelection");
        record(made->sectionInFocusChange, "focus");
        record(made->sectionBeingEditedChange, "edited");
        record(made->sectionListScrollLocationChange, "scroll");
        record(made->dataSourceStackWillPersist, "willPersist");
        record(made->databaseDidSave, "databaseDidSave");
        record(made->dataSourceStackDidFailToLocateData, "failedToLocate");
        return made;
    }

    /// Selects the sidebar items of the identifiers and forgets the journal.
    void show(const QStringList &sidebarItemIdentifiers) {
        // The new selection must differ from the current one, because select returns false for an
        // unchanged one. A failed assertion leaves this helper alone, not the calling test, and
        // the journal then stays uncleared.
        ASSERT_TRUE(stack->select(sidebarItemIdentifiers, false, ChangeContext()));
        ASSERT_EQ(stack->selectedSidebarItemIdentifiers(), sidebarItemIdentifiers);
        journal.clear();
        sources.clear();
    }

    // Posts the notification of a save without writing anything, so the stack is told of a change
    // while the library still holds the old data. The tests read the journal directly after the
    // call and so rely on delivery before it returns.
    void postSave(const std::function<void(SaveInfo &)> &change, const SaveContext &context = SaveContext()) {
        auto info = std::make_shared<SaveInfo>(context);
        change(*info);
        platform::NotificationCenter::defaultCenter().post(
            UIDatabase::didSaveNotification, nullptr,
            {{saveInfoKey(), QVariant::fromValue(std::shared_ptr<const SaveInfo>(info))}});
    }

    // Names the stack itself as the source and allows the source to ignore the resulting signals,
    // as when the stack causes a change on its own.
    [[nodiscard]] ChangeContext ignorableByStack() const {
        return ChangeContext(stack, ContextFlags::sourceCanIgnoreDataSourceSignals);
    }

    /// Now, for the tests that move it.
    void pinNow() {
        // The provider reads the field at each call, so a test moves time by assigning to
        // pinnedNow; it need not call this again.
        platform::Date::setNowProvider([this] { return pinnedNow; });
    }

    platform::Date pinnedNow;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    // Has to be declared before the environment variable, which takes its path when the members
    // are initialised in order. The stack comes after both, so it is destroyed before them.
    testsupport::ScratchFolder caches;
    testsupport::ScopedEnvironmentVariable cacheHome{"XDG_CACHE_HOME", caches.path()};
    std::shared_ptr<WindowDataSourceStack> stack;
    QStringList journal;
    // The source of each recorded context, as a plain address. It is for comparison and must not
    // be dereferenced, since the object may be gone by then.
    QList<const void *> sources;
    // Identifiers of the rows named in view model signals. Neither show nor makeStack empties it,
    // so it adds up over a whole test.
    QStringList clearedRows;
};

} // namespace

// Pins the state the other tests start from, such as grouping by project being on and a filter
// delay of 30 seconds.
TEST_F(WindowDataSourceStackTests, ANewStackStartsEmptyWithItsDataSourcesWired) {
    EXPECT_TRUE(stack->selectedSidebarItems().isEmpty());
    EXPECT_TRUE(stack->selectedSectionIdentifiers().isEmpty());
    EXPECT_FALSE(stack->selectedSidebarItemsChangedDate());
    EXPECT_EQ(stack->resetFilterDelay(), 30.0);
    EXPECT_FALSE(stack->documentContentUpdateRequired());
    EXPECT_FALSE(stack->sidebarItemBeingEdited());
    EXPECT_FALSE(stack->sectionTextSelectionState());
    EXPECT_FALSE(stack->sectionTextSelectionStateBeginningEdit());
    EXPECT_FALSE(stack->sectionListScrollLocation());
    EXPECT_TRUE(stack->sectionListViewStates().statesBySidebarItemIdentifier().isEmpty());
    EXPECT_FALSE(stack->sectionIdentifierInFocus());
    EXPECT_FALSE(stack->sectionIdentifierBeingEdited());
    EXPECT_FALSE(stack->calendarDataSource());   // the library has no calendar manager
    EXPECT_EQ(stack->cacheIdentifier(), std::nullopt);
    EXPECT_EQ(stack->libraryManager(), manager);

    // The document content as the stack made it: nothing chosen yet, grouped
    // by project, its handler the stack's.
    const DocumentContentDataSource &content = *stack->documentContentDataSource();
    EXPECT_TRUE(content.selectedSidebarItems().isEmpty());
    EXPECT_TRUE(content.categorySidebarItems().isEmpty());
    EXPECT_FALSE(content.searchFilter());
    EXPECT_FALSE(content.contentFilter());
    EXPECT_TRUE(content.groupSectionsByDocument());
    // Handlers are the sign that the stack has connected itself to its data sources; the check at
    // the end shows that a data source made alone has none.
    EXPECT_TRUE(content.updateHandler());
    EXPECT_TRUE(stack->sectionListDataSource()->sectionIdentifierGroups().isEmpty());
    EXPECT_TRUE(stack->sectionListDataSource()->updateGroupViewModelsHandler());
    EXPECT_TRUE(stack->sectionListDataSource()->updateItemViewModelsHandler());
    EXPECT_TRUE(journal.isEmpty());

    // A fresh document content of its own starts without a handler.
    EXPECT_FALSE(DocumentContentDataSource(manager).updateHandler());
}

TEST_F(WindowDataSourceStackTests, OneSelectionChangeSignalsInOrderAfterTheCachesChanged) {
    // Collected from inside the selection signal, not after select has returned. That proves a
    // listener already finds the new groups when it hears of the new selection.
    QStringList groupsSeenBySelectionSignal;
    stack->sectionListSelectionChange.subscribe(&groupsSeenBySelectionSignal, [&](const auto &) {
        for (const auto &group : stack->sectionListDataSource()->sectionIdentifierGroups())
            groupsSeenBySelectionSignal.append(group.identifiers());
    });
    const ChangeContext context;
    ASSERT_TRUE(stack->select(QStringList{s("P")}, false, context));
    // The full chain in its required order: the sidebar choice, the notes it yields, their groups,
    // then the list's own selection and its scroll place.
    EXPECT_EQ(journal, (QStringList{s("sidebarSelection"), s("documentContentSections"), s("groups"), s("selection"),
                                    s("scroll")}));
    const QStringList shown = stack->sectionIdentifiers();
    // Compared as a set because the order within the project is not the subject here. P3 is
    // missing because it is hidden.
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), (QSet<QString>{s("P1"), s("P2")}));
    EXPECT_EQ(groupsSeenBySelectionSignal, shown);
    // Notes are grouped by project and one project is selected, hence one group.
    ASSERT_EQ(stack->groupViewModels().size(), 1);
    EXPECT_FALSE(stack->documentContentUpdateRequired());
    EXPECT_TRUE(stack->selectedSidebarItemsChangedDate());

    // The same items again: nothing; forced: the selection signal again, and
    // equal groups under the same items reach nothing further.
    journal.clear();
    EXPECT_FALSE(stack->select(QStringList{s("P")}, false, context));
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_TRUE(stack->select(QStringList{s("P")}, true, context));
    EXPECT_EQ(journal, QStringList{s("sidebarSelection")});

    // A context the stack may ignore keeps the scroll signal back.
    journal.clear();
    // Q differs from P, so the chain runs as before; the context's flag takes away the last signal
    // and nothing else.
    EXPECT_TRUE(stack->select(QStringList{s("Q")}, false, ignorableByStack()));
    EXPECT_EQ(journal, (QStringList{s("sidebarSelection"), s("documentContentSections"), s("groups"), s("selection")}));
}

// Two paths lead to equal groups. After a save they must stay silent, but after a changed
// selection they must run the whole chain, because the selection and scroll place belong to the
// new choice.
TEST_F(WindowDataSourceStackTests, EqualGroupsReachTheListOnlyAfterADifferentSelection) {
    show({s("P")});
    // A project update drops the groups; made again they are equal.
    postSave([](SaveInfo &info) { info.document.updated.insert(QStringLiteral("P")); });
    // The library was not really changed, so the rebuilt groups match the old ones and nothing is
    // passed on to the list.
    EXPECT_FALSE(journal.contains(s("documentContentSections")));
    EXPECT_FALSE(journal.contains(s("groups")));
    journal.clear();

    // Another object for the same project gives equal groups, yet the
    // selection changed: the whole chain runs once and the flag ends false.
    Document plans = Document::withIdentifier(s("P"));
    // The same identifier in a different object. Given as objects, the selection counts as
    // changed, whereas selecting the identifier "P" a second time does not.
    const std::shared_ptr<SidebarItem> twin = SidebarItem::forDocument(plans);
    EXPECT_TRUE(stack->select(QList<std::shared_ptr<SidebarItem>>{twin}, false, ChangeContext()));
    EXPECT_EQ(journal, (QStringList{s("sidebarSelection"), s("documentContentSections"), s("groups"), s("selection"),
                                    s("scroll")}));
    // A flag left at true would let the next equal rebuild reach the list as if the selection had
    // changed again.
    EXPECT_FALSE(stack->documentContentUpdateRequired());
}

TEST_F(WindowDataSourceStackTests, AnOldSearchIsDroppedOnTheNextSelectionChange) {
    const platform::Date start = platform::Date::withTimeIntervalSinceReferenceDate(800000000);
    pinNow();
    // Each case selects something a given number of seconds after the search. The limit is the
    // stack's 30 seconds: 29 and exactly 30 keep the search, 31 drops it. Selecting the search-all
    // item keeps it even after 3600.
    const struct {
        const char *name;
        double after;
        QString next;
        bool kept;
    } cases[] = {
        {"29 s later", 29, s("Q"), true},
        {"exactly 30 s later", 30, s("Q"), true},
        {"31 s later", 31, s("Q"), false},
        {"search all, however late", 3600, s("searchAllItemIdentifier"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pinnedNow = start;
        // A new stack for each case, since the search and the date of the last selection would
        // otherwise carry over.
        stack = makeStack(std::nullopt);
        // Selecting P and applying the search both happen at the pinned start time, so the case's
        // seconds are the age of either one.
        show({s("P")});
        stack->applySearchFilter(titleFilter(s("Sec")), ChangeContext());
        ASSERT_EQ(stack->sectionIdentifiers(), QStringList{s("P2")});
        journal.clear();
        // Cleared together with the journal, because the index found in the journal below is used
        // to look up the source.
        sources.clear();
        pinnedNow = start.addingTimeInterval(c.after);
        ASSERT_TRUE(stack->select(QStringList{c.next}, false, ChangeContext()));
        EXPECT_EQ(stack->searchFilter().has_value(), c.kept);
        EXPECT_EQ(journal.contains(s("filterChange")), !c.kept);
        if (!c.kept) {
            // The drop is the stack's own change.
            const qsizetype filterSignal = journal.indexOf(s("filterChange"));
            EXPECT_EQ(sources.at(filterSignal), static_cast<const void *>(stack.get()));
        }
        // The date moves to the new time whether or not the search was dropped, so the next
        // selection is measured from here.
        EXPECT_EQ(stack->selectedSidebarItemsChangedDate(), pinnedNow);
    }
}

TEST_F(WindowDataSourceStackTests, FiltersSignalOnlyWhenTheyChangeAndNarrowTheList) {
    show({s("P")});
    const std::optional<platform::Date> selectedAt = stack->selectedSidebarItemsChangedDate();
    // Nothing replaced by nothing is no change, so not even the announcement before a change is
    // fired.
    stack->applyFilters(std::nullopt, std::nullopt, ChangeContext());
    EXPECT_TRUE(journal.isEmpty());

    stack->applyContentFilter(titleFilter(s("First")), ChangeContext());
    // The two filter signals enclose the work: listeners hear the first before the notes change
    // and the second once the new list is in place.
    EXPECT_EQ(journal.first(), s("filterWillChange"));
    EXPECT_EQ(journal.last(), s("filterChange"));
    EXPECT_TRUE(journal.contains(s("documentContentSections")));
    EXPECT_EQ(stack->sectionIdentifiers(), QStringList{s("P1")});
    EXPECT_EQ(stack->selectedSidebarItemsChangedDate(), selectedAt);   // a content filter sets no date
    EXPECT_EQ(stack->documentContentFilter()->filters().size(), 1);

    journal.clear();
    // A newly built filter with the same content counts as no change, so filters are compared by
    // value and not by object.
    stack->applyContentFilter(titleFilter(s("First")), ChangeContext());
    EXPECT_TRUE(journal.isEmpty());
    stack->applyFilters(std::nullopt, std::nullopt, ChangeContext());
    // Both filters are given in one call, which must produce one pair of signals and not a pair
    // for each filter.
    EXPECT_EQ(journal.count(s("filterWillChange")), 1);
    EXPECT_EQ(journal.count(s("filterChange")), 1);
    EXPECT_EQ(stack->sectionIdentifiers().size(), 2);
}

TEST_F(WindowDataSourceStackTests, TheSelectionIsRepairedWhenTheSidebarChanges) {
    // Nothing chosen yet: the first rebuild selects the default item.
    stack->sidebarDataSource().clearCache(ChangeContext());
    // The rebuilt sidebar is announced before the selection is repaired, so listeners already know
    // the new items when the selection signal comes.
    EXPECT_EQ(journal.first(), s("sidebarItems"));
    EXPECT_EQ(stack->selectedSidebarItemIdentifiers(), QStringList{s("onTheOndrixItemIdentifier")});
    // The default item lists P1 because that is the note written with the matching type.
    EXPECT_EQ(stack->sectionIdentifiers(), QStringList{s("P1")});

    // Nodes are kept by object: a selected node the rebuilt tree does not
    // hold is gone, and the default item takes its place.
    const std::shared_ptr<SidebarItem> stray = SidebarItem::forDocument(project(s("Q"), s("Quarter")));
    ASSERT_TRUE(stack->select(QList<std::shared_ptr<SidebarItem>>{stray}, false, ChangeContext()));
    stack->sidebarDataSource().clearCache(ChangeContext());
    EXPECT_EQ(stack->selectedSidebarItemIdentifiers(), QStringList{s("onTheOndrixItemIdentifier")});

    // Items that survive stay selected and nothing is signalled.
    journal.clear();
    stack->sidebarDataSource().clearCache(ChangeContext());
    EXPECT_EQ(journal, QStringList{s("sidebarItems")});
}

TEST_F(WindowDataSourceStackTests, ProjectQuestions) {
    EXPECT_TRUE(stack->hasDocuments());
    EXPECT_TRUE(stack->hasUserCreatedDocuments());
    EXPECT_TRUE(stack->hasHiddenDocumentsOrSections());
    // Nothing is selected yet, and an empty selection does not count as showing projects.
    EXPECT_FALSE(stack->isDisplayingDocumentsOnly());
    EXPECT_EQ(identifiersOf(stack->categorySidebarItems()).last(), s("otherHeaderItemIdentifier"));

    show({s("P")});
    EXPECT_TRUE(stack->isDisplayingSolitaryDocument());
    EXPECT_EQ(stack->solitaryDocument(DocumentParts::document)->title(), s("Plans"));
    // A project next to a built-in item fails both questions: there is more than one item, and not
    // all of them are projects.
    show({s("P"), s("todayItemIdentifier")});
    EXPECT_FALSE(stack->isDisplayingSolitaryDocument());
    EXPECT_FALSE(stack->isDisplayingDocumentsOnly());
    show({s("Q"), s("P")});
    EXPECT_TRUE(stack->isDisplayingDocumentsOnly());
    // The order in which the projects were selected is kept, so Q comes before P here and in the
    // documents returned below.
    EXPECT_EQ(stack->selectedDocumentIdentifiers(), (QStringList{s("Q"), s("P")}));
    ASSERT_EQ(stack->selectedDocuments().size(), 2);
    EXPECT_EQ(stack->selectedDocuments().front().identifier(), s("Q"));
}

TEST_F(WindowDataSourceStackTests, GroupingAndSidebarEditingSignalOnlyOnChange) {
    show({s("P")});
    // Grouping is on from the start, so switching it on again is no change.
    stack->setGroupSectionsByDocument(true);
    EXPECT_TRUE(journal.isEmpty());
    stack->setGroupSectionsByDocument(false);
    EXPECT_FALSE(stack->groupSectionsByDocument());
    EXPECT_EQ(journal.last(), s("groupByDocument"));

    journal.clear();
    stack->editSidebarItem(s("P"), ChangeContext());
    stack->editSidebarItem(s("P"), ChangeContext());
    EXPECT_EQ(stack->sidebarItemBeingEdited(), stack->sidebarItem(s("P")));
    // An unknown identifier resolves to no item, which ends the editing of P. That is the second
    // signal expected below; the repeated call for P adds none.
    stack->editSidebarItem(s("no such item"), ChangeContext());
    EXPECT_FALSE(stack->sidebarItemBeingEdited());
    EXPECT_EQ(journal, (QStringList{s("sidebarItemBeingEdited"), s("sidebarItemBeingEdited")}));
}

TEST_F(WindowDataSourceStackTests, SelectionQueriesFollowTheDisplayOrder) {
    show({s("P"), s("Q")});
    const QStringList shown = stack->sectionIdentifiers();
    ASSERT_EQ(QSet<QString>(shown.begin(), shown.end()), (QSet<QString>{s("P1"), s("P2"), s("Q1")}));
    const struct {
        const char *name;
        QStringList selected;
        // The expected answer to whether the selected notes share one project. It is judged on the
        // displayed notes alone: H1 with Q1 counts as one project because H1 is not in the list,
        // and a selection with nothing displayed gives false.
        bool singleDocument;
    } cases[] = {
        {"nothing", {}, false},
        {"not displayed", {s("H1")}, false},
        {"one project, reversed", {s("P2"), s("P1")}, true},
        {"across projects", {s("Q1"), s("P1")}, false},
        {"one shown, one not", {s("H1"), s("Q1")}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stack->select(c.selected, TextUpdate(), ChangeContext());
        // Built by walking the displayed notes and picking the selected ones, so {P2, P1} is
        // expected in list order and H1 drops out.
        QStringList expected;
        for (const QString &identifier : shown) {
            if (c.selected.contains(identifier))
                expected.append(identifier);
        }
        EXPECT_EQ(stack->selectedSectionIdentifiersInDisplayOrder(), expected);
        EXPECT_EQ(identifiers(stack->selectedSections(DocumentParts::sections)), expected);
        const std::optional<Section> first = stack->selectedSection(DocumentParts::sections);
        EXPECT_EQ(first ? std::optional(first->identifier()) : std::nullopt,
                  expected.isEmpty() ? std::nullopt : std::optional(expected.front()));
        EXPECT_EQ(stack->selectedSectionsAreFromSingleDocument(), c.singleDocument);
        QStringList rows;
        for (const auto &group : stack->selectedGroupViewModels()) {
            // Groups without a selected note must be left out altogether, not returned empty.
            EXPECT_FALSE(group.items().isEmpty());
            for (const auto &item : group.items())
                rows.append(item->sectionIdentifier());
        }
        EXPECT_EQ(rows, expected);
    }
}

// The comparisons are between pointers: a note's row is one shared object whichever group it is
// asked for in, so state held by a row stays with the note.
TEST_F(WindowDataSourceStackTests, TheSameNoteAlwaysHasTheSameRow) {
    show({s("P")});
    // Built here with nothing but its identifiers in common with the stored P1, which is enough to
    // find the same row.
    Section first = note(s("P1"), s("P"));
    const SectionListItemGroupViewModel a = stack->groupViewModel({first}, s("G"), s("Group"), std::nullopt, false, false);
    const SectionListItemGroupViewModel b = stack->groupViewModel({first}, s("H"), s("Other"), std::nullopt, true, false);
    EXPECT_EQ(a.items().front(), b.items().front());
    SectionListItemViewModelPtr listed;
    // Held in a variable so that the list outlives the loop, which walks the items of its first
    // group.
    const QList<SectionListItemGroupViewModel> groups = stack->groupViewModels();
    for (const auto &item : groups.front().items()) {
        if (item->sectionIdentifier() == s("P1"))
            listed = item;
    }
    EXPECT_EQ(a.items().front(), listed);
}

TEST_F(WindowDataSourceStackTests, FocusAndEditingLeaveANoteThatLeavesTheList) {
    show({s("P")});
    stack->focus(s("P2"), ChangeContext());
    stack->editSection(s("P2"), ChangeContext());
    EXPECT_EQ(stack->sectionInFocus(DocumentParts::sections)->title(), s("Second"));
    journal.clear();
    // The filter leaves P1 alone in the list, so P2, which has the focus and is being edited,
    // disappears from it.
    stack->applySearchFilter(titleFilter(s("First")), ChangeContext());
    EXPECT_FALSE(stack->sectionIdentifierInFocus());
    EXPECT_FALSE(stack->sectionIdentifierBeingEdited());
    EXPECT_EQ(journal.count(s("focus")), 1);
    EXPECT_EQ(journal.count(s("edited")), 1);
    // The list changes first, then editing ends, then the focus goes. A listener that hears of the
    // lost edit can already read the new list.
    EXPECT_LT(journal.indexOf(s("groups")), journal.indexOf(s("edited")));
    EXPECT_LT(journal.indexOf(s("edited")), journal.indexOf(s("focus")));

    // Nothing to take away: nothing signalled.
    journal.clear();
    stack->focus(std::nullopt, ChangeContext());
    stack->editSection(std::nullopt, ChangeContext());
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(WindowDataSourceStackTests, ViewStatesComeBackPerSidebarSelection) {
    show({s("P")});
    stack->select(QStringList{s("P2")}, TextUpdate(), ChangeContext());
    stack->scrollSectionList(SectionListScrollLocation(s("P2"), 12), ChangeContext());
    show({s("Q")});
    // Q has not been shown before, so it has no stored state and must not inherit P's selection or
    // scroll place.
    EXPECT_TRUE(stack->selectedSectionIdentifiers().isEmpty());
    EXPECT_FALSE(stack->sectionListScrollLocation());
    stack->select(QStringList{s("Q1")}, TextUpdate(), ChangeContext());
    show({s("P"), s("Q")});
    stack->select(QStringList{s("P1")}, TextUpdate(), ChangeContext());

    // One state for each selection made so far: P, Q, and both together under their joined
    // identifiers, "P_Q". Selecting both neither reads nor overwrites the states of the single
    // items.
    EXPECT_EQ(stack->sectionListViewStates().statesBySidebarItemIdentifier().keys().size(), 3);
    EXPECT_TRUE(stack->sectionListViewStates().statesBySidebarItemIdentifier().contains(s("P_Q")));

    // Back to P: its notes and place, limited to what P lists now.
    ASSERT_TRUE(stack->select(QStringList{s("P")}, false, ChangeContext()));
    EXPECT_EQ(stack->selectedSectionIdentifiers(), QStringList{s("P2")});
    EXPECT_EQ(stack->sectionListScrollLocation(), SectionListScrollLocation(s("P2"), 12));
    // P2 does not match the title "First", so it leaves the list and the selection with it.
    stack->applySearchFilter(titleFilter(s("First")), ChangeContext());
    EXPECT_TRUE(stack->selectedSectionIdentifiers().isEmpty());
}

TEST_F(WindowDataSourceStackTests, CachesArePersistedReadOnceAndDeleted) {
    const QString window = s("window1");
    stack = makeStack(window);
    // The environment variable of the fixture puts this path in the scratch folder, and the cache
    // identifier becomes part of the file name, which keeps windows apart.
    const QString viewStates = *stack->sectionListViewStates().urlForSectionListViewStatesCache();
    EXPECT_TRUE(viewStates.startsWith(caches.path()));
    EXPECT_TRUE(viewStates.endsWith(s("/SectionListViewStatesCache-window1.keyedarchive")));
    show({s("P")});
    stack->select(QStringList{s("P2")}, TextUpdate(), ChangeContext());
    (void)stack->groupViewModels();
    // Together with the call above, which builds the rows, this gives the row cache and the
    // history some content before they are written.
    stack->history().captureSnapshot(ChangeContext());
    journal.clear();
    sources.clear();
    stack->persist();
    EXPECT_EQ(journal, QStringList{s("willPersist")});
    EXPECT_EQ(sources.front(), static_cast<const void *>(stack.get()));
    EXPECT_TRUE(QFile::exists(viewStates));
    EXPECT_TRUE(QFile::exists(*stack->sectionListDataSource()->urlForItemViewModelCache()));
    EXPECT_TRUE(QFile::exists(*stack->history().cacheFilePath()));

    // A second window of the same name reads the view states and deletes
    // the file: back on P, P2 is selected again.
    auto second = makeStack(window);
    // Reading deletes the file, so the state is used once. The first stack is still alive and has
    // to persist again below before there is something to delete.
    EXPECT_FALSE(QFile::exists(viewStates));
    ASSERT_TRUE(second->select(QStringList{s("P")}, false, ChangeContext()));
    EXPECT_EQ(second->selectedSectionIdentifiers(), QStringList{s("P2")});
    EXPECT_TRUE(second->sectionListDataSource()->cachedItemViewModels().contains(s("P1")));

    // Unpersisting deletes every file; going away writes the view states again.
    stack->persist();
    stack->unpersist();
    EXPECT_FALSE(QFile::exists(viewStates));
    EXPECT_FALSE(QFile::exists(*stack->sectionListDataSource()->urlForItemViewModelCache()));
    EXPECT_FALSE(QFile::exists(*stack->history().cacheFilePath()));
    // Destroying a stack that has a cache identifier writes the view states, even directly after
    // unpersist.
    stack.reset();
    EXPECT_TRUE(QFile::exists(viewStates));
    // The second stack has the same cache name and may write the same file as it goes, so it must
    // be gone before the file is removed below.
    second.reset();

    // Without a cache identifier nothing touches a file.
    stack = makeStack(std::nullopt);
    QFile::remove(viewStates);
    stack->persist();
    stack->unpersist();
    stack.reset();
    EXPECT_FALSE(QFile::exists(viewStates));
    // The signal is fired even when there is no file to write, so listeners can't take it to mean
    // that something was stored. Unpersisting adds no signal.
    EXPECT_EQ(journal, QStringList{s("willPersist")});
}

TEST_F(WindowDataSourceStackTests, SavesAreRelayedWithTheirOwnContext) {
    const auto saver = std::make_shared<int>(0);
    // The saver is the source and is allowed to ignore the signal. Both facts must survive the
    // relay, or the saver would react to its own save.
    const SaveContext saved(saver, {}, ContextFlags::sourceCanIgnoreDataSourceSignals);
    ContextFlags heardFlags;
    bool ignorableBySaver = false;
    stack->databaseDidSave.subscribe(&heardFlags, [&](const std::reference_wrapper<const Context> &context) {
        // Read during the signal, because the context arrives by reference and is not kept.
        heardFlags = context.get().flags();
        ignorableBySaver = context.get().signalCanBeIgnored(saver.get());
    });
    postSave([](SaveInfo &) {}, saved);
    EXPECT_EQ(journal, QStringList{s("databaseDidSave")});
    EXPECT_EQ(sources.front(), static_cast<const void *>(saver.get()));
    EXPECT_TRUE(ignorableBySaver);

    // Without save information: relayed with the stack's own context.
    journal.clear();
    sources.clear();
    // The information posted lacks the expected key, so there is no save context to pass on and
    // the stack must stand in as the source, with no flags.
    platform::NotificationCenter::defaultCenter().post(UIDatabase::didSaveNotification, nullptr, {{s("other"), 1}});
    EXPECT_EQ(journal, QStringList{s("databaseDidSave")});
    EXPECT_EQ(sources.front(), static_cast<const void *>(stack.get()));
    EXPECT_EQ(heardFlags, ContextFlags());

    // A stack that went away stops listening.
    journal.clear();
    stack.reset();
    // Posting after the stack is gone proves that its destruction ended the listening; otherwise
    // the notification would reach a dead object.
    postSave([](SaveInfo &) {});
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(WindowDataSourceStackTests, AChangedNoteClearsItsRowAndSignalsIt) {
    show({s("P")});
    (void)stack->groupViewModels();
    // Names P2 as having changed paragraphs, so its row is out of date while P1's row can stay.
    postSave([](SaveInfo &info) { info.section.containingChangedParagraphs.insert(QStringLiteral("P2")); });
    // The row is cleared before the save is relayed, so whoever reacts to the save does not meet
    // the old row.
    EXPECT_EQ(journal, (QStringList{s("viewModels"), s("databaseDidSave")}));
    EXPECT_EQ(clearedRows, QStringList{s("P2")});
}

TEST_F(WindowDataSourceStackTests, LinksAreFollowedByTheirKind) {
    const struct {
        const char *name;
        QString link;
        // What showResource returns. True means the link was of a known kind, not that something
        // was shown: an unknown project or a reminder without a tag gives true and leaves the
        // selection empty.
        bool resource;
        bool search;
        // A hidden note or project is shown in the bin, since its own place in the sidebar would
        // not list it.
        QStringList sidebar;
        QStringList selected;
    } cases[] = {
        {"note", s("ondrix://note/P2"), true, false, {s("P")}, {s("P2")}},
        {"note, scheme in capitals", s("ONDRIX://note/Q1"), true, false, {s("Q")}, {s("Q1")}},
        {"note, host in capitals", s("ondrix://Note/P2"), false, false, {}, {}},
        {"another scheme", s("ondrix-notes://project/Q"), true, false, {s("Q")}, {}},
        {"hidden note: the bin", s("ondrixdev://note/P3"), true, false, {s("trashItemIdentifier")}, {s("P3")}},
        {"reminder: the note of its tag", s("ondrix://reminder/T1"), true, false, {s("P")}, {s("P2")}},
        {"reminder of no tag", s("ondrix://reminder/nothing"), true, false, {}, {}},
        {"overview", s("ondrix://overview/todayItemIdentifier"), true, false, {s("todayItemIdentifier")}, {}},
        {"unknown project", s("ondrix://project/none"), true, false, {}, {}},
        {"hidden project", s("ondrix://project/H"), true, false, {s("trashItemIdentifier")}, {}},
        {"empty search", s("ondrix://search/"), false, true, {s("searchAllItemIdentifier")}, {}},
        {"web address", s("https://example.com/note/P2"), false, false, {}, {}},
        {"no host", s("ondrix:note/P2"), false, false, {}, {}},
        {"a huge path", s("ondrix://note/") + QString(100000, QLatin1Char('x')), true, false, {}, {}},
        {"empty text", QString(), false, false, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stack = makeStack(std::nullopt);
        EXPECT_EQ(stack->showResource(c.link, ChangeContext()), c.resource);
        EXPECT_EQ(stack->showSearch(c.link, ChangeContext()), c.search);
        EXPECT_EQ(stack->selectedSidebarItemIdentifiers(), c.sidebar);
        EXPECT_EQ(stack->selectedSectionIdentifiers(), c.selected);
        // A note opened by a link is both selected and focused; a link without a note leaves the
        // focus empty.
        EXPECT_EQ(stack->sectionIdentifierInFocus(), c.selected.isEmpty() ? std::nullopt : std::optional(c.selected.front()));
        // Holds for the empty search as well: it opens the search-all item but sets no filter.
        EXPECT_FALSE(stack->searchFilter());
    }
}

TEST_F(WindowDataSourceStackTests, ASearchLinkAppliesOnlyTheParsedQuery) {
    EXPECT_TRUE(stack->showSearch(s("ondrix://search/budget%20plan"), ChangeContext()));
    EXPECT_EQ(stack->selectedSidebarItemIdentifiers(), QStringList{s("searchAllItemIdentifier")});
    // The link's text is decoded before parsing, "budget%20plan" becoming "budget plan", and the
    // parsed filter is wrapped in an and-compound as the sole condition.
    const CompoundFilter expected(FilterOperator::and_, {parsedAsFilter(s("budget plan"))});
    ASSERT_TRUE(stack->searchFilter());
    // The dictionaries are compared because the parsed filters are separate objects; equal content
    // is what counts.
    EXPECT_EQ(stack->searchFilter()->propertyDictionary(), expected.propertyDictionary());
    EXPECT_FALSE(stack->showResource(s("ondrix://search/budget"), ChangeContext()));
}

TEST_F(WindowDataSourceStackTests, ShowingANoteClearsOnlyFiltersThatHideIt) {
    show({s("P")});
    stack->applySearchFilter(titleFilter(s("First")), ChangeContext());
    stack->showSection(s("P1"), ChangeContext());
    EXPECT_TRUE(stack->searchFilter());   // shown already: the filter stays
    // P2 is in the selected project but hidden by the search for "First", so the search has to go
    // before the note can be selected.
    stack->showSection(s("P2"), ChangeContext());
    EXPECT_FALSE(stack->searchFilter());
    EXPECT_EQ(stack->selectedSectionIdentifiers(), QStringList{s("P2")});
    EXPECT_EQ(stack->sectionIdentifierInFocus(), s("P2"));

    // By title, never a template's note.
    stack->showAnySection(s("Budget"), ChangeContext());
    EXPECT_EQ(stack->selectedSectionIdentifiers(), QStringList{s("Q1")});
    // An unknown project shows nothing and signals nothing.
    journal.clear();
    EXPECT_FALSE(stack->showDocument(s("none"), ChangeContext()));
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(WindowDataSourceStackTests, AViewSnapshotIsRestoredThroughTheRealStack) {
    show({s("P")});
    stack->select(QStringList{s("P2")}, TextUpdate::set({s("P2"), platform::Range(0, 0)}), ChangeContext());
    // Moves the cursor from 0 to 4 within the same note. The edit's beginning stays at 0 while the
    // current place is 4, so the snapshot has two different places to restore.
    stack->updateTextSelection(s("P2"), platform::Range(4, 0));
    stack->scrollSectionList(SectionListScrollLocation(s("P2"), 8), ChangeContext());
    const ViewStateSnapshot snapshot = stack->currentViewStateSnapshot();

    for (const bool atBeginning : {true, false}) {
        SCOPED_TRACE(atBeginning);
        auto other = makeStack(std::nullopt);
        // The other stack has nothing selected, so everything checked below must come from the
        // snapshot.
        other->restore(snapshot, atBeginning, SaveContext());
        EXPECT_EQ(other->selectedSidebarItemIdentifiers(), QStringList{s("P")});
        EXPECT_EQ(other->selectedSectionIdentifiers(), QStringList{s("P2")});
        EXPECT_EQ(other->sectionListScrollLocation(), SectionListScrollLocation(s("P2"), 8));
        // Restoring to the beginning of the edit gives 0, restoring to its end gives 4; the rest
        // of the view is the same for both.
        EXPECT_EQ(other->sectionTextSelectionState()->textSelectionRange, platform::Range(atBeginning ? 0 : 4, 0));
    }
}

// The beginning of an edit is the first cursor place reported. Moves within the note leave it
// alone, so 1 then 9 keeps 1; a report from another note starts over there. A new edit takes over
// the latest place, 9, and a report without a range clears it.
TEST_F(WindowDataSourceStackTests, TheBeginningOfAnEditFollowsTheCursorIntoAnotherNote) {
    const struct {
        const char *name;
        // The reports name notes "A" and "B", which the library does not hold, so the tracking
        // must work without looking the notes up.
        std::function<void(WindowDataSourceStack &)> act;
        std::optional<SectionTextSelectionState> beginning;
    } cases[] = {
        {"first report", [](auto &w) { w.updateTextSelection(QStringLiteral("A"), platform::Range(1, 0)); },
         SectionTextSelectionState{s("A"), platform::Range(1, 0)}},
        {"moving within the note", [](auto &w) {
             w.updateTextSelection(QStringLiteral("A"), platform::Range(1, 0));
             w.updateTextSelection(QStringLiteral("A"), platform::Range(9, 2));
         }, SectionTextSelectionState{s("A"), platform::Range(1, 0)}},
        {"into another note", [](auto &w) {
             w.updateTextSelection(QStringLiteral("A"), platform::Range(1, 0));
             w.updateTextSelection(QStringLiteral("B"), platform::Range(3, 0));
         }, SectionTextSelectionState{s("B"), platform::Range(3, 0)}},
        {"a new edit", [](auto &w) {
             w.updateTextSelection(QStringLiteral("A"), platform::Range(1, 0));
             w.updateTextSelection(QStringLiteral("A"), platform::Range(9, 0));
             w.beginNewEdit();
         }, SectionTextSelectionState{s("A"), platform::Range(9, 0)}},
        {"a report without range", [](auto &w) {
             w.updateTextSelection(QStringLiteral("A"), platform::Range(1, 0));
             w.updateTextSelection(QStringLiteral("A"), std::nullopt);
         }, std::nullopt},
        {"cleared", [](auto &w) {
             w.updateTextSelection(QStringLiteral("A"), platform::Range(1, 0));
             w.clearTextSelection();
         }, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without a beginning, since one left from the case before would decide
        // the result.
        stack = makeStack(std::nullopt);
        c.act(*stack);
        EXPECT_EQ(stack->sectionTextSelectionStateBeginningEdit(), c.beginning);
        EXPECT_TRUE(journal.isEmpty());   // reports are stored without a signal
    }
}
