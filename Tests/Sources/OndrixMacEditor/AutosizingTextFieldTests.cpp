#include "OndrixMacEditor/AutosizingTextField.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>
#include "OndrixMacEditor/AutosizingActionTextField.h"
#include "OndrixMacEditor/AutosizingMenuTextField.h"
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(AutosizingTextFieldTests, SizeFollowsTheTextAndTruncatingModesAddOnePoint) {
    AutosizingTextField field;
    field.setText(QStringLiteral("Garden"));
    const int clipped = field.sizeHint().width();
    EXPECT_EQ(clipped, int(std::ceil(QFontMetricsF(field.font()).horizontalAdvance(QStringLiteral("Garden")))) + 4);
    field.setLineBreakMode(AutosizingTextField::LineBreakMode::truncatingTail);
    EXPECT_EQ(field.sizeHint().width(), clipped + 1);
    field.setLineBreakMode(AutosizingTextField::LineBreakMode::wordWrapping);
    EXPECT_EQ(field.sizeHint().width(), clipped);
    field.setText(QStringLiteral("Garden and more"));  // what is typed counts at once
    EXPECT_GT(field.sizeHint().width(), clipped);

    AutosizingTextField tall;
    tall.setResizingDirection(ResizingDirection::vertical);
    tall.resize(60, 20);
    tall.setText(QStringLiteral("one line"));
    const int oneLine = tall.sizeHint().height();
    tall.setText(QStringLiteral("a text long enough to wrap over several lines"));
    EXPECT_GT(tall.sizeHint().height(), oneLine);
    EXPECT_EQ(tall.sizeHint().width(), 60);
}

TEST(AutosizingTextFieldTests, HoverColoursAndTheirRestore) {
    AutosizingTextField field;
    field.setEditable(true);
    field.setTextColor(Qt::black);
    field.setMouseOverTextColor(QColor(Qt::red));
    field.setMouseOverBackgroundColor(QColor(Qt::yellow));
    field.setMouseIsInside(true);
    EXPECT_EQ(field.textColor(), QColor(Qt::red));
    EXPECT_EQ(field.backgroundColor(), QColor(Qt::yellow));
    field.setMouseIsInside(false);
    EXPECT_EQ(field.textColor(), QColor(Qt::black));
    EXPECT_EQ(field.backgroundColor(), std::nullopt);  // transparent outside editing
    // Setting no hover colour records the current colour; hovering then keeps it.
    field.setMouseOverTextColor(std::nullopt);
    field.setMouseIsInside(true);
    EXPECT_EQ(field.textColor(), QColor(Qt::black));

    AutosizingTextField label;  // not editable: never highlights
    label.setMouseOverBackgroundColor(QColor(Qt::yellow));
    label.setMouseIsInside(true);
    EXPECT_EQ(label.backgroundColor(), std::nullopt);
}

TEST(AutosizingTextFieldTests, EscapeCallsTheHandlerEvenWhenNotEditing) {
    AutosizingTextField field;
    int cancels = 0;
    field.cancelOperationHandler = [&cancels] { ++cancels; };
    field.show();
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
}

TEST(AutosizingTextFieldTests, ClickCountsSendActionsAndStartEditing) {
    const struct { int clicks; int actions; bool editing; } cases[] = {{1, 1, false}, {2, 0, true}, {3, 0, false}, {4, 0, true}};
    for (const auto &c : cases) {
        AutosizingActionTextField field;
        field.allowsEditing = true;
        int actions = 0;
        field.clickAction = [&actions](AutosizingActionTextField &) { ++actions; };
        field.handleMouseDown(c.clicks);
        EXPECT_EQ(actions, c.actions) << c.clicks;
        EXPECT_EQ(field.isEditable(), c.editing) << c.clicks;
    }
    AutosizingActionTextField unclickable;
    unclickable.isClickable = false;
    int actions = 0;
    unclickable.clickAction = [&actions](AutosizingActionTextField &) { ++actions; };
    unclickable.handleMouseDown(1);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(unclickable.shouldHighlight());
}

TEST(AutosizingTextFieldTests, MenuFieldAnchorsFourPointsBelowAndEndsEditingAsALabel) {
    QWidget window;
    AutosizingMenuTextField field(&window);
    field.resize(80, 20);
    EXPECT_EQ(field.menuAnchor(), QPoint(0, 24));
    EXPECT_FALSE(field.shouldShowMenu());
    QMenu menu;
    field.setFieldMenu(&menu);
    EXPECT_FALSE(field.shouldShowMenu());  // an empty menu is no menu
    menu.addAction(QStringLiteral("One"));
    EXPECT_TRUE(field.shouldShowMenu());
    field.allowsEditing = true;
    window.show();
    field.handleMouseDown(2);
    EXPECT_TRUE(field.isEditable());
    emit field.editingFinished();
    EXPECT_FALSE(field.isEditable());
}
