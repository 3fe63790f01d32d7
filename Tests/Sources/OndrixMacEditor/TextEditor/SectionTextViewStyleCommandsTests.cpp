/*
 * Runs the text view's commands by selector and checks which edits reach the editor, how often it
 * is told, and what happens to the typing counters. The recording editor writes each call as text
 * such as "toBold@1", where the number behind the @ is the count of raised typing-attribute
 * overrides at that moment. Later tests use a full session to copy and cut unchecked checklist
 * items through the general pasteboard and read the payload back. The last one checks when a Touch
 * Bar update is scheduled.
 */
#include <gtest/gtest.h>
#include "NSItemProvider/PasteboardType.h"
#include "OndrixMacEditor/TextEditor/ParagraphStyleCommand.h"
#include "OndrixMacEditor/TextEditor/SectionTextPasteboardPayload.h"
#include "OndrixMacEditor/TextEditor/TouchBar/TouchBarModel.h"
#include "Platform/Pasteboard/Qt/QtPasteboard.h"
#include "Sources/OndrixMacEditor/TextEditor/SectionTextViewCommandTestSupport.h"

using namespace commandtest;
using platform::Range;

namespace {

// One row of the command table: the selector to perform, the exact list of calls it must cause,
// and what becomes of the counters.
struct ActionCase {
    const char *selector;
    // Compared as a whole list, so order and number count: "unscript:" has to remove the subscript
    // first and the superscript second.
    QStringList calls;
    // True for the list, checklist, move, sort and paragraph style commands. The inline toggles,
    // the star and the make-into commands leave the counters as they were.
    bool resetsUndoCounters;
};

} // namespace

TEST(SectionTextViewStyleCommands, EachActionRunsItsEditInOneCommandFrame) {
    const QList<ActionCase> cases{
        {"toggleBoldInSelection:", {"toggleInline(bold)@1"}, false},
        {"toggleItalicInSelection:", {"toggleInline(italic)@1"}, false},
        {"toggleFixedWidthInSelection:", {"toggleInline(fixedWidth)@1"}, false},
        {"toggleUnderlineInSelection:", {"toggleInline(underline)@1"}, false},
        {"toggleStrikethroughInSelection:", {"toggleInline(strikethrough)@1"}, false},
        {"toggleSuperscriptInSelection:", {"toggleInline(superscript)@1"}, false},
        {"toggleSubscriptInSelection:", {"toggleInline(subscriptStyle)@1"}, false},
        {"unscript:", {"removeInline(subscriptStyle)@1", "removeInline(superscript)@1"}, false},
        {"toggleBulletListInSelection:", {"toggle(bulleted)@1"}, true},
        {"toggleNumberedListInSelection:", {"toggle(numbered)@1"}, true},
        {"toggleChecklistInSelection:", {"toggle(checklist)@1"}, true},
        {"toggleCheckedItemsInSelection:", {"toggleCheckedItemsInSelection@1"}, true},
        {"toggleCheckedItemsInSection:", {"toggleCheckedItemsInSection@1"}, true},
        {"moveSelectedParagraphsUp:", {"moveUp@1"}, true},
        {"moveSelectedParagraphsDown:", {"moveDown@1"}, true},
        {"sortCheckedItemsBelowInSelection:", {"sortChecked@1"}, true},
        {"changeToBodyStyleInSelection:", {"changeParagraphStyle(body,keep)@1"}, true},
        {"toggleHeading1StyleInSelection:", {"changeParagraphStyle(heading1,reset)@1"}, true},
        {"toggleHeading4StyleInSelection:", {"changeParagraphStyle(heading4,reset)@1"}, true},
        {"togglePreformattedStyleInSelection:", {"changeParagraphStyle(preformatted,reset)@1"}, true},
        {"markWithStar:", {"add(star,3)@1"}, false},
        // The make-into commands run their edit before the override is raised.
        {"makeSelectionIntoTag:", {"toTag@0"}, false},
        {"makeSelectionIntoPerson:", {"toPerson@0"}, false},
        {"makeSelectionIntoReminder:", {"toReminder@0"}, false},
        {"makeSelectionIntoTable:", {"toTable@0"}, false},
        {"makeSelectionIntoHorizontalRule:", {"toHorizontalRule@0"}, false},
    };
    for (const ActionCase &c : cases) {
        // A new session for each row, so that the recorded calls and counts belong to one command.
        CommandSession session({QStringLiteral("alpha beta")});
        // With body as the current style, the heading and preformatted commands apply their style;
        // if it were already the current one, they would go back to body.
        session.editor->typingStyle = std::optional<ParagraphStyle>(ParagraphStyle::body(0));
        // The range starts at 3, which is where the 3 in the star's expected call "add(star,3)"
        // comes from.
        session.view->setSelectedRange(Range(3, 2));
        // The two counters start at different values above zero, so a reset, a kept value and a
        // mix-up of the two can be told apart.
        session.view->textInsertionsSinceUndoSnapshot = 4;
        session.view->numberOfRecentTextDeletions = 2;
        ASSERT_TRUE(session.view->performAction(QString::fromLatin1(c.selector))) << c.selector;
        EXPECT_EQ(session.editor->calls, c.calls) << c.selector;
        EXPECT_EQ(session.editor->textWasEditedCalls, 1) << c.selector;
        // The count is 1 while the editor is told and 0 once the command returns, so the raising
        // and lowering balance. This holds for the make-into commands too, although their edit
        // runs at 0.
        EXPECT_EQ(session.editor->overridesWhenTold, 1) << c.selector << ": told inside the frame";
        EXPECT_EQ(session.view->numberOfTypingAttributeOverrides, 0) << c.selector;
        EXPECT_EQ(session.view->textInsertionsSinceUndoSnapshot, c.resetsUndoCounters ? 0 : 4) << c.selector;
        EXPECT_EQ(session.view->numberOfRecentTextDeletions, c.resetsUndoCounters ? 0 : 2) << c.selector;
    }
}

TEST(SectionTextViewStyleCommands, AReadOnlyViewRunsNoCommandButMakeIntoIsLeftToTheEditor) {
    CommandSession session({QStringLiteral("alpha")});
    session.view->setEditable(false);
    // The tag 502 matters to "changeParagraphStyle:", where it names heading 2; with it the
    // command would have a valid style to apply if the view were editable.
    for (const char *selector : {"toggleBoldInSelection:", "toggleHeading2StyleInSelection:", "toggleChecklistInSelection:",
                                 "changeParagraphStyle:", "markWithStar:"})
        session.view->performAction(QString::fromLatin1(selector), 502);
    EXPECT_TRUE(session.editor->calls.isEmpty()) << session.editor->calls.join(u' ').toStdString();
    EXPECT_EQ(session.editor->textWasEditedCalls, 0);
    // This command reaches the editor from the same read-only view, so the view does not hold it
    // back; refusing it is up to the editor.
    session.view->performAction(QStringLiteral("makeSelectionIntoTag:"));
    EXPECT_EQ(session.editor->calls, QStringList{"toTag@0"});
}

// Choosing the style that is already current goes back to body, and any other choice applies the
// chosen style. The heading level counts: 502 on a heading 2 gives body, while 502 on a heading 1
// gives heading 2.
TEST(SectionTextViewStyleCommands, ParagraphStyleTogglesOffOnlyWhatIsAlreadyApplied) {
    struct Case {
        // Empty when there is no current style; nothing can match then, so the chosen style is
        // applied, as with 504 giving heading 4.
        std::optional<ParagraphStyle> current;
        int tag;
        // In these rows a change to body is passed with "keep" and a change to another style with
        // "reset".
        QString expected;
    };
    const QList<Case> cases{
        {ParagraphStyle::heading(HeadingLevel::heading2), 502, "changeParagraphStyle(body,keep)@1"},
        {ParagraphStyle::heading(HeadingLevel::heading1), 502, "changeParagraphStyle(heading2,reset)@1"},
        {ParagraphStyle::body(0), 500, "changeParagraphStyle(body,keep)@1"},
        {ParagraphStyle::preformatted(PreformattedContentType::text, 0), 505, "changeParagraphStyle(body,keep)@1"},
        {ParagraphStyle::heading(HeadingLevel::heading5), 501, "changeParagraphStyle(heading1,reset)@1"},
        {ParagraphStyle::list(ListStyle::bulleted, 0), 503, "changeParagraphStyle(heading3,reset)@1"},
        {ParagraphStyle::checklist(0, true), 505, "changeParagraphStyle(preformatted,reset)@1"},
        {std::nullopt, 504, "changeParagraphStyle(heading4,reset)@1"},
    };
    for (const Case &c : cases) {
        CommandSession session({QStringLiteral("alpha")});
        session.editor->typingStyle = c.current;
        session.view->performAction(QStringLiteral("changeParagraphStyle:"), c.tag);
        EXPECT_EQ(session.editor->calls, QStringList{c.expected}) << c.tag;
    }
}

TEST(SectionTextViewStyleCommands, MenuTagsWithoutAStyleDoNothingAndUnknownTagsKeepTheUndoCounters) {
    EXPECT_EQ(paragraphStyleCommand(502), ParagraphStyleCommand::heading2);
    // A tag can be known without being one of the styles in the 500s.
    EXPECT_EQ(paragraphStyleCommand(444), ParagraphStyleCommand::command444);
    // 505 is the last style tag used in these tests; the number right after it, like 0, has no
    // command.
    EXPECT_FALSE(paragraphStyleCommand(506).has_value());
    EXPECT_FALSE(paragraphStyleCommand(0).has_value());

    CommandSession session({QStringLiteral("alpha")});
    session.view->textInsertionsSinceUndoSnapshot = 3;
    // An unknown tag stops before the command frame opens: the counter stays at 3 and the editor
    // is not told of an edit.
    session.view->performAction(QStringLiteral("changeParagraphStyle:"), 7);
    EXPECT_EQ(session.view->textInsertionsSinceUndoSnapshot, 3);
    EXPECT_EQ(session.editor->textWasEditedCalls, 0);
    // A known tag naming no paragraph style runs an empty frame: no edit, no failure.
    session.view->performAction(QStringLiteral("changeParagraphStyle:"), 101);
    EXPECT_TRUE(session.editor->calls.isEmpty());
    // The frame was entered all the same, which shows in the counter going from 3 to 0 without a
    // recorded call.
    EXPECT_EQ(session.view->textInsertionsSinceUndoSnapshot, 0);
}

TEST(SectionTextViewStyleCommands, StarsAreAddedAndRemovedAtALocationKeepingTheSelection) {
    CommandSession session({QStringLiteral("alpha"), QStringLiteral("beta")});
    // Position 7 is the "e" of "beta", as "alpha" and its line break take 0 to 5. The star without
    // a location uses this start.
    session.view->setSelectedRange(Range(7, 2));
    session.editor->addAnswer = false; // refused: a beep, nothing else
    session.view->markWithStar();
    session.view->setStar(false, 2);
    // The first call takes its location from the selection, the second from its argument, and
    // neither moves the selection.
    EXPECT_EQ(session.editor->calls, (QStringList{"add(star,7)@1", "remove(star,2)@1"}));
    EXPECT_EQ(session.view->selectedRange(), Range(7, 2));
    // The editor is told twice, so a refused star still counts as a finished command.
    EXPECT_EQ(session.editor->textWasEditedCalls, 2);
}

namespace {

// Unchecked items stand first and last, with a checked item and a plain paragraph between them, so
// a selection over everything has something to leave out.
Section styleCommandsChecklistNote() {
    return styledNote({{QStringLiteral("buy milk"), ParagraphStyle::checklist(0, false)},
                       {QStringLiteral("done item"), ParagraphStyle::checklist(0, true)},
                       {QStringLiteral("plain"), ParagraphStyle::body(0)},
                       {QStringLiteral("call back"), ParagraphStyle::checklist(0, false)}});
}

// Empty both when the pasteboard holds no section text and when its content cannot be read as a
// section, so callers assert on it before using the value.
std::optional<QVariantMap> styleCommandsClipboardSection() {
    const auto board = platform::QtPasteboard::general();
    const std::optional<QVariant> list = board->propertyList(PasteboardType::sectionText());
    return list ? SectionTextPasteboardPayload::sectionDictionary(*list) : std::nullopt;
}

} // namespace

TEST(SectionTextViewStyleCommands, CopyingUncheckedItemsWritesOnlyThemAsNoteText) {
    texteditortest::QtSession session(styleCommandsChecklistNote());
    const QString text = session.text();
    // Starts two characters into the first item and ends two before the end of the last, so both
    // unchecked items are selected only in part and still have to be copied.
    session.view->setSelectedRange(Range(2, text.size() - 4));
    EXPECT_TRUE(session.view->selectionContainsUncheckedItems());
    session.view->copyUncheckedItemsInSelection();
    // The section text is the sole type offered; no plain text is written beside it.
    EXPECT_EQ(platform::QtPasteboard::general()->types(), QStringList{PasteboardType::sectionText()});
    const std::optional<QVariantMap> copied = styleCommandsClipboardSection();
    ASSERT_TRUE(copied);
    // Two paragraphs for the two unchecked items; the checked one and the plain one between them
    // are left out.
    const QVariantList paragraphs = copied->value(QStringLiteral("paragraphs")).toList();
    ASSERT_EQ(paragraphs.size(), 2);
    EXPECT_EQ(session.text(), text) << "copying leaves the note alone";

    // Without unchecked items the payload is still written, with no paragraphs.
    session.view->setSelectedRange(Range(text.indexOf(QStringLiteral("plain")), 2));
    EXPECT_FALSE(session.view->selectionContainsUncheckedItems());
    session.view->copyUncheckedItemsInSelection();
    // The earlier copy left two paragraphs on the pasteboard, so an empty list here proves that
    // the second copy replaced it.
    const std::optional<QVariantMap> none = styleCommandsClipboardSection();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->value(QStringLiteral("paragraphs")).toList().isEmpty());
}

TEST(SectionTextViewStyleCommands, CuttingUncheckedItemsRemovesTheirWholeParagraphs) {
    texteditortest::QtSession session(styleCommandsChecklistNote());
    // A caret inside the first item: its whole paragraph goes.
    session.view->setSelectedRange(Range(3, 0));
    // With just a caret, the cut takes in the paragraph around it.
    session.view->cutUncheckedItemsInSelection();
    texteditortest::QtSession::settle();
    EXPECT_FALSE(session.text().contains(QStringLiteral("buy milk")));
    EXPECT_TRUE(session.text().contains(QStringLiteral("done item")));
    // This item is unchecked too, but it lies outside the caret's paragraph and has to stay.
    EXPECT_TRUE(session.text().contains(QStringLiteral("call back")));
    const std::optional<QVariantMap> cut = styleCommandsClipboardSection();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->value(QStringLiteral("paragraphs")).toList().size(), 1);
}

namespace {

// The smallest host the view accepts: it reports Touch Bar support, which the default setup in the
// test lacks.
class StyleCommandsTouchBarHost final : public TouchBarHost {
public:
    bool supportsTouchBar() const override { return true; }
    void touchBarItemDidChange(const TouchBarItem &) override { ++changes; }
    void clearScrubberSelection(TouchBarScrubber) override {}
    int changes = 0;
};

} // namespace

TEST(SectionTextViewStyleCommands, TheTouchBarIsScheduledOnlyWithAHost) {
    CommandSession session({QStringLiteral("alpha")});
    // Before a host is set the request is dropped and not kept for later.
    session.view->scheduleTouchBarUpdate();
    EXPECT_FALSE(session.view->touchBarUpdateIsScheduled()) << "this platform has no Touch Bar";

    StyleCommandsTouchBarHost host;
    session.view->setTouchBarHost(&host);
    session.view->scheduleTouchBarUpdate();
    EXPECT_TRUE(session.view->touchBarUpdateIsScheduled());
    // The host is set again after the flag changes, and the model then refuses an update even with
    // both of its arguments true.
    session.view->isUsedInPrototype = true;
    session.view->setTouchBarHost(&host);
    EXPECT_FALSE(session.view->touchBarModel().shouldScheduleUpdate(true, true));
}
