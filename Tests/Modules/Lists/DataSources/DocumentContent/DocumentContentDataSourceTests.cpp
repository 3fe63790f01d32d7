/*
 * Checks which notes the document content data source delivers for the selected sidebar items and
 * when it drops what it has cached. The selection decides the fetched notes, the search and
 * content filters narrow them, and the result is grouped by project. A setter or a save
 * notification that makes a cache stale empties it and calls the update handler with a context;
 * the fixture records the source of each context, so a test can tell whether and by whom a change
 * was reported. Notes are fetched again when next asked for.
 */
#include "DataSources/DocumentContent/DocumentContentDataSource.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include "DataSources/Sidebar/SidebarItem.h"
#include "Filter/CompoundFilter.h"
#include "Filter/FullTextFilter.h"
#include "Filter/SectionFilter.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"
#include "Platform/Notifications/NotificationCenter.h"

using namespace ondrix;
using Options = DocumentContentDataSource::CacheOptions;

namespace {

// The data source returns unordered sets, so the identifiers are sorted to compare them with the
// fixed lists in the test tables.
QStringList sortedIdentifiers(const QSet<Section> &sections) {
    QStringList result;
    for (const Section &section : sections)
        result.append(section.identifier());
    result.sort();
    return result;
}

// Wraps a single title condition in an "and" compound, the type that the search and content filter
// setters take.
CompoundFilter titleFilter(const QString &text) {
    return CompoundFilter(FilterOperator::and_,
                          {std::make_shared<SectionFilter>(SectionFilter::title(text, FilterCondition::contains))});
}

/// A real library in a scratch folder: project "P" ("Plans") with a note on
/// the list, a regular note and a hidden note; hidden project "H" with one
/// note; project "Q" ("Quarter") with one note. The data source reads it and
/// records the contexts its update handler hears.
class DocumentContentDataSourceTests : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    void SetUp() override {
        UIDatabaseQueryFixture::SetUp();
        // Notes are made on the list; all but the first are moved off it.
        const auto regular = [](const QString &identifier, const QString &store, const QString &title) {
            Section section = note(identifier, store, title);
            section.setType(SectionType::regular);
            return section;
        };
        Section onList = note(s("P1"), s("P"), s("First"));
        onList.setType(SectionType::onTheOndrix);
        Section hiddenNote = regular(s("P3"), s("P"), s("Third"));
        hiddenNote.setIsHidden(true);
        write(project(s("P"), s("Plans"), {onList, regular(s("P2"), s("P"), s("Second")), hiddenNote}));
        // The note "H1" is not hidden itself, only its project is. That is why it turns up both
        // under "search all" and in the trash.
        Document hidden = project(s("H"), s("Old"), {regular(s("H1"), s("H"), s("Gone"))});
        hidden.setIsHidden(true);
        write(hidden);
        write(project(s("Q"), s("Quarter"), {regular(s("Q1"), s("Q"), s("Budget"))}));
        commit();

        // The sidebar items are built from fresh documents that carry just the identifier and
        // title, not from the documents written above.
        Document plans = Document::withIdentifier(s("P"));
        plans.setTitle(s("Plans"));
        projectItem = SidebarItem::forDocument(plans);
        Document quarter = Document::withIdentifier(s("Q"));
        quarter.setTitle(s("Quarter"));
        quarterItem = SidebarItem::forDocument(quarter);
        onTheList = SidebarItem::overviewFor(SectionType::onTheOndrix, s("onTheOndrixItemIdentifier"));
        searchAll = SidebarItem::searchAll(s("All"), s("searchAllItemIdentifier"));
        trash = SidebarItem::trash(s("trashItemIdentifier"));

        // Built after the commit, so the whole library is in place before the first fetch. The
        // handler is set last, and "heard" starts out empty in each test.
        dataSource = std::make_shared<DocumentContentDataSource>(manager);
        dataSource->setUpdateHandler([this](const Context &context) { heard.append(context.source()); });
    }
    // The data source was built on the base fixture's manager, so this reference to it is given up
    // before the base fixture is torn down.
    void TearDown() override {
        dataSource.reset();
        UIDatabaseQueryFixture::TearDown();
    }

    // Announces a save without writing anything: the callback fills in what the save is said to
    // have changed, and the data source has only that to go by. Tests can thus describe a change
    // and alter the library independently.
    void postSave(const std::function<void(SaveInfo &)> &change, const SaveContext &context = SaveContext()) {
        // Filled through a pointer to a non-const SaveInfo, then posted as a pointer to a const
        // one. A QVariant keeps the exact type it was given, so the conversion decides what a
        // receiver can read back.
        auto info = std::make_shared<SaveInfo>(context);
        change(*info);
        platform::NotificationCenter::defaultCenter().post(
            UIDatabase::didSaveNotification, nullptr,
            {{saveInfoKey(), QVariant::fromValue(std::shared_ptr<const SaveInfo>(info))}});
    }

    std::shared_ptr<SidebarItem> projectItem, quarterItem, onTheList, searchAll, trash;
    std::shared_ptr<DocumentContentDataSource> dataSource;
    // One entry for each call of the update handler, so the size counts the reported changes and
    // the entry names their source.
    QList<std::shared_ptr<const void>> heard;
};

} // namespace

TEST_F(DocumentContentDataSourceTests, EachKindOfSidebarItemFetchesItsOwnNotes) {
    const auto custom = SidebarItem::withTitle(s("Seconds"), s("X"), std::nullopt,
                                               std::make_shared<CompoundFilter>(titleFilter(s("Second"))));
    const auto plainCategory = SidebarItem::withTitle(s("Nothing"), s("Y"), std::nullopt, nullptr);
    // "sections" is what the selection fetches and "filtered" what remains to be shown. They
    // differ for "search all" on its own, which fetches four notes but shows none until there is a
    // filter.
    const struct {
        const char *name;
        DocumentContentDataSource::SidebarItems selection;
        QStringList sections;
        QStringList filtered;
    } cases[] = {
        {"nothing selected", {}, {}, {}},
        {"project: its visible notes", {projectItem}, {s("P1"), s("P2")}, {s("P1"), s("P2")}},
        {"overview: visible notes of its type", {onTheList}, {s("P1")}, {s("P1")}},
        {"search all: every visible note, shown only when searched", {searchAll},
         {s("H1"), s("P1"), s("P2"), s("Q1")}, {}},
        {"trash: hidden notes and the notes of hidden projects", {trash}, {s("H1"), s("P3")}, {s("H1"), s("P3")}},
        {"other item: its filter over the visible notes", {custom}, {s("P2")}, {s("P2")}},
        {"other item without filter: none", {plainCategory}, {}, {}},
        {"several items: the union", {projectItem, trash, quarterItem},
         {s("H1"), s("P1"), s("P2"), s("P3"), s("Q1")}, {s("H1"), s("P1"), s("P2"), s("P3"), s("Q1")}},
        {"search all beside another item is shown", {searchAll, trash},
         {s("H1"), s("P1"), s("P2"), s("P3"), s("Q1")}, {s("H1"), s("P1"), s("P2"), s("P3"), s("Q1")}},
    };
    // One data source goes through all cases, so each also shows that the notes of the previous
    // selection are gone. In the last case "H1" comes from both items and still appears once, as
    // the results are sets.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dataSource->setSelectedSidebarItems(c.selection);
        EXPECT_EQ(sortedIdentifiers(dataSource->sections()), c.sections);
        EXPECT_EQ(sortedIdentifiers(dataSource->filteredSections()), c.filtered);
    }
}

TEST_F(DocumentContentDataSourceTests, FiltersNarrowTheNotesInTurn) {
    const CompoundFilter first = titleFilter(s("First"));
    // In "both", the content filter "d" rules out "First", which leaves "P2". In the overview case
    // "P1" is titled "First" and matches only because its project is called "Plans"; the same
    // words under the project item find nothing.
    const struct {
        const char *name;
        DocumentContentDataSource::SidebarItems selection;
        std::optional<CompoundFilter> search;
        std::optional<CompoundFilter> content;
        QStringList filtered;
    } cases[] = {
        {"search", {projectItem}, titleFilter(s("Second")), std::nullopt, {s("P2")}},
        {"content", {projectItem}, std::nullopt, first, {s("P1")}},
        {"both", {projectItem}, titleFilter(s("S")), titleFilter(s("d")), {s("P2")}},
        {"search all with a content filter", {searchAll}, std::nullopt, titleFilter(s("Budget")), {s("Q1")}},
        // Without a search service the full-text part finds nothing; in an
        // overview the same words also look for project titles.
        {"full text in an overview finds project titles", {onTheList},
         CompoundFilter(FilterOperator::and_,
                        {std::make_shared<FullTextFilter>(FullTextFilter::text(s("plans"), FilterCondition::contains))}),
         std::nullopt, {s("P1")}},
        {"full text elsewhere does not", {projectItem},
         CompoundFilter(FilterOperator::and_,
                        {std::make_shared<FullTextFilter>(FullTextFilter::text(s("plans"), FilterCondition::contains))}),
         std::nullopt, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dataSource->setSelectedSidebarItems(c.selection);
        // Both filters are set in every case, since std::nullopt is what clears the one left over
        // from the case before.
        dataSource->setSearchFilter(c.search);
        dataSource->setContentFilter(c.content);
        EXPECT_EQ(sortedIdentifiers(dataSource->filteredSections()), c.filtered);
    }

    dataSource->setSearchFilter(titleFilter(s("a")));
    dataSource->setContentFilter(first);
    // The two filters are joined with "and", the search filter first, and the name is built from
    // both descriptions with " + " between them. With neither set there is no joined filter at
    // all, as the end of the test checks.
    const std::optional<CompoundFilter> joined = dataSource->documentContentFilter();
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->filterOperator(), FilterOperator::and_);
    EXPECT_EQ(joined->filters().size(), 2);
    EXPECT_EQ(joined->name(), titleFilter(s("a")).minimumDescription() + s(" + ") + first.minimumDescription());
    dataSource->setSearchFilter(std::nullopt);
    dataSource->setContentFilter(std::nullopt);
    EXPECT_FALSE(dataSource->documentContentFilter());
}

TEST_F(DocumentContentDataSourceTests, NotesAreGroupedByTheirProject) {
    dataSource->setSelectedSidebarItems({projectItem, quarterItem, trash});
    // This is a reference into the data source, so it is read only before the selection changes
    // below.
    const QHash<QString, QList<Section>> &groups = dataSource->groupedSections();
    EXPECT_EQ(keys(groups), (QSet<QString>{s("P"), s("Q"), s("H")}));
    // "P1" and "P2" come from the project item and the hidden "P3" from the trash. The trash is
    // also why the selection does not count as documents only.
    EXPECT_EQ(groups.value(s("P")).size(), 3);
    EXPECT_EQ(groups.value(s("H")).size(), 1);
    EXPECT_FALSE(dataSource->isDisplayingDocumentsOnly());
    dataSource->setSelectedSidebarItems({projectItem, quarterItem});
    EXPECT_TRUE(dataSource->isDisplayingDocumentsOnly());

    // The groups follow the category items the list is built from.
    const auto groupIdentifiers = [&] {
        QStringList result;
        // The order inside a project is the note groups' own business.
        for (const SectionIdentifierGroup &group : dataSource->sectionIdentifierGroups()) {
            // Each group becomes text such as "P:P1,P2". Sorting the notes leaves the order of the
            // groups as the only order being checked.
            QStringList notes = group.identifiers();
            notes.sort();
            result.append(group.identifier() + s(":") + notes.join(s(",")));
        }
        return result;
    };
    dataSource->setCategorySidebarItems({projectItem, quarterItem});
    EXPECT_EQ(groupIdentifiers(), (QStringList{s("P:P1,P2"), s("Q:Q1")}));
    // Project "P" is still selected, but without a category item for it its group disappears from
    // the list.
    dataSource->setCategorySidebarItems({quarterItem});
    EXPECT_EQ(groupIdentifiers(), QStringList{s("Q:Q1")});
    dataSource->setSelectedSidebarItems({});
    // An empty selection does not count as documents only, even though a category item for a
    // project is still set.
    EXPECT_FALSE(dataSource->isDisplayingDocumentsOnly());
}

TEST_F(DocumentContentDataSourceTests, ChangesThatCompareEqualDropNothing) {
    const auto otherProjectItem = SidebarItem::forDocument(Document::withIdentifier(s("P")));
    // The steps build on each other and must keep their order: "the same objects" needs the
    // selection before it, and "an equal filter" needs the filter "x". Sidebar items are compared
    // by object, so an equal item in another object is a change, while filters are compared by
    // value. Keeping the grouping flag at true is silent because it starts out as true.
    const struct {
        const char *name;
        std::function<void()> change;
        bool heard;
    } steps[] = {
        {"new selection", [&] { dataSource->setSelectedSidebarItems({projectItem}); }, true},
        {"the same objects", [&] { dataSource->setSelectedSidebarItems({projectItem}); }, false},
        {"an equal item that is another object", [&] { dataSource->setSelectedSidebarItems({otherProjectItem}); }, true},
        {"both lists unchanged", [&] { dataSource->setSidebarItems({otherProjectItem}, {}, ChangeContext()); }, false},
        {"category items", [&] { dataSource->setCategorySidebarItems({trash}); }, true},
        {"no filter over no filter still counts", [&] { dataSource->setSearchFilter(std::nullopt); }, true},
        {"a filter", [&] { dataSource->setSearchFilter(titleFilter(s("x"))); }, true},
        {"an equal filter", [&] { dataSource->setSearchFilter(titleFilter(s("x"))); }, false},
        {"another filter", [&] { dataSource->setSearchFilter(titleFilter(s("y"))); }, true},
        {"a content filter", [&] { dataSource->setContentFilter(titleFilter(s("y"))); }, true},
        {"an equal content filter", [&] { dataSource->setContentFilter(titleFilter(s("y"))); }, false},
        {"the grouping flag kept", [&] { dataSource->setGroupSectionsByDocument(true); }, false},
        {"the grouping flag changed", [&] { dataSource->setGroupSectionsByDocument(false); }, true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // Emptied before each step, so the size afterwards is the number of reports from that step
        // alone.
        heard.clear();
        step.change();
        EXPECT_EQ(heard.size(), step.heard ? 1 : 0);
        // Setters without a context name the data source itself as the source.
        if (step.heard && heard.size() == 1) {
            EXPECT_EQ(heard.front().get(), dataSource.get());
        }
    }
}

// A handler may call a setter without starting a second round of updates. The price is that caches
// filled earlier in the same round stay as they are until something else drops them.
TEST_F(DocumentContentDataSourceTests, AChangeMadeWhileTheHandlerRunsKeepsItsValueButDropsNothing) {
    dataSource->setSelectedSidebarItems({projectItem});
    int calls = 0;
    // Replaces the recording handler after the first selection, so "calls" counts from the next
    // change on.
    dataSource->setUpdateHandler([&](const Context &) {
        ++calls;
        (void)dataSource->filteredSections();   // refilled for the new selection
        dataSource->setContentFilter(titleFilter(s("First")));
    });
    dataSource->setSelectedSidebarItems({projectItem, quarterItem});
    // The filter set inside the handler is a real change, yet it does not call the handler again;
    // otherwise this would be 2 or more.
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(dataSource->contentFilter());
    // The cache the handler filled was not emptied by its own change.
    EXPECT_EQ(sortedIdentifiers(dataSource->filteredSections()), (QStringList{s("P1"), s("P2"), s("Q1")}));
    // Dropping the filtered notes by hand makes the stored filter take effect: of "P1", "P2" and
    // "Q1" only "P1" is titled "First".
    dataSource->invalidateCaches(Options::filteredSections, ChangeContext());
    EXPECT_EQ(sortedIdentifiers(dataSource->filteredSections()), QStringList{s("P1")});
}

TEST_F(DocumentContentDataSourceTests, SavesDropOnlyTheCachesTheyMakeStale) {
    // The library changes behind the data source's back; whether a posted
    // save drops the notes shows in whether the new note appears.
    const auto exempt = std::make_shared<int>(0);
    // "heard" and "notesRefetched" part ways for a renamed project, which is reported but does not
    // make the notes stale. An inserted note drops them whatever its project, while a deleted one
    // matters only if it is among the notes held, as "P1" is and "Q1" is not. A note listed only
    // for its changed paragraphs is ignored.
    const struct {
        const char *name;
        std::function<void(SaveInfo &)> change;
        bool exemptThis;
        bool heard;
        bool notesRefetched;
    } cases[] = {
        {"note inserted", [](SaveInfo &i) { i.section.inserted.insert(QStringLiteral("N")); }, false, true, true},
        {"note updated", [](SaveInfo &i) { i.section.updated.insert(QStringLiteral("P2")); }, false, true, true},
        {"held note deleted", [](SaveInfo &i) { i.section.deleted.insert(QStringLiteral("P1")); }, false, true, true},
        {"other note deleted", [](SaveInfo &i) { i.section.deleted.insert(QStringLiteral("Q1")); }, false, false, false},
        {"project hidden", [](SaveInfo &i) { i.document.changedHiddenStatus.insert(QStringLiteral("Q")); }, false, true,
         true},
        {"project renamed: groups only",
         [](SaveInfo &i) { i.document.updated.insert(QStringLiteral("Q")); }, false, true, false},
        {"paragraphs only",
         [](SaveInfo &i) {
             i.paragraph.updated.insert(QStringLiteral("A"));
             i.section.containingChangedParagraphs.insert(QStringLiteral("P2"));
         },
         false, false, false},
        {"a tag", [](SaveInfo &i) { i.tag.inserted.insert(QStringLiteral("T")); }, false, false, false},
        {"exempt", [](SaveInfo &i) { i.section.inserted.insert(QStringLiteral("N")); }, true, false, false},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dataSource->setSelectedSidebarItems({projectItem});
        // Selecting the same item object again drops nothing from the second case on, so the
        // caches are emptied explicitly. The next line fills them again, because a save can only
        // be seen to drop caches that are full.
        dataSource->invalidateCaches(Options::all, ChangeContext());
        (void)dataSource->groupedSections();
        // Each case needs an identifier of its own, "P-new0", "P-new1" and so on. A note added by
        // an earlier case is already among the fetched ones and would prove nothing.
        const QString added = s("P-new%1").arg(number++);
        ondrix::update(*database, note(added, s("P")));
        commit();
        // Forgets the reports caused by the preparation above, so that only the posted save is
        // counted.
        heard.clear();

        const auto self = std::shared_ptr<const void>(dataSource);
        // Despite its name, "exempt" is the source of the save in every case. What exempts the
        // data source is its own pointer in the context's list, and that silences even an inserted
        // note.
        postSave(c.change, SaveContext(exempt, c.exemptThis ? QList<std::shared_ptr<const void>>{self}
                                                            : QList<std::shared_ptr<const void>>{},
                                       ContextFlags()));
        EXPECT_EQ(heard.size(), c.heard ? 1 : 0);
        if (c.heard && !heard.isEmpty()) {
            EXPECT_EQ(heard.front().get(), exempt.get());   // the save's own context
        }
        // The new note is in the library in every case, so it shows up here only if the save made
        // the data source fetch again.
        EXPECT_EQ(sortedIdentifiers(dataSource->sections()).contains(added), c.notesRefetched);
    }
}

TEST_F(DocumentContentDataSourceTests, ASaveWithoutItsInformationIsIgnored) {
    dataSource->setSelectedSidebarItems({projectItem});
    (void)dataSource->filteredSections();
    heard.clear();
    platform::NotificationCenter::defaultCenter().post(UIDatabase::didSaveNotification, nullptr, {});
    // Here the key is present but its value is a string instead of save information. Neither post
    // may reach the handler or disturb the notes cached above.
    platform::NotificationCenter::defaultCenter().post(UIDatabase::didSaveNotification, nullptr,
                                                       {{saveInfoKey(), QStringLiteral("not save information")}});
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(sortedIdentifiers(dataSource->filteredSections()), (QStringList{s("P1"), s("P2")}));
}
