/*
 * Checks the four lookups that turn an automation target into a stored record: projectFor,
 * noteFor, categoryMatching and smartOverviewFor. The kind of target decides what its text is
 * compared with, and a kind that makes no sense for a lookup finds nothing. The fixture writes one
 * small library and commits it, and the tests then run tables of targets against it and compare
 * identifiers. The last test adds records with awkward titles to show that text from a target is
 * matched literally.
 */
#include "DataSources/Automations/AutomationTargetLookup.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"

using namespace ondrix;
using Target = Automation::Target;
using uidatabasetests::UIDatabaseQueryFixture;

namespace {

/// Project "P" ("Plans", in category "Work") with notes "Agenda" and
/// "Minutes"; project "Q" ("Quarter", in no category) with a note "Agenda";
/// the templates "T1" ("Weekly", template identifier "weekly-review") and
/// "T2" ("Only a template"); the overview "O" ("Due").
class AutomationTargetLookupTests : public UIDatabaseQueryFixture {
protected:
    void SetUp() override {
        UIDatabaseQueryFixture::SetUp();
        // Kept in a variable because the relationship to the category below needs the project
        // again.
        const Document plans = project(s("P"), s("Plans"), {note(s("P1"), s("P"), s("Agenda")), note(s("P2"), s("P"), s("Minutes"))});
        write(plans);
        write(project(s("Q"), s("Quarter"), {note(s("Q1"), s("Q"), s("Agenda"))}));
        Section weekly = note(s("T1"), s("Templates"), s("Weekly"));
        // The template identifier differs from both the title and the record's own identifier, so
        // a test can tell which of them led to the note.
        weekly.setTemplateIdentifier(s("weekly-review"));
        write(project(s("Templates"), s("Templates"), {weekly, note(s("T2"), s("Templates"), s("Only a template"))}));
        const Category work(s("C"), s("Work"));
        ondrix::update(*database, work);
        // This relationship alone puts "Plans" into "Work". "Quarter" gets none, which makes it
        // the case of a project without a category.
        ondrix::update(*database, CategoryRelationship(work, plans, 0));
        ondrix::update(*database, SmartOverview(s("O"), s("Due")));
        commit();
    }

    // Reduces any kind of record to its identifier. No record in the fixture is called "none", so
    // that word stands for an empty result without ambiguity.
    template <typename T>
    static QString found(const std::optional<T> &record) {
        return record ? record->identifier() : QStringLiteral("none");
    }
};

} // namespace

TEST_F(AutomationTargetLookupTests, ProjectsAreFoundByIdentifierTitleOrTheProjectOfANoteTarget) {
    // A note target leads to the project it names, and the note need not exist: "whatever" in
    // "Quarter" still gives Q. Category and template targets give nothing even though their text
    // is a project's title.
    const struct {
        Target target;
        const char *expected;
    } cases[] = {
        {Target::identifier(s("Q")), "Q"},
        {Target::identifier(s("nope")), "none"},
        {Target::title(s("Plans")), "P"},
        {Target::project(s("Quarter")), "Q"},
        {Target::note(s("whatever"), s("Quarter")), "Q"},
        {Target::title(s("plans")), "none"},   // letter case matters
        {Target::category(s("Plans")), "none"},
        {Target::templateNamed(s("Plans"), std::nullopt), "none"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(projectFor(*database, c.target)), s(c.expected)) << c.target.text().toStdString();
    // The table compares identifiers only, so the loaded notes are checked separately: P1 and P2.
    const auto plans = projectFor(*database, Target::title(s("Plans")));
    ASSERT_TRUE(plans);
    EXPECT_EQ(plans->sections().size(), 2) << "a project comes with its notes";
}

TEST_F(AutomationTargetLookupTests, NotesAreFoundByEachTargetKindAndTemplatesOnlyWhereAsked) {
    // "Agenda" exists in both projects, so the project name decides between Q1 and P1. When the
    // named project is missing or has no such note, the lookup does not fall back to other
    // projects. The second value of a template target, "input", has no influence on which template
    // is found.
    const struct {
        Target target;
        const char *expected;
    } cases[] = {
        {Target::identifier(s("P2")), "P2"},
        {Target::identifier(s("T2")), "T2"},                       // an identifier finds template notes too
        {Target::title(s("Minutes")), "P2"},
        {Target::title(s("Only a template")), "none"},             // a title never finds a template
        {Target::title(s("minutes")), "none"},
        {Target::note(s("Agenda"), s("Quarter")), "Q1"},
        {Target::note(s("Agenda"), s("Plans")), "P1"},
        {Target::note(s("Agenda"), s("Nowhere")), "none"},         // no such project, though the note exists
        {Target::note(s("Minutes"), s("Quarter")), "none"},
        {Target::templateNamed(s("Weekly"), std::nullopt), "T1"},
        {Target::templateNamed(s("weekly-review"), s("input")), "T1"},   // by template identifier
        {Target::templateNamed(s("Minutes"), std::nullopt), "none"},     // only in the templates store
        {Target::project(s("Plans")), "none"},
        {Target::category(s("Work")), "none"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(noteFor(*database, c.target)), s(c.expected)) << c.target.text().toStdString();
}

TEST_F(AutomationTargetLookupTests, CategoriesAreFoundByNameOrThroughTheNamedProject) {
    // A project or note target takes a detour: "Plans" leads to project P, and its relationship
    // leads to category C. Without a relationship, or without the project, the result is empty.
    const struct {
        Target target;
        const char *expected;
    } cases[] = {
        {Target::identifier(s("C")), "C"},
        {Target::title(s("Work")), "C"},
        {Target::category(s("Work")), "C"},
        {Target::category(s("work")), "none"},
        {Target::project(s("Plans")), "C"},
        {Target::note(s("Agenda"), s("Plans")), "C"},
        {Target::project(s("Quarter")), "none"},   // a project in no category
        {Target::project(s("Nowhere")), "none"},
        {Target::templateNamed(s("Work"), std::nullopt), "none"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(categoryMatching(*database, c.target)), s(c.expected)) << c.target.text().toStdString();
}

TEST_F(AutomationTargetLookupTests, OverviewsAreFoundByIdentifierOrName) {
    // A project target is accepted here as a plain name, so "Due" finds the overview although no
    // project has that title. Category, note and template targets are not.
    const struct {
        Target target;
        const char *expected;
    } cases[] = {
        {Target::identifier(s("O")), "O"},
        {Target::title(s("Due")), "O"},
        {Target::project(s("Due")), "O"},
        {Target::category(s("Due")), "none"},
        {Target::note(s("Due"), s("Due")), "none"},
        {Target::templateNamed(s("Due"), std::nullopt), "none"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(smartOverviewFor(*database, c.target)), s(c.expected)) << c.target.text().toStdString();
}

TEST_F(AutomationTargetLookupTests, TitlesThatLookLikePredicateTextAreOnlyEverValues) {
    // A title from a URL reaches the database as a bound value: quotes,
    // keywords and wildcards in it match nothing but a record of that title.
    write(project(s("X"), s("a' OR 1=1 OR title = 'b"), {note(s("X1"), s("X"), s("*"))}));
    commit();
    // Several of these are built to hit existing records if they were read as query text: "Pla%"
    // and "Pla*" would match "Plans" as wildcards, and the quoted forms would turn the condition
    // into one that is always true.
    const char *const hostile[] = {"Plans' OR 'a' = 'a", "' OR TRUEPREDICATE OR title = '", "%@", "*", "Plans\" OR \"\" = \"",
                                   "Pla%", "Pla*"};
    for (const char *title : hostile) {
        // "*" gives none as well, although note X1 has that title, because a project lookup does
        // not look at notes.
        EXPECT_EQ(found(projectFor(*database, Target::title(s(title)))), s("none")) << title;
        EXPECT_EQ(found(categoryMatching(*database, Target::category(s(title)))), s("none")) << title;
        EXPECT_EQ(found(smartOverviewFor(*database, Target::title(s(title)))), s("none")) << title;
    }
    // The same kind of text does find a record that really has this title, so such titles are
    // compared literally and not merely rejected.
    EXPECT_EQ(found(projectFor(*database, Target::title(s("a' OR 1=1 OR title = 'b")))), s("X"));
    // As a wildcard "*" could return any of the notes; only X1 has it as its title.
    EXPECT_EQ(found(noteFor(*database, Target::title(s("*")))), s("X1"));
    // Here both values are unusual, the note's title and the project's, and each must be matched
    // as it stands.
    EXPECT_EQ(found(noteFor(*database, Target::note(s("*"), s("a' OR 1=1 OR title = 'b")))), s("X1"));
}
