#include <QStringList>
#include <memory>
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Undo/UndoManager.h"
#include "Support/TestSupport.h"

using platform::UndoManager;

namespace {

/// A value whose changes register their own undo, as a model object would.
struct Recorded {
    std::shared_ptr<UndoManager> manager;
    int value = 0;

    void set(int newValue) {
        const int old = value;
        value = newValue;
        manager->registerUndo([this, old] { set(old); });
    }
};

std::shared_ptr<UndoManager> explicitManager() {
    auto manager = std::make_shared<UndoManager>();
    manager->setGroupsByEvent(false);
    return manager;
}

} // namespace

TEST(UndoManagerTests, AGroupIsUndoneAsOneStepAndRedoneAsOne) {
    Recorded model{explicitManager()};
    model.manager->beginUndoGrouping();
    model.set(1);
    model.manager->beginUndoGrouping();   // nested groups belong to the outer one
    model.set(2);
    model.manager->endUndoGrouping();
    model.manager->endUndoGrouping();
    model.manager->beginUndoGrouping();
    model.set(3);
    model.manager->endUndoGrouping();

    model.manager->undo();
    EXPECT_EQ(model.value, 2);
    model.manager->undo();
    EXPECT_EQ(model.value, 0);
    EXPECT_FALSE(model.manager->canUndo());
    model.manager->redo();
    EXPECT_EQ(model.value, 2);
    model.manager->redo();
    EXPECT_EQ(model.value, 3);
    EXPECT_FALSE(model.manager->canRedo());
    model.manager->undo();
    EXPECT_EQ(model.value, 2);
}

TEST(UndoManagerTests, ANewChangeAfterAnUndoClearsRedo) {
    Recorded model{explicitManager()};
    model.set(1);
    model.set(2);
    model.manager->undo();
    EXPECT_TRUE(model.manager->canRedo());
    model.set(5);
    EXPECT_FALSE(model.manager->canRedo());
    model.manager->undo();
    EXPECT_EQ(model.value, 1);
}

TEST(UndoManagerTests, RegistrationOffRecordsNothingAndNests) {
    Recorded model{explicitManager()};
    model.manager->disableUndoRegistration();
    model.manager->disableUndoRegistration();
    model.set(1);
    model.manager->enableUndoRegistration();
    model.set(2);
    EXPECT_FALSE(model.manager->canUndo());
    model.manager->enableUndoRegistration();
    model.manager->enableUndoRegistration();   // unbalanced: stays on
    EXPECT_TRUE(model.manager->isUndoRegistrationEnabled());
    model.set(3);
    model.manager->undo();
    EXPECT_EQ(model.value, 2);
    EXPECT_FALSE(model.manager->canUndo());
}

TEST(UndoManagerTests, UndoAndRedoAreAnnouncedAfterTheChangeIsMade) {
    Recorded model{explicitManager()};
    QStringList seen;
    auto &center = platform::NotificationCenter::defaultCenter();
    const auto undone = center.addObserver(UndoManager::didUndoChangeNotification, model.manager.get(),
                                           [&](const platform::Notification &) { seen.append(QStringLiteral("undo %1").arg(model.value)); });
    const auto redone = center.addObserver(UndoManager::didRedoChangeNotification, model.manager.get(),
                                           [&](const platform::Notification &) { seen.append(QStringLiteral("redo %1").arg(model.value)); });
    model.manager->undo();   // nothing to undo: no announcement
    model.set(4);
    model.manager->undo();
    model.manager->redo();
    center.removeObserver(undone);
    center.removeObserver(redone);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("undo 0"), QStringLiteral("redo 4")}));
}

TEST(UndoManagerTests, ChangesOfOneMainLoopTurnFormOneGroup) {
    Recorded model{std::make_shared<UndoManager>()};
    model.set(1);
    model.set(2);
    EXPECT_TRUE(model.manager->canUndo());   // the open event group counts
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_EQ(model.manager->groupingLevel(), 0);
    model.set(3);
    platform::DispatchQueue::main()->runUntilIdle();
    model.manager->undo();
    EXPECT_EQ(model.value, 2);
    model.manager->undo();
    EXPECT_EQ(model.value, 0);
}

TEST(UndoManagerTests, UndoClosesTheEventGroupButNotAnExplicitOne) {
    Recorded model{std::make_shared<UndoManager>()};
    model.set(1);
    model.manager->undo();   // the event group ends here, before the turn is over
    EXPECT_EQ(model.value, 0);
    platform::DispatchQueue::main()->runUntilIdle();

    model.manager->beginUndoGrouping();
    model.set(7);
    model.manager->undo();   // the explicit group is still being recorded
    EXPECT_EQ(model.value, 7);
    model.manager->endUndoGrouping();
    model.manager->undo();
    EXPECT_EQ(model.value, 0);
}

TEST(UndoManagerTests, LevelsOfUndoDropTheOldestGroups) {
    Recorded model{explicitManager()};
    model.manager->setLevelsOfUndo(2);
    for (int value = 1; value <= 4; ++value)
        model.set(value);
    model.manager->undo();
    model.manager->undo();
    EXPECT_EQ(model.value, 2);
    EXPECT_FALSE(model.manager->canUndo());
    model.manager->removeAllActions();
    EXPECT_FALSE(model.manager->canRedo());
}

TEST(UndoManagerTests, AnExplicitGroupInsideAnEventGroupIsPartOfTheEvent) {
    Recorded model{std::make_shared<UndoManager>()};
    model.set(1);   // opens the event's group
    model.manager->beginUndoGrouping();
    model.set(2);
    model.manager->endUndoGrouping();
    model.manager->undo();   // closes the event's group first
    EXPECT_EQ(model.value, 0);
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_EQ(model.manager->groupingLevel(), 0);
}
