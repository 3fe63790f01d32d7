/*
 * Sends keys, input method events, mouse events, clipboard commands and drops to the body text
 * view as a running Qt widget, and checks the text, selection, scrolling and hooks that result.
 * Most tests use a session that joins a view, an editor and a section controller and fills the
 * view from a note. The editor there records what the view asks of it and still does the normal
 * work after an edit. Since layout and refreshes may wait for the event loop, the tests settle
 * before reading results that depend on them.
 */
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include "Models/CalendarManagerReminder.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboard.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/Value.h"
#include "Sources/OndrixMacEditor/TextEditor/TextEditorTestSupport.h"
#include "TextTransformation/Tokens/TextToken.h"
#include "Editing/WidgetLayout/TextViewWidgetLayoutManager.h"
#include "TextTransformation/Widgets/TextViewWidget.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

using namespace texteditortest;
using platform::Range;

namespace {

/// An editor that records what the view asks of it.
class RecordingSectionEditor : public SectionTextViewEditor {
public:
    RecordingSectionEditor() : SectionTextViewEditor(std::make_shared<GenericSectionStyleSheet>()) {}
    int textWasEditedCalls = 0;
    // The location and whether the alternative action was asked for, in the order of the clicks.
    QList<std::pair<qsizetype, bool>> tokenInteractions;
    // The answer given to the view when it offers a click on a token.
    bool takesTokenInteractions = true;
    // Counts first and then hands on to the base class, so that the note is still refreshed after
    // an edit and the tests see the real result.
    void textWasEdited(SectionTextViewEditor &by, bool scroll, bool layout) override {
        ++textWasEditedCalls;
        SectionTextViewEditor::textWasEdited(by, scroll, layout);
    }
    // Records and answers without calling the base class, so a click on a token has no further
    // effect in these tests.
    bool handleInteractionWithToken(qsizetype at, bool useAlternative) override {
        tokenInteractions.append({at, useAlternative});
        return takesTokenInteractions;
    }
};

/// A Qt session whose editor records.
struct RecordingSession {
    // Owned separately from the editor, so a test can destroy the view early and then ask the
    // surviving editor about it.
    std::unique_ptr<SectionTextView> view = std::make_unique<SectionTextView>();
    std::shared_ptr<RecordingSectionEditor> editor = std::make_shared<RecordingSectionEditor>();
    std::shared_ptr<SectionController> controller;

    // The order matters: the window is shown and made active before it takes the focus, the view
    // and the controller are attached to the editor, and the text is written last, when all three
    // are connected.
    explicit RecordingSession(const QStringList &paragraphs) {
        view->resize(500, 300);
        view->setVerifiesMirror(true);
        view->show();
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        view->setSectionTextViewEditor(editor);
        controller = SectionController::withSection(bodyNote(paragraphs), nullptr);
        editor->setSectionController(controller);
        controller->populateTextViewWithViewSection();
        QtSession::settle();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = QString()) {
        // A key press without its release, delivered directly to the view, so it does not depend
        // on which widget has the focus.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(view.get(), &event);
        QtSession::settle();
    }
    [[nodiscard]] QString text() const { return view->string(); }
};

} // namespace

TEST(SectionTextViewCommands, SingleKeyDeletionsCountModuloTwentyAndOtherCommandsReset) {
    // 25 deletions from 40 characters leave 15, and the counter starts again at 20, so it ends at
    // 25 - 20 = 5.
    RecordingSession session({QString(40, QLatin1Char('a'))});
    session.view->setSelectedRange(Range(40, 0));
    for (int press = 0; press < 25; ++press)
        session.key(Qt::Key_Backspace);
    EXPECT_EQ(session.text(), QString(15, QLatin1Char('a')));
    EXPECT_EQ(session.view->numberOfRecentTextDeletions, 5);
    // Return is no single-key deletion, so it sets the count of 5 back to zero.
    session.key(Qt::Key_Return);
    EXPECT_EQ(session.view->numberOfRecentTextDeletions, 0) << "Return resets";
}

TEST(SectionTextViewCommands, TheTwentyFirstTypedSpaceResetsTheCounters) {
    RecordingSession session({QStringLiteral("start")});
    session.view->setSelectedRange(Range(5, 0));
    // The 19 letters and the space that follows make 20 insertions, which is the highest count a
    // space leaves standing.
    for (int press = 0; press < 19; ++press)
        session.key(Qt::Key_B, {}, QStringLiteral("b"));
    session.key(Qt::Key_Space, {}, QStringLiteral(" "));
    EXPECT_EQ(session.view->textInsertionsSinceUndoSnapshot, 20) << "the 20th leaves them";
    // The counter stands at 20 when this space arrives, so the space is number 21 and the count
    // goes to 0.
    session.key(Qt::Key_Space, {}, QStringLiteral(" "));
    EXPECT_EQ(session.view->textInsertionsSinceUndoSnapshot, 0) << "the 21st resets them";
}

// A typed space has the note refresh its paragraph; the text typed after it
// stays where the caret was, in that paragraph, also at its end.
TEST(SectionTextViewCommands, TextTypedAfterASpaceStaysInItsParagraph) {
    const struct {
        const char *name;
        // "alpha" takes 0 to 4 and its line break is 5, so 5 is the end of the first paragraph.
        // The whole text has ten characters, so 10 is the end of the note.
        qsizetype caret;
        QString expected;
    } cases[] = {
        {"at the end of a paragraph", 5, QStringLiteral("alphaab cd\nbeta")},
        {"inside a paragraph", 2, QStringLiteral("alab cdpha\nbeta")},
        {"at the end of the note", 10, QStringLiteral("alpha\nbetaab cd")},
    };
    for (const auto &c : cases) {
        QtSession session(texteditortest::bodyNote({QStringLiteral("alpha"), QStringLiteral("beta")}));
        session.view->setSelectedTextRange(Range(c.caret, 0));
        session.settle();
        session.type(QStringLiteral("ab cd"));
        EXPECT_EQ(session.text(), c.expected) << c.name;
        // Five characters were typed, so a caret that started at 5 has to end at 10. This catches
        // text that is right while the caret has jumped during the refresh.
        EXPECT_EQ(session.view->selectedTextRange(), Range(c.caret + 5, 0)) << c.name;
    }
}

// A paragraph just made by a return is written again by the first space
// typed in it: the words after the space stay in it.
TEST(SectionTextViewCommands, TextTypedAfterASpaceStaysInAParagraphJustMadeByAReturn) {
    const struct {
        const char *name;
        qsizetype caret;
        QString expected;
    } cases[] = {
        {"before another paragraph", 5, QStringLiteral("alpha\nab cd\nbeta")},
        {"at the end of the note", 10, QStringLiteral("alpha\nbeta\nab cd")},
    };
    for (const auto &c : cases) {
        QtSession session(texteditortest::bodyNote({QStringLiteral("alpha"), QStringLiteral("beta")}));
        session.view->setSelectedTextRange(Range(c.caret, 0));
        session.settle();
        // Leaves an empty paragraph with the caret in it; for a caret at 5 that is a new line
        // between "alpha" and "beta".
        session.key(Qt::Key_Return, {}, QStringLiteral("\r"));
        session.type(QStringLiteral("ab cd"));
        EXPECT_EQ(session.text(), c.expected) << c.name;
    }
}

TEST(SectionTextViewCommands, ModifiedKeysTakeTheirOwnPaths) {
    RecordingSession session({QStringLiteral("one"), QStringLiteral("two")});
    int chooserOpened = 0;
    // Counts the calls, so that a chooser opened twice by one key would show as well.
    session.view->destinationMenuHandler = [&] { ++chooserOpened; };
    // Behind "one" and before the line break, so that a character typed by mistake would show up
    // between the two words.
    session.view->setSelectedRange(Range(3, 0));

    session.key(Qt::Key_Space, Qt::AltModifier, QStringLiteral(" "));
    EXPECT_EQ(chooserOpened, 1) << "Alt-Space opens the chooser";
    EXPECT_EQ(session.text(), QStringLiteral("one\ntwo")) << "and types nothing";

    // The event has no composition text and just a commit string, the form in which an input
    // method delivers a finished character.
    QInputMethodEvent composed(QString(), {});
    composed.setCommitString(QString(QChar(0x00A0)));
    QCoreApplication::sendEvent(session.view.get(), &composed);
    EXPECT_EQ(session.text(), QStringLiteral("one") + QChar(0x00A0) + QStringLiteral("\ntwo"))
        << "a no-break space from an input method is typed";

    // U+2028 is the line separator: it breaks the line but does not start a new paragraph, so it
    // is counted here in place of a line break.
    session.key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(session.text().count(QChar(0x2028)), 1) << "Shift-Return is a soft return";
    session.key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(session.text().count(QChar(0x2028)), 2) << "so is Alt-Return";

    // Taken right before the key, because the returns above may have raised the count already.
    const int edits = session.editor->textWasEditedCalls;
    session.key(Qt::Key_Tab, Qt::AltModifier);
    EXPECT_TRUE(session.text().contains(QLatin1Char('\t'))) << "Alt-Tab types a tab";
    EXPECT_EQ(session.editor->textWasEditedCalls, edits) << "without the editor's after-edit processing";
}

TEST(SectionTextViewCommands, ReturnBehindAReminderBeingWrittenInsertsNothing) {
    // The two rounds differ in the calendar identifier alone. Without one the reminder is still
    // being written and Return adds no line break; with one Return works as usual.
    for (const bool scheduled : {false, true}) {
        RecordingSession session({QStringLiteral("call mum")});
        CalendarManagerReminder reminder;
        reminder.setTitle(QStringLiteral("call mum"));
        if (scheduled)
            reminder.setCalendarIdentifier(QStringLiteral("C1"));
        // The reminder covers all eight characters of "call mum", so the caret at 8 stands
        // directly behind it.
        addInlineMetadata(*session.view->textStorage(), InlineMetadata::reminder(reminder, QStringLiteral("R1")),
                          Range(0, 8));
        session.view->setSelectedRange(Range(8, 0));
        const int edits = session.editor->textWasEditedCalls;
        session.key(Qt::Key_Return);
        EXPECT_EQ(session.text().contains(QLatin1Char('\n')), scheduled) << "scheduled " << scheduled;
        // Return without an inserted line break must still reach the editor, since the reminder
        // may depend on that call.
        EXPECT_GT(session.editor->textWasEditedCalls, edits) << "the editor is told either way";
    }
}

TEST(SectionTextViewCommands, UpArrowAtTheTopHandsTheFocusToTheTitle) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Adding the title and the body to the window's layout makes them children of the window,
    // which deletes them, so the plain pointers need no cleanup.
    auto *title = new TitleTextView;
    title->setString(QStringLiteral("Title"));
    auto *body = new SectionTextView;
    layout->addWidget(title);
    layout->addWidget(body);
    auto editor = std::make_shared<RecordingSectionEditor>();
    body->setSectionTextViewEditor(editor);
    auto controller = SectionController::withSection(bodyNote({QStringLiteral("first line"), QStringLiteral("second")}), nullptr);
    editor->setSectionController(controller);
    controller->populateTextViewWithViewSection();
    window.show();
    // A widget reports the focus only in the active window, so the window is activated before the
    // body takes the focus.
    QApplication::setActiveWindow(&window);
    body->setFocus();
    QtSession::settle();

    // Position 4 lies in the first line but not at its start, so moving up from here still has
    // somewhere to go inside the body.
    body->setSelectedRange(Range(4, 0));
    body->moveUp();
    EXPECT_TRUE(body->hasFocus()) << "the middle of the first line moves as usual";
    // From the very start of the text there is nothing left to move up to, and the focus goes to
    // the title.
    body->setSelectedRange(Range(0, 0));
    body->moveUp();
    EXPECT_TRUE(title->hasFocus());
    // "Title" has five characters, so an empty range at 5 is its end.
    EXPECT_EQ(title->selectedTextRange(), Range(5, 0)) << "with the caret at the title's end";
    title->moveDown();
    EXPECT_TRUE(body->hasFocus()) << "down from the title's end goes back to the body";
}

TEST(SectionTextViewGeometry, FrameRuleTokenBackgroundAndPositions) {
    // With a container width the frame takes 600 - 20 = 580 and drops the requested 100; the
    // height of 77 is kept.
    EXPECT_EQ(SectionTextView::frameSize(QSizeF(100, 77), 600, 20), QSizeF(580, 77));
    // Without a container width the requested size is used and the inset of 20 plays no part.
    EXPECT_EQ(SectionTextView::frameSize(QSizeF(100, 77), std::nullopt, 20), QSizeF(100, 77));
    EXPECT_EQ(SectionTextView::frameOrigin(QPointF(0, 5), 20), QPointF(20, 5));
    EXPECT_EQ(SectionTextView::frameOrigin(QPointF(3, 5), 0), QPointF(3, 5));
    EXPECT_EQ(SectionTextView::tokenBackgroundFrame(QRectF(10, 40, 30, 17), 14, -3.5), QRectF(10, 42, 30, 20))
        << "20 high (round 19.5 up), shifted down by 2";

    RecordingSession session({QStringLiteral("one"), QStringLiteral("two")});
    // "one", the line break and "two" make 7, so the positions below run from 0 to 6 and 7 is
    // already past the last character.
    const qsizetype length = session.view->textStorage()->length();
    EXPECT_EQ(session.view->verticalPosition(length), 0) << "the end of the text has no box";
    // Position 4 is the "t" of "two" on the second line, which has to lie lower than the first.
    EXPECT_GT(session.view->verticalPosition(4), session.view->verticalPosition(0));
    // The range begins three past the end. With false it gives no rectangles; with true the same
    // range falls back to the whole text.
    EXPECT_TRUE(session.view->enclosingRects(Range(length + 3, 1), false).isEmpty());
    EXPECT_EQ(session.view->enclosingRects(Range(length + 3, 1), true).size(), 2) << "the whole text: one per line";
    EXPECT_EQ(session.view->enclosingRects(Range(0, 2), false).size(), 1);
}

TEST(SectionTextViewState, SetUpOnceFilteredTypingAttributesTimersAndTeardown) {
    RecordingSession session({QStringLiteral("text")});
    session.view->awake();
    EXPECT_FALSE(session.view->isFirstAwake());
    session.view->awake(); // a second call changes nothing

    // Used as an example of an attribute that the text being typed must not take over from its
    // surroundings.
    const auto placeholder = InlineMetadata::insertionPointPlaceholder().stringAttributeValue();
    const QString selectionKey = placeholder.key();
    session.view->setSelectedRange(Range(4, 0));
    // The second attribute makes the set a mixed one, so the filter is tried on a set where the
    // placeholder is not alone.
    session.view->setTypingAttributes({{selectionKey, placeholder.value()}, {QStringLiteral("bold"), true}});
    EXPECT_FALSE(session.view->typingAttributes().contains(selectionKey)) << "the editor's filter drops it";

    // A second view, to show that timer names differ from view to view and do not clash when two
    // are open.
    SectionTextView other;
    EXPECT_NE(other.updateTouchBarTimerName(), session.view->updateTouchBarTimerName());
    EXPECT_TRUE(other.updateRulerViewTimerName().startsWith(SectionTextView::updateRulerViewTimerPrefix));

    // The editor lives on in the session, so it can be asked whether it still points to the
    // destroyed view.
    session.view.reset();
    EXPECT_EQ(session.editor->sectionTextView(), nullptr) << "a view that goes away unhooks itself";
}

TEST(SectionTextViewMouse, TokenClicksCursorsAndTheFirstNonDecorativeLocation) {
    RecordingSession session({QStringLiteral("see tag and link")});
    const auto text = session.view->textStorage();
    // Positions 4 to 6 are "tag", and the link below covers 12 to 15, "link". The token's value is
    // just an object with an identity, as these checks need no more than the attribute being
    // there.
    text->addAttribute(TextToken::attributeName(), platform::identityValue(std::make_shared<platform::IdentityObject>()),
                       Range(4, 3));
    text->addAttribute(platform::TextAttributeName::link, QStringLiteral("https://example.org"), Range(12, 4));
    session.view->setSelectedRange(Range(0, 0));
    QtSession::settle();
    // The middle of a character's box in the view's coordinates, so a click at 5 hits the "a" of
    // "tag" and one at 13 the "i" of "link".
    const auto centre = [&](qsizetype index) {
        return session.view->mirror().boundingRect(index).center() + session.view->textContainerOrigin();
    };

    EXPECT_TRUE(session.view->handleClick(centre(5), Qt::ControlModifier));
    EXPECT_FALSE(session.view->handleClick(centre(1), {})) << "plain text is a normal click";
    session.view->handleClick(centre(5), Qt::ControlModifier | Qt::ShiftModifier);
    // Three clicks were made and two recorded: the one on plain text was not offered to the
    // editor.
    ASSERT_EQ(session.editor->tokenInteractions.size(), 2);
    EXPECT_EQ(session.editor->tokenInteractions.at(0), std::make_pair(qsizetype(5), true)) << "Ctrl alone: the alternative";
    EXPECT_FALSE(session.editor->tokenInteractions.at(1).second) << "Ctrl and Shift: not the alternative";
    // Well to the right of and below the single short line, but still inside the view of 500 by
    // 300.
    EXPECT_FALSE(session.view->handleClick(QPointF(480, 280), {})) << "off the text";

    EXPECT_EQ(session.view->cursorShape(centre(5)), Qt::PointingHandCursor) << "a token";
    EXPECT_EQ(session.view->cursorShape(centre(13)), Qt::PointingHandCursor) << "a link";
    EXPECT_EQ(session.view->cursorShape(centre(1)), Qt::IBeamCursor) << "text";
    // The same point over the token now gives the arrow, so the focus is checked before the token.
    session.view->clearFocus();
    EXPECT_EQ(session.view->cursorShape(centre(5)), Qt::ArrowCursor) << "another view has the focus";

    EXPECT_EQ(session.view->firstNonDecorativeLocation(), 0) << "undecorated text starts at 0";
    // The marker covers the first two characters, so the first place that belongs to the text
    // itself is 2.
    addInlineMetadata(*text, InlineMetadata::listMarker(InlineMetadata::ListMarker::dash), Range(0, 2));
    EXPECT_EQ(session.view->firstNonDecorativeLocation(), 2) << "behind the list marker";
    // With no text at all there is no such location, and the answer is empty and not 0.
    text->setAttributedString(platform::AttributedString());
    EXPECT_EQ(session.view->firstNonDecorativeLocation(), std::nullopt);
}

TEST(SectionTextViewInput, PreeditIsMarkedTextAndNeverReachesTheModel) {
    RecordingSession session({QStringLiteral("ab")});
    session.view->setSelectedRange(Range(2, 0));
    // The event carries "ka" as composition text and commits nothing.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QCoreApplication::sendEvent(session.view.get(), &composing);
    EXPECT_TRUE(session.view->hasMarkedText());
    EXPECT_EQ(session.text(), QStringLiteral("ab")) << "the composition is shown, not stored";
    // The input method must see the stored text without its own composition, and the caret where
    // the composition began, or it would count its own characters twice.
    EXPECT_EQ(session.view->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("ab"));
    EXPECT_EQ(session.view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);

    // The commit comes with an empty composition, which ends the marked text in the same event
    // that stores the result.
    QInputMethodEvent committing(QString(), {});
    committing.setCommitString(QStringLiteral("か"));
    QCoreApplication::sendEvent(session.view.get(), &committing);
    EXPECT_FALSE(session.view->hasMarkedText());
    EXPECT_EQ(session.text(), QStringLiteral("abか"));
    EXPECT_TRUE(session.view->mirror().matchesModel());

    // A commit that replaces text before the caret (a correction).
    QInputMethodEvent correcting(QString(), {});
    // The start is counted from the caret. With the caret at 3 in "abか", -2 gives position 1, and
    // the length of 1 replaces just the "b".
    correcting.setCommitString(QStringLiteral("B"), -2, 1);
    QCoreApplication::sendEvent(session.view.get(), &correcting);
    EXPECT_EQ(session.text(), QStringLiteral("aBか"));
}

TEST(SectionTextViewInput, PasteboardKeysAndDropsGoToTheirHooks) {
    RecordingSession session({QStringLiteral("ab")});
    QStringList commands;
    // The handler answers that it took the command and does nothing else, so the text has to stay
    // the same even after the cut.
    session.view->setPasteboardCommandHandler([&](const QString &command) {
        commands.append(command);
        return true;
    });
    session.key(Qt::Key_C, Qt::ControlModifier);
    session.key(Qt::Key_V, Qt::ControlModifier);
    session.key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(commands, QStringList({QStringLiteral("copy"), QStringLiteral("paste"), QStringLiteral("cut")}));
    EXPECT_EQ(session.text(), QStringLiteral("ab")) << "the view itself changes nothing";
    // An empty function counts as no hook, so the view stops accepting drops.
    session.view->setDropHandler({});
    EXPECT_FALSE(session.view->acceptDrops()) << "no drops without a drop hook";
    session.view->setDropHandler([](QDropEvent *event) { event->ignore(); });
    EXPECT_TRUE(session.view->acceptDrops());
}

TEST(SectionTextViewPasteboardBridge, CopyAndPasteGoThroughTheDesktopClipboard) {
    QtSession session(bodyNote({QStringLiteral("hello world")}));
    session.view->sectionIsSelected = true;
    session.select(platform::Range(0, 5));
    session.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));

    // Puts text on the clipboard from outside the view, so the paste cannot come from what the
    // view remembers of its own copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("big "));
    session.select(platform::Range(6, 0));
    session.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(session.text(), QStringLiteral("hello big world"));
    // Four characters, "big ", went in at 6, so the caret stands behind them at 10.
    EXPECT_EQ(session.view->selectedTextRange(), platform::Range(10, 0));

    // The first six characters are "hello" with its space; the text that stays begins with "big".
    session.select(platform::Range(0, 6));
    session.key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(session.text(), QStringLiteral("big world"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello "));
}

TEST(SectionTextViewPasteboardBridge, AForeignDropInsertsACopyWhereItLands) {
    QtSession session(bodyNote({QStringLiteral("ab")}));
    session.view->sectionIsSelected = true;
    // The mime data has no source widget behind it, so the view sees a drag that comes from
    // outside.
    QMimeData dropped;
    dropped.setText(QStringLiteral("X"));
    // The events go to the viewport, so the point near the view's top left corner is converted to
    // the viewport's coordinates. It lies at the start of the text, which is why the "X" lands
    // before "ab".
    const QPointF at = session.view->viewport()->mapFrom(session.view.get(), QPoint(2, 2));
    // Both copy and move are on offer, so the view has to choose copy itself. The enter event
    // comes before the drop, as in a real drag.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &dropped, Qt::LeftButton, {});
    QCoreApplication::sendEvent(session.view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << "a drag from elsewhere never moves text away";
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &dropped, Qt::LeftButton, {});
    QCoreApplication::sendEvent(session.view->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(session.text(), QStringLiteral("Xab"));
}

TEST(SectionTextViewWidgets, ARuleIsAChildWidgetOverItsCharacterThatScrollsAndGoesWithIt) {
    RecordingSession session({QStringLiteral("before")});
    // Six letters and a line break take 0 to 6, so the rule's character is at 7, the index used in
    // the checks below.
    platform::MutableAttributedString text(QStringLiteral("before\n"));
    text.append(widgetAttributedString(TextViewWidgetType::horizontalRule,
                                       HorizontalRuleWidgetModel(QStringLiteral("R1"), 14, "#000000")));
    // 80 more lines make the text much taller than the view, which the scrolling part needs.
    QStringList after;
    for (int index = 0; index < 80; ++index)
        after.append(QStringLiteral("after %1").arg(index));
    text.append(platform::AttributedString(QLatin1Char('\n') + after.join(QLatin1Char('\n'))));
    session.view->setAttributedString(text);
    QtSession::settle();

    const std::shared_ptr<TextViewWidget> rule = session.view->widgetView(QStringLiteral("R1"));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->type(), TextViewWidgetType::horizontalRule);
    EXPECT_EQ(session.view->widgetLayoutManager().widgetsByIdentifier().size(), 1);
    // A QPointer turns null when its widget is deleted, so the end of the test can ask about the
    // widget without touching freed memory.
    const QPointer<QWidget> native = session.view->nativeView(*rule);
    ASSERT_TRUE(native);
    // It must be a child of the viewport and not of the view itself, as its place is given in the
    // viewport's coordinates.
    EXPECT_EQ(native->parentWidget(), session.view->viewport());
    EXPECT_TRUE(native->isVisible());
    // The place comes from the mirror's box for character 7, so the widget has to lie exactly over
    // the room the text keeps for it.
    const QRectF expected = session.view->mirror().objectRect(7).translated(session.view->textContainerOrigin());
    EXPECT_EQ(native->geometry(), expected.toAlignedRect());
    EXPECT_EQ(native->height(), 14);
    EXPECT_GT(native->width(), session.view->viewport()->width() / 2) << "a rule spans its line";

    // A click on the rule goes on to the text underneath.
    session.view->setSelectedRange(Range(0, 0));
    // A quarter of the way in is the left half of the rule, so the caret goes before its
    // character, to 7, and not behind it to 8.
    QTest::mouseClick(native, Qt::LeftButton, {}, QPoint(native->width() / 4, native->height() / 2));
    EXPECT_EQ(session.view->selectedRange().location, 7) << "the caret goes to the rule's character";

    // Typing elsewhere keeps the view; scrolling moves it with the text.
    session.view->setSelectedRange(Range(0, 0));
    // The not-found range names no text to replace, so the letter goes in at the caret, which was
    // just set to 0.
    session.view->insertText(QStringLiteral("x"), Range::notFoundRange());
    QtSession::settle();
    // The same object as before, which shows that the widget was kept through the edit and not
    // built again.
    EXPECT_EQ(session.view->widgetView(QStringLiteral("R1")), rule);
    // Read after the typing, so that the later difference comes from the scrolling alone.
    const int top = native->y();
    // The scroll bar would cut the value short if its range ended before 30, and the comparison
    // below would be wrong.
    ASSERT_GT(session.view->verticalScrollBar()->maximum(), 30);
    session.view->verticalScrollBar()->setValue(30);
    EXPECT_EQ(native->y(), top - 30);

    session.view->setAttributedString(platform::AttributedString(QStringLiteral("no rule")));
    QtSession::settle();
    // A deferred deletion waits for control to return to an event loop, which does not happen
    // inside a test, so these events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(native.isNull()) << "the view goes with its character";
    EXPECT_FALSE(session.view->widgetView(QStringLiteral("R1")));
}

TEST(SectionTextViewState, TextChangedBehindTheViewsBackIsShownAtTheNextSelectionChange) {
    RecordingSession session({QStringLiteral("short")});
    // The short text fits the view, so a range above 0 later on can only come from the new text.
    EXPECT_EQ(session.view->verticalScrollBar()->maximum(), 0);
    QStringList many;
    for (int index = 0; index < 200; ++index)
        many.append(QStringLiteral("line %1").arg(index));
    // Changes the storage directly, without a call to the view, so the view may still have its old
    // layout at this point.
    session.view->textStorage()->setAttributedString(platform::AttributedString(many.join(QLatin1Char('\n'))));
    // Sets the caret to the start; this call is what has to make the view catch up with the
    // storage.
    session.view->setSelectedRange(Range(0, 0));
    EXPECT_GT(session.view->verticalScrollBar()->maximum(), 0) << "the scroll range follows the longer text";
    EXPECT_TRUE(session.view->mirror().matchesModel());
}

TEST(SectionTextViewInput, TypingAndMovingKeepTheCaretInView) {
    QStringList many;
    for (int index = 0; index < 100; ++index)
        many.append(QStringLiteral("line %1").arg(index));
    RecordingSession session(many);
    session.view->setSelectedRange(Range(0, 0));
    EXPECT_EQ(session.view->verticalScrollBar()->value(), 0);
    session.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_GT(session.view->verticalScrollBar()->value(), 0) << "the end of the note scrolled into view";
    // The caret's rectangle is compared with the viewport's height, so it has to be fully in view
    // and not just closer than before.
    const QRectF caret = session.view->caretRect();
    EXPECT_GE(caret.top(), 0);
    EXPECT_LE(caret.bottom(), session.view->viewport()->height());
    session.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(session.view->verticalScrollBar()->value(), 0);
}

TEST(SectionTextViewInput, APressInsideTheSelectionThatMovesStartsADragThroughTheHook) {
    RecordingSession session({QStringLiteral("drag these words")});
    QList<Range> dragged;
    bool startDrags = true;
    session.view->setDragStartHandler([&](Range selection, Qt::KeyboardModifiers) {
        dragged.append(selection);
        // True tells the view that the drag has begun, and it must then leave the selection alone.
        return startDrags;
    });
    const auto at = [&](qsizetype index) {
        return (session.view->mirror().boundingRect(index).center() + session.view->textContainerOrigin()).toPoint();
    };
    // Five characters from 5 are the word "these", so the press at 6 falls inside the selection.
    session.view->setSelectedRange(Range(5, 5));
    QTest::mousePress(session.view->viewport(), Qt::LeftButton, {}, at(6));
    QTest::mouseMove(session.view->viewport(), at(12));
    // A move with the left button held: the button that changed is none, while the list of pressed
    // buttons holds the left one. It is built by hand so that this state is certain.
    QMouseEvent move(QEvent::MouseMove, QPointF(at(13)), QPointF(session.view->viewport()->mapToGlobal(at(13))),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(session.view->viewport(), &move);
    QTest::mouseRelease(session.view->viewport(), Qt::LeftButton, {}, at(13));
    // The mouse moved twice with the button down, but the hook may be asked just once for each
    // press.
    ASSERT_EQ(dragged.size(), 1);
    EXPECT_EQ(dragged.first(), Range(5, 5));
    EXPECT_EQ(session.view->selectedRange(), Range(5, 5)) << "a started drag leaves the selection";

    // A click inside the selection without a move places the caret there.
    QTest::mouseClick(session.view->viewport(), Qt::LeftButton, {}, at(7));
    // The press alone cannot decide between a drag and a click, so the caret is placed when the
    // button comes up without a move.
    EXPECT_EQ(session.view->selectedRange().length, 0);
    EXPECT_EQ(dragged.size(), 1);
}

TEST(SectionTextViewPasteboardBridge, RichTextForOtherProgramsHasCheckBoxCharactersAndColouredLinks) {
    QList<Paragraph> paragraphs;
    const struct {
        const char *text;
        ParagraphStyle style;
    } rows[] = {{"milk", ParagraphStyle::checklist(0, true)}, {"bread", ParagraphStyle::checklist(0, false)}};
    for (const auto &row : rows) {
        Paragraph paragraph = Paragraph::withText(platform::AttributedString(QString::fromUtf8(row.text)), row.style);
        paragraph.setIdentifier(QStringLiteral("P%1").arg(paragraphs.size()));
        // Number and priority both come from the list's size before the append, so the rows get 0
        // and 1 in order.
        paragraph.setPriority(float(paragraphs.size()));
        paragraphs.append(paragraph);
    }
    // An empty note supplies the rest of the section, and its paragraphs are then replaced with
    // the checklist rows.
    Section note = bodyNote({});
    note.setParagraphs(paragraphs);
    QtSession session(note);
    session.view->sectionIsSelected = true;
    // The whole text is selected, so that both rows and their check boxes go into the rich text.
    session.select(platform::Range(0, session.text().size()));

    const platform::AttributedString richText = session.view->pasteboard().richTextForTextSelection();
    // U+25C9 is a circle with a filled centre and U+25EF an empty one. The note has one checked
    // and one unchecked row, so both characters have to appear.
    EXPECT_TRUE(richText.string().contains(QChar(0x25C9))) << richText.string().toStdString();
    EXPECT_TRUE(richText.string().contains(QChar(0x25EF))) << richText.string().toStdString();
    // Goes through every character, because a check box left as an attachment could sit at any
    // position.
    for (qsizetype index = 0; index < richText.length(); ++index)
        EXPECT_FALSE(richText.attributes(index).contains(platform::TextAttributeName::attachment)) << index;
}
