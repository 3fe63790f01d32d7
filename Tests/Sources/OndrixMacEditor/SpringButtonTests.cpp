#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "OndrixMacEditor/SpringButton.h"
#include "StyleKit/StyleKit.h"

using namespace ondrix;

namespace {

/// Records menu presentations instead of running the menu.
class RecordingSpringButton : public SpringButton {
public:
    using SpringButton::SpringButton;
    QList<QPoint> presentedAt;

protected:
    void presentMenu(QMenu *, const QPoint &globalPosition) override { presentedAt.append(globalPosition); }
};

struct Fixture {
    Fixture() {
        window.resize(200, 100);
        button = new RecordingSpringButton(&window);
        button->setGeometry(20, 30, 40, 20);
        window.show();
    }
    QWidget window;
    RecordingSpringButton *button;
    QMenu menu;
};

} // namespace

TEST(SpringButton, WithoutAMenuItIsAPlainButton) {
    Fixture f;
    QSignalSpy actions(f.button, &SpringButton::action);
    QTest::mouseClick(f.button, Qt::LeftButton);
    EXPECT_EQ(actions.count(), 1);
    EXPECT_TRUE(f.button->presentedAt.isEmpty());
    // A release outside the button after a press sends nothing.
    QTest::mousePress(f.button, Qt::LeftButton);
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(actions.count(), 1);
}

TEST(SpringButton, DelayedMenuClickSendsTheActionAndHoldOpensTheMenu) {
    Fixture f;
    f.button->setButtonMenu(&f.menu);
    f.button->setDelayMenuPopup(true);
    QSignalSpy actions(f.button, &SpringButton::action);

    QTest::mousePress(f.button, Qt::LeftButton);
    EXPECT_TRUE(f.button->isWaitingForMenu());
    EXPECT_TRUE(f.button->isHighlighted());
    QTest::mouseRelease(f.button, Qt::LeftButton);
    EXPECT_EQ(actions.count(), 1);
    EXPECT_FALSE(f.button->isWaitingForMenu());
    // Deliberately a fixed wait: past the delay, a released button has opened nothing.
    QTest::qWait(SpringButton::menuDelayMilliseconds + 100);
    EXPECT_TRUE(f.button->presentedAt.isEmpty());

    QTest::mousePress(f.button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.button->presentedAt.isEmpty(); }, 10000));
    EXPECT_EQ(f.button->presentedAt.size(), 1);
    QTest::mouseRelease(f.button, Qt::LeftButton);
    EXPECT_EQ(actions.count(), 1);
}

TEST(SpringButton, ControlClickAndRightClickOpenTheMenuAtOnce) {
    Fixture f;
    f.button->setButtonMenu(&f.menu);
    f.button->setDelayMenuPopup(true);
    QSignalSpy actions(f.button, &SpringButton::action);

    QTest::mousePress(f.button, Qt::LeftButton, Qt::MetaModifier);
    EXPECT_EQ(f.button->presentedAt.size(), 1);
    QTest::mouseRelease(f.button, Qt::LeftButton, Qt::MetaModifier);
    EXPECT_EQ(actions.count(), 0);

    QTest::mousePress(f.button, Qt::RightButton);
    EXPECT_EQ(f.button->presentedAt.size(), 2);
    EXPECT_FALSE(f.button->isHighlighted());
    QTest::mouseRelease(f.button, Qt::RightButton);
}

TEST(SpringButton, WithoutDelayThePressOpensTheMenuAt2PointsOutsideTheTopRight) {
    Fixture f;
    f.button->setButtonMenu(&f.menu);
    QTest::mousePress(f.button, Qt::LeftButton);
    ASSERT_EQ(f.button->presentedAt.size(), 1);
    EXPECT_EQ(f.button->presentedAt.first(), f.button->mapToGlobal(QPoint(40 + 2, 2)));
    QTest::mouseRelease(f.button, Qt::LeftButton);
}

TEST(SpringButton, APopupHandlerReplacesTheMenu) {
    Fixture f;
    QMenu *received = &f.menu;
    QPoint at;
    f.button->setPopupHandler([&](QMenu *menu, const SpringButton::MenuEvent &event) {
        received = menu;
        at = event.position;
    });
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_EQ(received, nullptr);
    EXPECT_EQ(at, QPoint(5, 6));
    EXPECT_TRUE(f.button->presentedAt.isEmpty());
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(5, 6));
}

TEST(SpringButton, DisabledOrHiddenButtonsIgnorePresses) {
    Fixture f;
    f.button->setButtonMenu(&f.menu);
    QSignalSpy actions(f.button, &SpringButton::action);
    f.button->setEnabled(false);
    QTest::mousePress(f.button, Qt::LeftButton);
    QTest::mousePress(f.button, Qt::RightButton);
    QTest::mouseRelease(f.button, Qt::LeftButton);
    // Both buttons go up again: a button left down would stay down for the
    // application, and every later test's clicks would arrive as drags.
    QTest::mouseRelease(f.button, Qt::RightButton);
    EXPECT_TRUE(f.button->presentedAt.isEmpty());
    EXPECT_EQ(actions.count(), 0);
}

TEST(SpringButton, AlternateImageShowsWhileThePointerIsInside) {
    Fixture f;
    const ImagePtr normal = StyleKit::imageOfStarButton(0, 1, 0);
    const ImagePtr hover = StyleKit::imageOfStarButton(1, 0, 0);
    const ImagePtr later = StyleKit::imageOfStarButton(1, 1, 0);
    f.button->setImage(normal);
    f.button->setAlternateImage(hover);
    f.button->setShowsAlternateImageOnMouseOver(true);
    int entered = 0, exited = 0;
    f.button->setMouseEnteredHandler([&] { ++entered; });
    f.button->setMouseExitedHandler([&] { ++exited; });

    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(f.button, &enter);
    EXPECT_EQ(f.button->image(), hover);
    f.button->setImage(later);  // set from outside while inside
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(f.button, &leave);
    EXPECT_EQ(f.button->image(), later);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(exited, 1);

    f.button->setShowsAlternateImageOnMouseOver(false);
    EXPECT_FALSE(f.button->trackMouseOverState());
    QCoreApplication::sendEvent(f.button, &enter);
    EXPECT_EQ(entered, 1);
}
