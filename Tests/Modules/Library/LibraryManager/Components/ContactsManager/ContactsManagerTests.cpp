/*
 * Checks the contacts manager's lifecycle as a table: seven steps, each tried from six resting
 * states. A step either moves the component straight to its end state or throws
 * LibraryComponentStateError and leaves the state as it was. The rows of results pair by position
 * with startingPoints, so the two tables and the loop bound have to change together. A second test
 * covers what a newly built component reports.
 */
#include "LibraryManager/Components/ContactsManager/ContactsManager.h"

#include <functional>
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/LibraryManager.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using S = LibraryComponentState;

namespace {

/// How to bring a fresh contacts manager into a state (it never rests in a
/// working state such as settingUp).
const struct {
    S state;
    std::function<void(ContactsManager &)> reach;
} startingPoints[] = {
    {S::uninitialized, [](ContactsManager &) {}},
    {S::setUp, [](ContactsManager &m) { m.setup(); }},
    {S::awake, [](ContactsManager &m) { m.awake(); }},
    {S::started, [](ContactsManager &m) { m.start(false); }},
    {S::suspended, [](ContactsManager &m) { m.start(true); }},
    {S::tornDown, [](ContactsManager &m) { m.tearDown(); }},
};

} // namespace

TEST(ContactsManagerTests, EachStepAcceptsItsStatesAndMovesStraightToItsEnd) {
    testsupport::ScratchFolder scratch;
    const QUrl root = QUrl::fromLocalFile(scratch.path());
    const auto manager = LibraryManager::create(RootsConfiguration::custom(root, root), QList<LibraryComponentType>{},
                                                QList<LibraryServiceType>{});
    // An empty optional stands for a refusal: the step must throw and the state must stay. For
    // instance, start(false) from started is refused, while from suspended it ends in started.
    const std::optional<S> refused;
    // Per step: the result from each starting point, in the order above.
    const struct {
        const char *step;
        std::function<void(ContactsManager &)> run;
        std::optional<S> results[6];
    } cases[] = {
        {"setup", [](ContactsManager &m) { m.setup(); }, {S::setUp, refused, refused, refused, refused, refused}},
        {"awake", [](ContactsManager &m) { m.awake(); }, {S::awake, S::awake, refused, refused, refused, refused}},
        {"start(false)", [](ContactsManager &m) { m.start(false); },
         {S::started, S::started, S::started, refused, S::started, refused}},
        {"start(true)", [](ContactsManager &m) { m.start(true); },
         {S::suspended, S::suspended, S::suspended, S::suspended, refused, refused}},
        {"suspend", [](ContactsManager &m) { m.suspend(); },
         {S::suspended, S::suspended, S::suspended, S::suspended, refused, refused}},
        {"unsuspend", [](ContactsManager &m) { m.unsuspend(); },
         {S::started, S::started, S::started, refused, S::started, refused}},
        {"tearDown", [](ContactsManager &m) { m.tearDown(); },
         {S::tornDown, S::tornDown, S::tornDown, S::tornDown, S::tornDown, refused}},
    };
    for (const auto &c : cases) {
        for (int from = 0; from < 6; ++from) {
            // Each pair gets a component of its own, because a step changes the state and a torn
            // down component refuses every step in the table.
            ContactsManager contacts(*manager);
            startingPoints[from].reach(contacts);
            // Stops here if the starting point was not reached, as the results would then be
            // judged against the wrong column.
            ASSERT_EQ(contacts.state(), startingPoints[from].state);
            const std::string label = std::string(c.step) + " from " + name(startingPoints[from].state).toStdString();
            if (c.results[from]) {
                EXPECT_NO_THROW(c.run(contacts)) << label;
                // Read before any waiting, so a step that left the component in a working state
                // for a while would show here.
                EXPECT_EQ(contacts.state(), *c.results[from]) << label;
            } else {
                EXPECT_THROW(c.run(contacts), LibraryComponentStateError) << label;
                EXPECT_EQ(contacts.state(), startingPoints[from].state) << label;
            }
            contacts.waitUntilFinished();
            // After the wait the state must still be the same; a refused step has no result, so
            // value_or falls back to the starting state.
            EXPECT_EQ(contacts.state(), c.results[from].value_or(startingPoints[from].state)) << label;
        }
    }
}

TEST(ContactsManagerTests, ReportsItsKindAndItsManager) {
    testsupport::ScratchFolder scratch;
    const QUrl root = QUrl::fromLocalFile(scratch.path());
    const auto manager = LibraryManager::create(RootsConfiguration::custom(root, root), QList<LibraryComponentType>{},
                                                QList<LibraryServiceType>{});
    const ContactsManager contacts(*manager);
    EXPECT_EQ(contacts.libraryComponentType(), LibraryComponentType::contactsManager);
    EXPECT_EQ(ContactsManager::componentType, LibraryComponentType::contactsManager);
    EXPECT_EQ(&contacts.libraryManager(), manager.get());
    EXPECT_EQ(contacts.state(), S::uninitialized);
    EXPECT_TRUE(contacts.isEnabled());
}
