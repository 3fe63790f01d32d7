/*
 * Pins how automation values are stored: updates as ordered lists of changes, actions as
 * alternatives with fixed positions, and targets as a kind with its texts. An update is filled
 * through add and read back through contentChanges, where std::get picks a change by its type and
 * throws if the type is wrong. Nothing here is parsed or carried out.
 */
#include "Automation/Automation.h"
#include "Support/TestSupport.h"

using ondrix::Automation;
using ondrix::AutomationRequest;

TEST(AutomationTests, UpdatesKeepEveryChangeInTheOrderOfTheCalls) {
    Automation::SectionUpdate empty;
    EXPECT_TRUE(empty.contentChanges().isEmpty());
    EXPECT_TRUE(Automation::DocumentUpdate().contentChanges().isEmpty());

    Automation::SectionUpdate update;
    update.add(Automation::SectionUpdate::Title{"first"});
    update.add(Automation::SectionUpdate::Pinned{true});
    update.add(Automation::SectionUpdate::Text{"body"});
    // The second title is stored beside the first and does not replace it, so five calls give five
    // entries, with titles at 0 and 3.
    update.add(Automation::SectionUpdate::Title{"second"});
    update.add(Automation::SectionUpdate::DayRange{std::nullopt});
    const auto &changes = update.contentChanges();
    // Has to be an ASSERT, because the indexes up to 4 below would run past a shorter list.
    ASSERT_EQ(changes.size(), 5);
    EXPECT_EQ(std::get<Automation::SectionUpdate::Title>(changes[0]).title, "first");
    EXPECT_TRUE(std::get<Automation::SectionUpdate::Pinned>(changes[1]).value);
    EXPECT_EQ(std::get<Automation::SectionUpdate::Text>(changes[2]).text, "body");
    EXPECT_EQ(std::get<Automation::SectionUpdate::Title>(changes[3]).title, "second");
    EXPECT_FALSE(std::get<Automation::SectionUpdate::DayRange>(changes[4]).dayRange)
        << "a change to no day is a change of its own";

    Automation::DocumentUpdate project;
    project.add(Automation::DocumentUpdate::Title{"a"});
    project.add(Automation::DocumentUpdate::Title{"b"});
    ASSERT_EQ(project.contentChanges().size(), 2);
    EXPECT_EQ(std::get<Automation::DocumentUpdate::Title>(project.contentChanges()[1]).title, "b");
}

TEST(AutomationTests, CasesAndTargetsKeepTheirDocumentedOrderAndPayloads) {
    // Positions count the alternatives from 0, so inserting or moving one ahead of these three
    // shifts a number here.
    EXPECT_EQ(Automation(Automation::OpenSearch{}).value().index(), 0u);
    EXPECT_EQ(Automation(Automation::CreateSection{Automation::Target::title("t"), {}, {}, true}).value().index(), 8u);
    EXPECT_EQ(Automation(Automation::OpenTodayOverview{}).value().index(), 10u);

    const auto note = Automation::Target::note("Note", "Project");
    EXPECT_EQ(note.kind(), Automation::Target::Kind::note);
    EXPECT_EQ(note.text(), "Note");
    EXPECT_EQ(note.inProject(), "Project");
    const auto templ = Automation::Target::templateNamed("Daily", std::nullopt);
    EXPECT_EQ(templ.input(), std::nullopt);
    EXPECT_EQ(Automation::Target::templateNamed("Daily", QString("in")).input(), QString("in"));
    EXPECT_NE(Automation::Target::title("x"), Automation::Target::project("x")) << "the kind is part of a target";
}

TEST(AutomationTests, RequestFromAnAutomationAloneHasNoCallbacks) {
    const AutomationRequest request{Automation::OpenTodayOverview{}, {}, {}};
    EXPECT_FALSE(request.successCallback);
    EXPECT_FALSE(request.failureCallback);
}
