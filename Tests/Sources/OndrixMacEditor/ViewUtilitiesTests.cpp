#include <gtest/gtest.h>
#include <QWidget>

#include "OndrixMacEditor/TextEditor/MirroredTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/TextViewUtilities.h"
#include "OndrixMacEditor/ViewUtilities.h"
#include "Platform/Values/AttributedString.h"
#include <QTextDocument>

using namespace ondrix;

TEST(ViewUtilities, PinnedEdgesKeepTheirMarginsAsTheOtherViewChanges) {
    QWidget window;
    window.resize(300, 200);
    QWidget container(&window);
    container.setGeometry(10, 20, 100, 80);
    QWidget child(&container);
    QWidget sibling(&window);
    window.show();   // hidden widgets get their resize events only when shown
    pinEdges(&child, &container, EdgeInsets{1, 2, 3, 4});
    pinEdges(&sibling, &container, EdgeInsets{1, 2, 3, 4});
    // leading +2, trailing -4, top +1, bottom -3
    EXPECT_EQ(child.geometry(), QRect(QPoint(2, 1), QPoint(100 - 4 - 1, 80 - 3 - 1)));
    EXPECT_EQ(sibling.geometry(), QRect(QPoint(12, 21), QPoint(10 + 100 - 4 - 1, 20 + 80 - 3 - 1)));
    container.setGeometry(30, 40, 150, 60);
    EXPECT_EQ(child.geometry(), QRect(2, 1, 150 - 6, 60 - 4));
    EXPECT_EQ(sibling.geometry(), QRect(32, 41, 150 - 6, 60 - 4));
    pinEdges(&child, &container, EdgeInsets::zero());
    EXPECT_EQ(child.geometry(), container.rect());
}

TEST(ViewUtilities, DisablingAnimationsRunsTheChangesOnceBeforeReturning) {
    int runs = 0;
    disableAnimations([&runs] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(EdgeInsets::zero(), (EdgeInsets{0, 0, 0, 0}));
}

TEST(ViewUtilities, TextSystemGettersReachTheTextViewsOwnParts) {
    MirroredTextView textView;
    textView.setString(QStringLiteral("Hello"));
    textView.setTextContainerInset(QSizeF(5, 8));
    QWidget *asWidget = &textView;
    EXPECT_EQ(getTextStorage(asWidget), textView.textStorage());
    EXPECT_EQ(getTextStorage(asWidget)->string(), QStringLiteral("Hello"));
    EXPECT_EQ(&getLayoutManager(asWidget), &textView.mirror());
    EXPECT_EQ(&getTextContainer(asWidget), &textView.mirror().document());
    EXPECT_EQ(textContainerEdgeInsets(asWidget), (EdgeInsets{8, 5, 0, 0}));
}

TEST(ViewUtilitiesDeathTest, TextSystemGettersStopOnAViewThatIsNoTextView) {
    QWidget plain;
    EXPECT_DEATH((void)getTextStorage(&plain), "no text view");
}
