/*
 * Checks when an undo manager asks its uncommitted edits handler, how the answer affects canUndo
 * and canRedo, and that undo and redo tell the editors to commit. A probe pairs one manager with
 * an integer as the undoable state and counts the handler's calls. Grouping by event is off, so a
 * test that records a step opens and closes the group itself.
 */
#include <QStringList>
#include "LibraryManager/Services/Undo/UndoManager.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Support/TestSupport.h"

using ondrix::UndoManager;

namespace {

struct UndoManagerProbe {
    std::shared_ptr<UndoManager> manager = std::make_shared<UndoManager>();
    int handlerCalls = 0;
    int commits = 0;
    int value = 0;

    UndoManagerProbe() { manager->setGroupsByEvent(false); }
    void handlerAnswers(bool answer) {
        manager->setUncommittedEditsHandler([this, answer] {
            ++handlerCalls;
            return answer;
        });
    }
    // Registers its reverse through itself, so a step run by undo records the step that redo
    // needs. From 0, change(5) records change(0); undo runs that, which records change(5).
    void change(int to) {
        const int old = value;
        value = to;
        manager->registerUndo([this, old] { change(old); });
    }
};

} // namespace

TEST(OndrixUndoManagerTests, AHandlerThatCommittedMakesUndoPossibleOncePerQuestion) {
    UndoManagerProbe probe;
    probe.handlerAnswers(true);
    EXPECT_TRUE(probe.manager->canUndo());   // the stack is empty
    EXPECT_EQ(probe.handlerCalls, 1);
    EXPECT_FALSE(probe.manager->canRedo());   // asks the handler, answers the stack
    EXPECT_EQ(probe.handlerCalls, 2);
}

TEST(OndrixUndoManagerTests, EveryAttemptTellsTheEditorsToCommitEvenWithNothingToUndo) {
    const struct {
        const char *name;
        std::optional<bool> handler;
    } cases[] = {{"no handler", std::nullopt}, {"handler committed nothing", false}};
    for (const auto &c : cases) {
        UndoManagerProbe probe;
        if (c.handler)
            probe.handlerAnswers(*c.handler);
        int told = 0;
        auto &center = platform::NotificationCenter::defaultCenter();
        // Bound to this probe's manager, so posts from another one are not counted. The block
        // holds told by reference and has to be removed before told goes out of scope.
        const auto token = center.addObserver(UndoManager::editorsShouldCommitNotification, probe.manager.get(),
                                              [&](const platform::Notification &) { ++told; });
        probe.manager->undo();
        probe.manager->redo();
        center.removeObserver(token);
        EXPECT_EQ(told, 2) << c.name;
    }
}

TEST(OndrixUndoManagerTests, UndoAndRedoRunTheRecordedStepsWithoutAskingTheHandlerAgain) {
    UndoManagerProbe probe;
    probe.manager->beginUndoGrouping();
    probe.change(5);
    probe.manager->endUndoGrouping();
    // Installed after the edit, so the count covers only undo and redo, one call each.
    probe.handlerAnswers(false);
    probe.manager->undo();
    EXPECT_EQ(probe.value, 0);
    EXPECT_EQ(probe.handlerCalls, 1);
    probe.manager->redo();
    EXPECT_EQ(probe.value, 5);
    EXPECT_EQ(probe.handlerCalls, 2);
}
