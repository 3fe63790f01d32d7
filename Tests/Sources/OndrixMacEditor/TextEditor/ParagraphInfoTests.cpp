/*
 * Drives the paragraph button beside the text and the panel it opens, using a text view, its ruler
 * and an inspector. A mouse position goes to the view, which finds the paragraph at that height,
 * notes it on the ruler and shows the button; the button's action opens the panel, whose own
 * buttons change the note. The steps build on each other: hover, press, then use the inspector,
 * which is not made before the panel needs it. After each action the tests let events settle
 * before they look.
 */
#include <QTest>
#include <gtest/gtest.h>
#include "OndrixMacEditor/SpringButton.h"
#include "OndrixMacEditor/TextEditor/Inspector/SectionTextViewInspectorController.h"
#include "OndrixMacEditor/TextEditor/ParagraphInfoPopover.h"
#include "OndrixMacEditor/TextEditor/SectionRulerView.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Sources/OndrixMacEditor/TextEditor/TextEditorTestSupport.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

using namespace texteditortest;
using platform::Range;

namespace {

/// A selected note with a ruler; the inspector is made on demand.
struct ParagraphInfoSession {
    QtSession session;
    SectionRulerView *ruler = nullptr;
    // Turns null by itself once the inspector is destroyed, so asserting it shows that one was
    // made and is still alive.
    QPointer<SectionTextViewInspectorController> lastInspector;

    explicit ParagraphInfoSession(const QStringList &paragraphs)
        : session(bodyNote(paragraphs)) {
        SectionTextView &view = *session.view;
        // Without a selected note the button stays hidden.
        view.sectionIsSelected = true;
        ruler = new SectionRulerView(view);
        // Runs when the view needs an inspector, not now. It captures this, so the fixture must be
        // neither copied nor moved while the view can call it.
        view.inspectorControllerMaker = [this] {
            auto *inspector = new SectionTextViewInspectorController;
            lastInspector = inspector;
            return inspector;
        };
        QtSession::settle();
    }
    [[nodiscard]] SectionTextView &view() const { return *session.view; }
    [[nodiscard]] SpringButton &button() const { return *ruler->paragraphInfoButton(); }
    /// The middle of a character's line, in the viewport.
    [[nodiscard]] QPointF pointAt(qsizetype character, qreal x = 20) const {
        const auto anchors = view().textRangeAnchors(Range(character, 1));
        return QPointF(x, anchors->firstLine);
    }
    // The range includes the closing line break, if there is one.
    [[nodiscard]] Range paragraph(qsizetype containing) const {
        return platform::paragraphRange(view().string(), containing);
    }
};

QStringList paragraphInfoNote() {
    return {QStringLiteral("First paragraph"), QStringLiteral("Second paragraph"), QStringLiteral("Third paragraph"),
            QStringLiteral("Fourth")};
}

} // namespace

TEST(ParagraphInfo, HoverOverTheRulerPicksTheParagraphAtThatHeight) {
    ParagraphInfoSession fixture(paragraphInfoNote());
    const qsizetype second = fixture.view().string().indexOf(QStringLiteral("Second"));
    // x = −8: over the ruler column, left of the text.
    fixture.view().updateParagraphInfoButton(fixture.pointAt(second + 3, -8));
    EXPECT_FALSE(fixture.button().isHidden());
    ASSERT_TRUE(fixture.ruler->rangeOfHoveringParagraph);
    EXPECT_EQ(*fixture.ruler->rangeOfHoveringParagraph, fixture.paragraph(second));
    // The button stands level with the paragraph.
    const auto anchors = fixture.view().textRangeAnchors(fixture.paragraph(second));
    // Takes the corner from the viewport to the view and from there to the ruler, because the
    // button's position is in ruler coordinates.
    const QPointF top = fixture.ruler->mapFromParent(fixture.view().viewport()->mapToParent(anchors->rect.topLeft()));
    EXPECT_EQ(fixture.button().y(), int(std::floor(top.y())));
    EXPECT_EQ(fixture.button().x(), SectionRulerView::buttonX);
}

TEST(ParagraphInfo, LeavingHidesWithAnimationOnce) {
    ParagraphInfoSession fixture(paragraphInfoNote());
    fixture.view().updateParagraphInfoButton(fixture.pointAt(2));
    ASSERT_TRUE(fixture.ruler->rangeOfHoveringParagraph);
    const QPointF outside(fixture.view().viewport()->width() + 50, 5);
    fixture.view().updateParagraphInfoButton(outside);
    EXPECT_FALSE(fixture.ruler->rangeOfHoveringParagraph);
    EXPECT_EQ(fixture.ruler->animatedHideCount(), 1);
    // No paragraph is noted any more, so there is nothing left to hide and the animation does not
    // start again.
    fixture.view().updateParagraphInfoButton(outside);
    EXPECT_EQ(fixture.ruler->animatedHideCount(), 1);
    EXPECT_TRUE(fixture.button().isHidden());
}

TEST(ParagraphInfo, NoButtonWithoutASelectedNoteOrFocus) {
    ParagraphInfoSession fixture(paragraphInfoNote());
    fixture.view().sectionIsSelected = false;
    fixture.view().updateParagraphInfoButton(fixture.pointAt(2));
    EXPECT_TRUE(fixture.button().isHidden());
    // Selected again, so that the missing focus is the sole reason for the hidden button below.
    fixture.view().sectionIsSelected = true;
    fixture.view().clearFocus();
    fixture.view().updateParagraphInfoButton(fixture.pointAt(2));
    EXPECT_TRUE(fixture.button().isHidden());
}

TEST(ParagraphInfo, HoverIsCoalescedBeforeTheButtonMoves) {
    ParagraphInfoSession fixture(paragraphInfoNote());
    const qsizetype third = fixture.view().string().indexOf(QStringLiteral("Third"));
    // updateRulerView waits for a timer, unlike the direct call in the other tests. Two positions
    // arrive before it fires and the later one wins; had the first been handled on its own, the
    // wait would end with the first paragraph's range.
    fixture.view().updateRulerView(fixture.pointAt(1));
    fixture.view().updateRulerView(fixture.pointAt(third + 1));
    EXPECT_TRUE(fixture.button().isHidden()) << "nothing happens before the timer";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.ruler->rangeOfHoveringParagraph.has_value(); }, 2000));
    EXPECT_EQ(*fixture.ruler->rangeOfHoveringParagraph, fixture.paragraph(third));
}

TEST(ParagraphInfo, SelectionOverThreeParagraphsMarksAllThree) {
    ParagraphInfoSession fixture(paragraphInfoNote());
    const QString text = fixture.view().string();
    const qsizetype second = text.indexOf(QStringLiteral("Second"));
    const qsizetype fourth = text.indexOf(QStringLiteral("Fourth"));
    // Runs from two characters into the second paragraph to two characters into the fourth. The
    // second argument is a length, hence the subtraction.
    fixture.session.select(Range(second + 2, fourth + 2 - (second + 2)));
    // The mouse over the first paragraph changes nothing: the selection rules.
    fixture.view().updateParagraphInfoButton(fixture.pointAt(1));
    ASSERT_TRUE(fixture.ruler->rangeOfHoveringParagraph);
    // Widened to whole paragraphs, which here reaches the end of the text, as the fourth is the
    // last.
    EXPECT_EQ(*fixture.ruler->rangeOfHoveringParagraph, Range(second, text.size() - second));
}

TEST(ParagraphInfo, SingleWidgetParagraphHasNoAnchors) {
    ParagraphInfoSession fixture({QStringLiteral("Above"), QString(QChar(0xFFFC)), QStringLiteral("Below")});
    const qsizetype widget = fixture.view().string().indexOf(QChar(0xFFFC));
    // Written straight into the text storage, so the view is asked to refresh before its anchors
    // are read.
    fixture.view().textStorage()->addAttribute(WidgetAttributeName::widgetType, QStringLiteral("table"), Range(widget, 1));
    fixture.view().refreshIfModelChanged();
    EXPECT_FALSE(fixture.view().textRangeAnchors(fixture.paragraph(widget)).has_value());
    EXPECT_TRUE(fixture.view().textRangeAnchors(fixture.paragraph(0)).has_value());
}

TEST(ParagraphInfo, OpeningFromAnotherParagraphMovesTheCaretToItsEnd) {
    ParagraphInfoSession fixture(paragraphInfoNote());
    // The caret is in the first paragraph and the mouse will be over the second; the caret moves
    // on opening because the two differ.
    fixture.session.select(Range(0, 0));
    const qsizetype second = fixture.view().string().indexOf(QStringLiteral("Second"));
    const Range paragraph = fixture.paragraph(second);
    fixture.view().updateParagraphInfoButton(fixture.pointAt(second + 1));
    ASSERT_FALSE(fixture.button().isHidden());

    emit fixture.button().action();
    QtSession::settle();
    // The range includes the line break, so one less than its end is the place behind the last
    // letter. The end itself would already be in the third paragraph.
    EXPECT_EQ(fixture.view().selectedRange(), Range(paragraph.end() - 1, 0));
    ASSERT_TRUE(fixture.lastInspector);
    EXPECT_EQ(fixture.lastInspector->paragraphRange, paragraph);
    EXPECT_EQ(fixture.lastInspector->paragraphStyle, ParagraphStyle::body(0));
    auto *popover = qobject_cast<ParagraphInfoPopover *>(fixture.view().paragraphInfoPopover.data());
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());

    // The button again closes the panel and gives the text view the focus back.
    emit fixture.button().action();
    QtSession::settle();
    EXPECT_TRUE(fixture.view().paragraphInfoPopover.isNull());
    EXPECT_TRUE(fixture.view().hasFocus());
}

TEST(ParagraphInfo, PanelChangesTheParagraphStyleAndKeysGoIntoTheNote) {
    ParagraphInfoSession fixture(paragraphInfoNote());
    const qsizetype second = fixture.view().string().indexOf(QStringLiteral("Second"));
    fixture.session.select(Range(second + 3, 0));
    fixture.view().updateParagraphInfoButton(fixture.pointAt(second + 1));
    emit fixture.button().action();
    QtSession::settle();
    ASSERT_TRUE(fixture.lastInspector);
    SectionTextViewInspectorController &inspector = *fixture.lastInspector;

    emit inspector.listStyleButtonNumbered->action();
    QtSession::settle();
    const auto editor = fixture.view().sectionTextViewEditor();
    // Looked up again, because a list marker can shift the text and make the earlier position
    // wrong.
    EXPECT_EQ(editor->paragraphStyles(Range(fixture.view().string().indexOf(QStringLiteral("Second")), 1)),
              QList<ParagraphStyle>{ParagraphStyle::list(ListStyle::numbered, 0)});
    EXPECT_EQ(editor->paragraphStyles(Range(0, 1)), QList<ParagraphStyle>{ParagraphStyle::body(0)});

    // None of the note's words contains a z, so finding one means the key reached the text. The
    // event may live on the stack, as sendEvent delivers it before returning.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QCoreApplication::sendEvent(&inspector, &key);
    QtSession::settle();
    EXPECT_TRUE(fixture.view().paragraphInfoPopover.isNull());
    EXPECT_TRUE(fixture.view().string().contains(QStringLiteral("z"))) << fixture.view().string().toStdString();
}

TEST(ParagraphInfo, StarFromThePanelTagsTheParagraph) {
    ParagraphInfoSession fixture(paragraphInfoNote());
    fixture.view().updateParagraphInfoButton(fixture.pointAt(1));
    fixture.session.select(Range(2, 0));
    emit fixture.button().action();
    QtSession::settle();
    ASSERT_TRUE(fixture.lastInspector);
    EXPECT_FALSE(fixture.lastInspector->isStarred);
    emit fixture.lastInspector->insertButtonStar->action();
    QtSession::settle();
    const auto editor = fixture.view().sectionTextViewEditor();
    EXPECT_TRUE(editor->paragraph(0, QStringLiteral("star")));
    // The tag must stay with the paragraph that holds the caret and not spread to the next.
    EXPECT_FALSE(editor->paragraph(fixture.view().string().indexOf(QStringLiteral("Second")), QStringLiteral("star")));
}

TEST(ParagraphInfo, SetUpMakesOneRulerBesideTheText) {
    // A bare session is used, since ParagraphInfoSession makes a ruler of its own, which would
    // spoil the count at the end.
    QtSession session(bodyNote({QStringLiteral("text")}));
    session.view->awake();
    SectionRulerView *ruler = session.view->rulerView();
    ASSERT_TRUE(ruler);
    EXPECT_EQ(session.view->rulerWidth(), SectionRulerView::ruleThickness);
    EXPECT_EQ(ruler->width(), int(SectionRulerView::ruleThickness));
    EXPECT_TRUE(ruler->paragraphInfoButton()->isHidden());
    session.view->awake();
    EXPECT_EQ(session.view->findChildren<SectionRulerView *>().size(), 1);
}

TEST(ParagraphInfo, DateFromThePanelClosesItAndInsertsAtTheCaret) {
    ParagraphInfoSession fixture(paragraphInfoNote());
    fixture.session.select(Range(5, 0));
    fixture.view().updateParagraphInfoButton(fixture.pointAt(1));
    emit fixture.button().action();
    QtSession::settle();
    ASSERT_TRUE(fixture.lastInspector);
    const QString before = fixture.view().string();
    emit fixture.lastInspector->insertButtonDate->action();
    QtSession::settle();
    EXPECT_TRUE(fixture.view().paragraphInfoPopover.isNull());
    EXPECT_GT(fixture.view().string().size(), before.size());
    // before.mid(5) is what stood behind the caret. The text has grown and still ends with it, so
    // the date went in ahead of it.
    EXPECT_TRUE(fixture.view().string().endsWith(before.mid(5)));
}

TEST(ParagraphInfo, StyleOfTheEmptyLastParagraphReachesTheTypingAttributes) {
    ParagraphInfoSession fixture({QStringLiteral("Text")});
    fixture.session.select(Range(4, 0));
    fixture.session.key(Qt::Key_Return, {}, QStringLiteral("\r"));
    const qsizetype end = fixture.view().string().size();
    ASSERT_EQ(fixture.view().string(), QStringLiteral("Text\n"));
    ASSERT_EQ(fixture.view().selectedRange(), Range(end, 0));
    // Takes a text position instead of a mouse point, because the empty paragraph has no character
    // for pointAt to measure. "Text" and a line break make 5 characters, so the expected range
    // starts at 5 with length 0.
    fixture.view().updateParagraphInfoButton(end, 0, true);
    ASSERT_TRUE(fixture.ruler->rangeOfHoveringParagraph);
    EXPECT_EQ(*fixture.ruler->rangeOfHoveringParagraph, Range(end, 0));
    emit fixture.button().action();
    QtSession::settle();
    ASSERT_TRUE(fixture.lastInspector);
    emit fixture.lastInspector->listStyleButtonChecklist->action();
    QtSession::settle();
    const auto editor = fixture.view().sectionTextViewEditor();
    // An empty paragraph has no character to carry a style, so the style has to be held in the
    // typing attributes for the next text typed. The paragraph above stays body text.
    EXPECT_EQ(editor->paragraphStyleInTypingAttributes(fixture.view().typingAttributes()),
              std::optional(ParagraphStyle::checklist(0, false)));
    EXPECT_EQ(editor->paragraphStyles(Range(0, 1)), QList<ParagraphStyle>{ParagraphStyle::body(0)});
}
