/*
 * Runs automations through an Automator against a seeded library and checks the results it
 * returns, what ends up stored, and what it does to the window. SetUp commits the library, then
 * connects a recording stack and an in-memory calendar to the automator. Tests call automate() and
 * compare the returned kinds and identifiers, the stack's steps and values read back from the
 * database; expected failures go through failure(), which turns the thrown error into its text.
 * Steps and sources pile up across calls, so a test that looks at a later call on its own clears
 * them first.
 */
#include "DataSources/Automations/Automator.h"
#include <algorithm>
#include <functional>
#include "Core/ChangeContext.h"
#include "DataSources/Automations/AutomationNavigation.h"
#include "DataSources/Automations/AutomatorError.h"
#include "DataSources/Automations/DataSourceStackError.h"
#include "FakeDataSourceStack.h"
#include "Filter/SectionFilter.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCategories.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"
#include "OrvexFoundation/Dates/DatesTestSupport.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "TextTransformation/Tokens/FilterTextParsing.h"

using namespace ondrix;
using automationtests::FakeDataSourceStack;
using automationtests::FakeEventCalendar;
using datestest::utc;
using Target = Automation::Target;
using Update = Automation::SectionUpdate;
using Kind = Automation::Result::Kind;

namespace {

/// A seeded library: project "P" ("Plans", in category "Work") with dated
/// notes "P1" ("Monday", 1 June) and "P2" ("Friday", 5 June), each with two
/// paragraphs; hidden project "H" ("Old") with note "H1"; a note "D1"
/// marked deleted in "P"; the templates store with "T1" ("Weekly"); the
/// overview "O" ("Due").
class AutomatorTests : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    // Order matters here: the notes, projects, category link and overview are written and
    // committed before the stack and the automator are built on the same library manager.
    void SetUp() override {
        UIDatabaseQueryFixture::SetUp();
        // The third argument is the note's priority within its project: Monday has 0 and Friday 1,
        // which agrees with the order of their dates.
        Section monday = noteWithParagraphs(s("P1"), s("P"), 0, 2);
        monday.setTitle(s("Monday"));
        monday.setDayRange(orvex::DayRange::withDay(orvex::Day(2026, 6, 1)));
        Section friday = noteWithParagraphs(s("P2"), s("P"), 1, 2);
        friday.setTitle(s("Friday"));
        friday.setDayRange(orvex::DayRange::withDay(orvex::Day(2026, 6, 5)));
        Section deleted = note(s("D1"), s("P"), s("Gone"));
        deleted.setMarkedDeleted(true);
        const Document plans = project(s("P"), s("Plans"), {monday, friday});
        write(plans);
        Document old = project(s("H"), s("Old"), {note(s("H1"), s("H"), s("Archived"))});
        old.setIsHidden(true);
        write(old);
        Section weekly = noteWithParagraphs(s("T1"), s("Templates"), 0, 1);
        weekly.setTitle(s("Weekly"));
        write(project(s("Templates"), s("Templates"), {weekly}));
        const Category work(s("C"), s("Work"));
        ondrix::update(*database, work);
        // Files "Plans" under "Work", so that the category has a project and can later be found
        // through its name.
        ondrix::update(*database, CategoryRelationship(work, plans, 0));
        ondrix::update(*database, SmartOverview(s("O"), s("Due")));
        commit();
        // Kept in memory only. D1 is not in the list of notes written with "P", so tests that list
        // the project see just P1 and P2.
        deletedNote = deleted;

        ASSERT_TRUE(database->store(s("P"), true));
        stack = std::make_shared<FakeDataSourceStack>(manager);
        automator = std::make_shared<Automator>(stack);
        calendar = std::make_shared<FakeEventCalendar>();
        automator->setEventCalendar(calendar);
    }
    void TearDown() override {
        // The sources the stack recorded include the stack itself.
        stack->sources.clear();
        // The stack shares ownership of the library manager, and the automator was built on the
        // stack. Both are let go before the base fixture takes down what lies beneath them.
        automator.reset();
        stack.reset();
        UIDatabaseQueryFixture::TearDown();
    }

    // Flattens results to "kind=text" strings, so that one comparison checks kind, text and order
    // together. For notes, projects, categories and overviews the text is the identifier; for a
    // note title it is the title itself. A kind without a label here becomes "other", which makes
    // an unexpected result show up in the comparison.
    static QStringList described(const QList<Automation::Result> &results) {
        QStringList result;
        for (const Automation::Result &item : results) {
            switch (item.kind()) {
            case Kind::note: result.append(s("note=") + item.text()); break;
            case Kind::noteTitle: result.append(s("note-title=") + item.text()); break;
            case Kind::project: result.append(s("project=") + item.text()); break;
            case Kind::category: result.append(s("category=") + item.text()); break;
            case Kind::overview: result.append(s("overview=") + item.text()); break;
            default: result.append(s("other"));
            }
        }
        return result;
    }
    /// The description of what the automation throws; "" when it succeeds.
    QString failure(const Automation &automation) {
        // Only orvex::Error is turned into text. An exception of another type leaves this method
        // and fails the test, instead of passing for an expected failure.
        try {
            automator->automate(automation);
        } catch (const orvex::Error &error) {
            return error.description();
        }
        return {};
    }
    // Keeps the order in which the query returns the notes, which is what the tests use to check
    // where a note was placed.
    QStringList notesOf(const QString &projectIdentifier) {
        return identifiers(sectionsOfDocument(*database, projectIdentifier, DocumentParts::sections));
    }

    // Fixes the present at 10 June 2026, 10:00 UTC, with the Berlin time zone and US English, so
    // that dates and texts don't depend on the machine. In June Berlin is two hours ahead of UTC,
    // so the clock there shows 12:00.
    datestest::PinnedWorld world{utc(2026, 6, 10, 10), "Europe/Berlin", "en_US"};
    std::shared_ptr<FakeDataSourceStack> stack;
    std::shared_ptr<Automator> automator;
    std::shared_ptr<FakeEventCalendar> calendar;
    Section deletedNote;
};

} // namespace

// These three automations name no target, so there is nothing to report and the result list stays
// empty. Their selections carry the automator as source, while opening a named overview, project
// or note carries the stack.
TEST_F(AutomatorTests, OverviewsOfTheSidebarAreSelectedWithTheAutomatorAsSourceAndReportNothing) {
    const struct {
        Automation automation;
        const char *step;
    } cases[] = {
        {Automation::OpenOnTheOndrixOverview{}, "sidebar:onTheOndrixItemIdentifier"},
        {Automation::OpenTodayOverview{}, "sidebar:todayItemIdentifier"},
        {Automation::OpenSearch{std::nullopt}, "sidebar:searchAllItemIdentifier"},
    };
    for (const auto &c : cases) {
        // The cases share one stack. Without clearing both lists, the second case would still find
        // the step and source of the first.
        stack->steps.clear();
        stack->sources.clear();
        EXPECT_TRUE(automator->automate(c.automation).isEmpty());
        EXPECT_EQ(stack->steps, QStringList{s(c.step)});
        // Compares shared pointers, so the source must be this very automator object and not
        // merely an equal one.
        EXPECT_EQ(stack->sources, QList<std::shared_ptr<const void>>{automator});
    }
}

// The query is parsed and wrapped in an "and" filter, even though it is the only part. The second
// search for "budget" builds an equal filter, so the sidebar is selected again but no "search"
// step follows.
TEST_F(AutomatorTests, ASearchAppliesItsParsedFilterOnceAndAnEqualFilterChangesNothing) {
    automator->automate(Automation::OpenSearch{s("budget")});
    EXPECT_EQ(stack->steps, (QStringList{s("sidebar:searchAllItemIdentifier"), s("search")}));
    ASSERT_TRUE(stack->search);
    // Filters are compared through their property dictionaries, the same measure the fake stack
    // uses to decide whether a new search filter changes anything.
    EXPECT_EQ(stack->search->propertyDictionary(),
              CompoundFilter(FilterOperator::and_, {parsedAsFilter(s("budget"))}).propertyDictionary());
    stack->steps.clear();
    automator->automate(Automation::OpenSearch{s("budget")});
    EXPECT_EQ(stack->steps, QStringList{s("sidebar:searchAllItemIdentifier")});
    // Opening the search without a query differs from searching for nothing: the "budget" filter
    // set earlier must still be there.
    automator->automate(Automation::OpenSearch{std::nullopt});
    EXPECT_TRUE(stack->search) << "no query keeps the search filter";
}

// Covers the kinds of target that find an overview or a project, the sidebar item each one
// selects, and the single text used for every target that can't be resolved.
TEST_F(AutomatorTests, OpeningResolvesItsTargetOrFailsWithTheFixedText) {
    EXPECT_EQ(described(automator->automate(Automation::OpenOverview{Target::title(s("Due"))})), QStringList{s("overview=O")});
    EXPECT_EQ(described(automator->automate(Automation::OpenDocument{Target::project(s("Plans"))})), QStringList{s("project=P")});
    EXPECT_EQ(stack->steps, (QStringList{s("sidebar:O"), s("sidebar:P")}));
    // Two openings, two steps, and both have the stack as their source.
    EXPECT_EQ(stack->sources, (QList<std::shared_ptr<const void>>{stack, stack}));
    stack->steps.clear();
    // The result still names project H, although the sidebar goes to the trash and not to H
    // itself.
    EXPECT_EQ(described(automator->automate(Automation::OpenDocument{Target::identifier(s("H"))})), QStringList{s("project=H")});
    EXPECT_EQ(stack->steps, QStringList{s("sidebar:trashItemIdentifier")}) << "a hidden project is in the trash";

    // The first three use the right name, "Due", but a kind of target that doesn't stand for an
    // overview. "plans" differs from the stored "Plans" only in case, so titles must match
    // exactly. The last names a note that doesn't exist.
    const Automation failing[] = {
        Automation::OpenOverview{Target::category(s("Due"))},
        Automation::OpenOverview{Target::note(s("Due"), s("Due"))},
        Automation::OpenOverview{Target::templateNamed(s("Due"), std::nullopt)},
        Automation::OpenDocument{Target::title(s("plans"))},
        Automation::OpenSection{Target::title(s("Nothing"))},
    };
    for (const Automation &automation : failing)
        EXPECT_EQ(failure(automation), s("Target was not found"));
}

// Opening a note first selects its project in the sidebar, then the note in the list, and last
// gives it the focus. A "filters" step comes in between only when the stack's filtered sections
// don't contain the note.
TEST_F(AutomatorTests, OpeningANoteShowsItsProjectClearsHidingFiltersSelectsAndFocusesIt) {
    // Set directly on the stack, so no step is recorded for it and the list of steps starts empty.
    stack->search = CompoundFilter(FilterOperator::and_, {parsedAsFilter(s("x"))});
    // A visible note keeps the filters.
    stack->visibleSections = {*section(*database, s("P2"), DocumentParts::sections)};
    EXPECT_EQ(described(automator->automate(Automation::OpenSection{Target::title(s("Friday"))})),
              (QStringList{s("note=P2"), s("note-title=Friday")}));
    // No "filters" step, because P2 is among the visible notes. " cleared" means that the text
    // selection was reset along with the selection of the note.
    EXPECT_EQ(stack->steps, (QStringList{s("sidebar:P"), s("notes:P2 cleared"), s("focus:P2")}));
    EXPECT_TRUE(stack->search);

    // A note the filters hide clears both first; one in a hidden project
    // shows the trash.
    stack->steps.clear();
    // H1 was never put into visibleSections, which still holds just P2, so the stack reports it as
    // filtered out.
    automator->automate(Automation::OpenSection{Target::identifier(s("H1"))});
    EXPECT_EQ(stack->steps,
              (QStringList{s("sidebar:trashItemIdentifier"), s("filters"), s("notes:H1 cleared"), s("focus:H1")}));
    EXPECT_FALSE(stack->search);
    // The sources were not cleared between the two openings, so this loop covers the steps of
    // both.
    for (const auto &source : stack->sources)
        EXPECT_EQ(source, std::shared_ptr<const void>(stack));
}

// Calls showNote() directly, since D1 was never written and an automation could not look it up.
// The project "P" is not hidden, so it is the note's own deleted mark that leads to the trash. The
// note counts as visible, hence no "filters" step.
TEST_F(AutomatorTests, ANoteMarkedDeletedIsShownInTheTrash) {
    stack->visibleSections = {deletedNote};
    showNote(*stack, deletedNote, ChangeContext());
    EXPECT_EQ(stack->steps, (QStringList{s("sidebar:trashItemIdentifier"), s("notes:D1 cleared"), s("focus:D1")}));
}

// A title or a category target gives the new category its name. An identifier is not a name, so it
// is passed over and the category is called "Untitled Category", as it is without a target.
TEST_F(AutomatorTests, CategoriesAreNamedByTheirTargetOrUntitled) {
    const struct {
        std::optional<Target> target;
        const char *name;
    } cases[] = {
        {std::nullopt, "Untitled Category"},
        {Target::title(s("Home")), "Home"},
        {Target::category(s("Errands")), "Errands"},
        {Target::identifier(s("ignored")), "Untitled Category"},
    };
    for (const auto &c : cases) {
        const auto results = automator->automate(Automation::CreateCategory{c.target});
        ASSERT_EQ(results.size(), 1);
        ASSERT_EQ(results.first().kind(), Kind::category);
        // The result's text is the identifier of the new category, so reading it back proves that
        // the category was stored and not just reported.
        const auto stored = category(*database, results.first().text());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name(), s(c.name));
        EXPECT_TRUE(stored->color()) << "each gets the next free colour";
    }
    // Covers all four cases at once, as the steps are not cleared between them.
    EXPECT_TRUE(stack->steps.isEmpty()) << "nothing is selected";
}

// Title updates are applied in the order they were added, and an empty one doesn't count. A, ""
// and B give "B"; a lone "" leaves the title a new Document has.
TEST_F(AutomatorTests, AProjectTakesTheLastNonEmptyTitleAndTheCategoryItsTargetNames) {
    Automation::DocumentUpdate titles;
    titles.add(Automation::DocumentUpdate::Title{s("A")});
    titles.add(Automation::DocumentUpdate::Title{s("")});
    titles.add(Automation::DocumentUpdate::Title{s("B")});
    // The last argument asks for the new project to be selected, which gives the one sidebar step
    // checked below.
    const auto created = automator->automate(Automation::CreateDocument{Target::title(s("Work")), titles, true});
    ASSERT_EQ(created.size(), 1);
    const auto project = document(*database, created.first().text(), DocumentParts::document);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->title(), s("B"));
    // A title target names the category to file the project under.
    const auto filed = categoryOf(*database, *project);
    ASSERT_TRUE(filed);
    EXPECT_EQ(filed->identifier(), s("C"));
    EXPECT_EQ(stack->steps, QStringList{s("sidebar:") + project->identifier()});

    Automation::DocumentUpdate empty;
    empty.add(Automation::DocumentUpdate::Title{s("")});
    // A category that doesn't exist is no failure: the project is still created, just without a
    // category.
    const auto plain = automator->automate(Automation::CreateDocument{Target::category(s("No such")), empty, false});
    const auto uncategorised = document(*database, plain.first().text(), DocumentParts::document);
    ASSERT_TRUE(uncategorised);
    EXPECT_EQ(uncategorised->title(), Document().title());
    EXPECT_FALSE(categoryOf(*database, *uncategorised));
    // The one step is left from the first project, so the second creation added none.
    EXPECT_EQ(stack->steps.size(), 1) << "select false changes nothing in the window";
}

// Covers both ways to make a note: with content given in the request, or from a template whose
// changes are applied before those of the request.
TEST_F(AutomatorTests, ANoteIsCreatedInItsProjectOrFromATemplateOnTheList) {
    Automation::SectionUpdate content;
    content.add(Update::Title{s("Thursday")});
    content.add(Update::Text{s("agenda")});
    // 4 June lies between P1 on 1 June and P2 on 5 June, so the new note has to land between them.
    content.add(Update::DayRange{orvex::DayRange::withDay(orvex::Day(2026, 6, 4))});
    const auto results = automator->automate(Automation::CreateSection{Target::project(s("Plans")), content, std::nullopt, true});
    ASSERT_EQ(results.size(), 1) << "only the note, never its title";
    ASSERT_EQ(results.first().kind(), Kind::note);
    const QString created = results.first().text();
    EXPECT_EQ(notesOf(s("P")), (QStringList{s("P1"), created, s("P2")})) << "placed by its date";
    const auto stored = section(*database, created, DocumentParts::forSections);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type(), SectionType::regular);
    EXPECT_EQ(stored->title(), s("Thursday"));
    // The new note is not in the stack's visible notes, so the filters are cleared before it is
    // selected. The sidebar shows the project, then the note is selected and focused.
    EXPECT_EQ(stack->steps, (QStringList{s("sidebar:P"), s("filters"), s("notes:") + created + s(" cleared"),
                                         s("focus:") + created}));

    // A title target never finds a template note.
    EXPECT_EQ(failure(Automation::CreateSection{Target::project(s("Plans")), {}, Target::title(s("Weekly")), false}),
              s("Template was not found"));
    // Naming the template as a template does find "Weekly". The request sets neither type nor
    // title, so the note becomes onTheOndrix and takes the template's title. It belongs to P and
    // not to the templates store.
    const auto fromTemplate = automator->automate(
        Automation::CreateSection{Target::project(s("Plans")), {}, Target::templateNamed(s("Weekly"), s("input")), false});
    const auto templated = section(*database, fromTemplate.first().text(), DocumentParts::forSections);
    ASSERT_TRUE(templated);
    EXPECT_EQ(templated->type(), SectionType::onTheOndrix);
    EXPECT_EQ(templated->storeIdentifier(), s("P"));
    EXPECT_EQ(templated->title(), s("Weekly"));

    // The request's own changes come after the template's.
    Automation::SectionUpdate regular;
    // The same template would give onTheOndrix, so ending up with regular shows that the request's
    // type was applied last. The identifier T1 also serves to find the template.
    regular.add(Update::Type{SectionType::regular});
    const auto overridden = automator->automate(
        Automation::CreateSection{Target::project(s("Plans")), regular, Target::identifier(s("T1")), false});
    EXPECT_EQ(section(*database, overridden.first().text(), DocumentParts::sections)->type(), SectionType::regular);
}

// The two failures have different texts: a project that can't be found is reported as a lacking
// store, and a template as not found.
TEST_F(AutomatorTests, CreatingANoteFailsForAMissingProjectOrTemplate) {
    EXPECT_EQ(failure(Automation::CreateSection{Target::project(s("Nowhere")), {}, std::nullopt, true}),
              s("No project store was found"));
    EXPECT_EQ(failure(Automation::CreateSection{Target::project(s("Plans")), {}, Target::templateNamed(s("Nope"), std::nullopt), true}),
              s("Template was not found"));
    // The second request names an existing project, so this shows that nothing is left behind in
    // it when the template can't be found.
    EXPECT_EQ(notesOf(s("P")), (QStringList{s("P1"), s("P2")}));
}

// Adds an undated note to projects with differing priorities. Afterwards the priorities must be 0,
// 1, 2 and so on without gaps, with the new note at the end. For {0, 4} the three notes end up
// with 0, 1 and 2; in the empty project the new note gets 0.
TEST_F(AutomatorTests, AnUndatedNoteGoesLastAndTheOthersAreNumberedInOrderWithTheirContentKept) {
    // Projects numbered as adding leaves them take the next number; any
    // other numbering is set straight as adding a note always did.
    const struct {
        const char *name;
        QList<float> priorities;
    } cases[] = {
        {"empty", {}},
        {"numbered", {0, 1, 2}},
        {"numbered out of identifier order", {2, 0, 1}},
        {"gap", {0, 4}},
        {"repeat", {1, 1}},
        {"fraction", {0, 0.5F}},
        {"not from zero", {1, 2}},
    };
    int index = 0;
    for (const auto &c : cases) {
        // Each case gets a project of its own, G1 for the first up to G7 for the last, so no case
        // sees the notes of another.
        const QString projectIdentifier = s("G") + QString::number(++index);
        QList<Section> notes;
        for (qsizetype position = 0; position < c.priorities.size(); ++position) {
            // The identifier follows the position in the list and the priority comes from the
            // case, so the two can disagree. In G3 the note G3-0 has priority 2 while G3-1 has 0.
            Section existing = noteWithParagraphs(projectIdentifier + s("-") + QString::number(position), projectIdentifier,
                                                  c.priorities.at(position), 2);
            existing.setTitle(s("Kept ") + QString::number(position));
            notes.append(existing);
        }
        write(project(projectIdentifier, projectIdentifier, notes));   // numbered as given
        commit();
        QList<Section> expectedOrder = notes;
        // The expected order comes from the Section type's own comparison, so the existing notes
        // must keep their relative order while their numbers change.
        std::sort(expectedOrder.begin(), expectedOrder.end());

        Automation::SectionUpdate content;
        content.add(Update::Title{s("Undated")});
        content.add(Update::Text{s("milk")});
        const auto results =
            automator->automate(Automation::CreateSection{Target::project(projectIdentifier), content, std::nullopt, false});
        ASSERT_EQ(results.size(), 1) << c.name;
        const QString created = results.first().text();

        QStringList expected = identifiers(expectedOrder);
        expected.append(created);
        const QList<Section> stored = sectionsOfDocument(*database, projectIdentifier, DocumentParts::forSections);
        EXPECT_EQ(identifiers(stored), expected) << c.name;
        for (qsizetype position = 0; position < stored.size(); ++position) {
            const Section &note = stored.at(position);
            // A note's priority must equal its index in the stored order. In "numbered" the
            // existing notes keep 0, 1 and 2 and the new one gets 3.
            EXPECT_EQ(note.priority(), float(position)) << c.name << " " << note.identifier().toStdString();
            if (note.identifier() == created) {
                EXPECT_EQ(note.title(), s("Undated")) << c.name;
                // The new note has its own title and text, so the checks for kept content don't
                // apply to it.
                continue;
            }
            EXPECT_TRUE(note.title().startsWith(s("Kept "))) << c.name;
            // Renumbering must not cost a note its content: the two paragraphs it was written with
            // have to be there still, as does its title.
            EXPECT_EQ(note.paragraphs().size(), 2) << c.name << " " << note.identifier().toStdString();
        }
    }
}

// One request changes text, title and date together. The results are built after the change, so
// the title reported is "Saturday" and not "Monday".
TEST_F(AutomatorTests, AnAppendThatChangesTheDateMovesTheNoteAndReportsTheNewTitle) {
    Automation::SectionUpdate content;
    content.add(Update::Text{s("more")});
    content.add(Update::Title{s("Saturday")});
    // Moves P1 from 1 June to 6 June, past P2 on 5 June, which reverses the order of the two.
    content.add(Update::DayRange{orvex::DayRange::withDay(orvex::Day(2026, 6, 6))});
    const auto results = automator->automate(Automation::AppendToSection{Target::title(s("Monday")), content, false});
    EXPECT_EQ(described(results), (QStringList{s("note=P1"), s("note-title=Saturday")}));
    EXPECT_EQ(notesOf(s("P")), (QStringList{s("P2"), s("P1")}));
    const auto stored = section(*database, s("P1"), DocumentParts::forSections);
    ASSERT_TRUE(stored);
    // The note started with two paragraphs, and the appended text adds one.
    EXPECT_EQ(stored->paragraphs().size(), 3);
    // The note moved ahead of it keeps what it held.
    const auto moved = section(*database, s("P2"), DocumentParts::forSections);
    ASSERT_TRUE(moved);
    // P2 had priority 1 and moves to 0, so a note that was not the target of the request is
    // written as well.
    EXPECT_EQ(moved->priority(), 0);
    EXPECT_EQ(moved->title(), s("Friday"));
    EXPECT_EQ(moved->paragraphs().size(), 2);
    // The last argument of the request was false, so even a change of place in the project leaves
    // the window alone.
    EXPECT_TRUE(stack->steps.isEmpty());
}

// A replace that gives only text keeps the rest of the note: the title is still "Friday", and it
// is reported even though it didn't change.
TEST_F(AutomatorTests, AReplaceMarksTheOldParagraphsDeletedAndKeepsOnlyTheNewText) {
    Automation::SectionUpdate content;
    content.add(Update::Text{s("fresh")});
    const auto results = automator->automate(Automation::ReplaceSection{Target::identifier(s("P2")), content, true});
    EXPECT_EQ(described(results), (QStringList{s("note=P2"), s("note-title=Friday")}));
    const auto stored = section(*database, s("P2"), DocumentParts::forSections);
    ASSERT_TRUE(stored);
    QStringList live;
    for (const Paragraph &paragraph : stored->paragraphs()) {
        // Paragraphs marked deleted may still be stored with the note, so they are left out before
        // the text is compared.
        if (!paragraph.markedDeleted())
            live.append(paragraph.contentText().string());
    }
    EXPECT_EQ(live, QStringList{s("fresh")});
    // Only the final step is checked here. The full order of steps for showing a note is covered
    // by the test for opening one.
    EXPECT_EQ(stack->steps.last(), s("focus:P2"));
}

TEST_F(AutomatorTests, ChangingANoteFailsWithoutTheNoteOrItsProject) {
    EXPECT_EQ(failure(Automation::AppendToSection{Target::title(s("Nothing")), {}, true}), s("Target was not found"));
    // A note whose project is gone from the database.
    write(project(s("Z"), s("Zed"), {note(s("Z1"), s("Z"), s("Orphan"))}));
    commit();
    // Deletes just the document value and leaves Z1 in the database. The note can then still be
    // found by its identifier, and the failure comes from the search for its project.
    database->performAndWaitThrowingError([&] { deleteValue(*database, Document::withIdentifier(s("Z"))); });
    commit();
    Automation::SectionUpdate content;
    content.add(Update::Text{s("lost?")});
    EXPECT_EQ(failure(Automation::ReplaceSection{Target::identifier(s("Z1")), content, true}), s("No project store was found"));
    const auto untouched = section(*database, s("Z1"), DocumentParts::forSections);
    ASSERT_TRUE(untouched);
    // Z1 was written without paragraphs, so an empty list shows that "lost?" was not stored before
    // the failure.
    EXPECT_TRUE(untouched->paragraphs().isEmpty());
}

// An event is looked up by title without regard to case, and linked only if exactly one fits.
// Without a start time both events match "Review", so P2 gets no link and the request still
// succeeds.
TEST_F(AutomatorTests, AnEventChangeLinksOnlyAnUnambiguousEvent) {
    // 07:00 UTC is 09:00 in the pinned Berlin time zone. P2 is dated 5 June too, the day of both
    // events.
    const platform::Date nine = utc(2026, 6, 5, 7);
    calendar->stored = {FakeEventCalendar::event(s("E1"), s("Review"), nine), FakeEventCalendar::event(s("E2"), s("review"), utc(2026, 6, 5, 12))};
    Automation::SectionUpdate ambiguous;
    ambiguous.add(Update::Event{s("Review"), std::nullopt});
    automator->automate(Automation::AppendToSection{Target::identifier(s("P2")), ambiguous, false});
    EXPECT_EQ(section(*database, s("P2"), DocumentParts::sections)->eventIdentifier(), std::nullopt);

    Automation::SectionUpdate exact;
    // The start time rules out E2, which begins at 12:00 UTC, and leaves E1 as the one match.
    exact.add(Update::Event{s("REVIEW"), nine});
    automator->automate(Automation::AppendToSection{Target::identifier(s("P2")), exact, false});
    EXPECT_EQ(section(*database, s("P2"), DocumentParts::sections)->eventIdentifier(), s("E1"));
    // A single entry also proves that the ambiguous request before it wrote nothing to the
    // calendar.
    EXPECT_EQ(calendar->writes, QStringList{s("insert:P2:E1")});
}

// An automation that throws doesn't undo what an earlier one did: the sidebar still has today's
// overview selected.
TEST_F(AutomatorTests, AFailureLeavesEarlierSelectionsInPlace) {
    automator->automate(Automation::OpenTodayOverview{});
    EXPECT_EQ(failure(Automation::OpenDocument{Target::title(s("Nowhere"))}), s("Target was not found"));
    EXPECT_EQ(stack->sidebarSelection, QStringList{s("todayItemIdentifier")});
}

// The detail passed to an AutomatorError doesn't appear in its description, so "Note not found"
// still reads "Target was not found". Tests that compare failure texts rely on this.
TEST_F(AutomatorTests, TheErrorsDescribeTheirCaseOnly) {
    EXPECT_EQ(AutomatorError(AutomatorError::Case::targetNotFound, s("Note not found")).description(), s("Target was not found"));
    EXPECT_EQ(AutomatorError(AutomatorError::Case::templateNotFound, s("x")).description(), s("Template was not found"));
    EXPECT_EQ(AutomatorError(AutomatorError::Case::unauthorizedCallback).description(),
              s("The x-success URL may be for another device. Not authorized."));
    EXPECT_EQ(DataSourceStackError(DataSourceStackError::Case::noDatabaseAvailable).description(), s("Database was missing"));
    EXPECT_EQ(DataSourceStackError(DataSourceStackError::Case::noStoreAvailable).description(), s("No project store was found"));
    // Two errors built separately from the same case compare equal.
    EXPECT_EQ(DataSourceStackError(DataSourceStackError::Case::noStoreAvailable),
              DataSourceStackError(DataSourceStackError::Case::noStoreAvailable));
}
