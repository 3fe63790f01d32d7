/*
 * Checks the rules the editor follows for selections, typing attributes and refreshes, along with
 * the simple layout used to measure text. Typing attributes are worked out from the selection, so
 * tests set the selection first, then ask for an update and then insert text. A refresh rebuilds
 * the view's text and turns typed markup into styling; characters can move in it, so several tests
 * check that the insertion point is still next to the same text afterwards. Delegate counters show
 * when a refresh or a selection change was announced.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "Modules/Library/Controllers/SectionList/SectionControllerTestSupport.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/Value.h"
#include "Editing/EditedTextStorage.h"
#include "Editing/FixedMetricTextLayout.h"
#include "TextTransformation/Tokens/TextToken.h"

using namespace sectioncontrollertest;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

// Each call makes a separate attachment, so the tests can compare the presence of an attribute but
// not the object behind it.
std::shared_ptr<platform::TextAttachment> newAttachment() {
    return std::make_shared<platform::TextAttachment>();
}

} // namespace

TEST(SectionTextViewEditorTests, InsertionPointInheritsDecorationOnlyFromTheNextCharacter) {
    Session session(note({"ab"}));
    const QVariantMap proposed{{rawValue(Key::listMarker), 1},
                               {TextToken::attributeName(), platform::identityValue(newAttachment())},
                               {platform::TextAttributeName::attachment, platform::identityValue(newAttachment())},
                               {"bold", true}};
    // At the end of "ab" there is no next character to inherit from, so marker, token and
    // attachment are all dropped. Bold is ordinary styling and passes through.
    session.view->setSelectedRange(Range(2, 0));
    const QVariantMap atEnd = session.editor->typingAttributes(proposed);
    EXPECT_FALSE(atEnd.contains(rawValue(Key::listMarker)));
    EXPECT_FALSE(atEnd.contains(TextToken::attributeName()));
    EXPECT_FALSE(atEnd.contains(platform::TextAttributeName::attachment));
    EXPECT_TRUE(atEnd.contains("bold"));

    // The next character carries the attachment: typing continues it.
    session.view->getTextStorage()->addAttribute(platform::TextAttributeName::attachment,
                                                 platform::identityValue(newAttachment()), Range(1, 1));
    // Character 1 now carries an attachment. It is a different object from the proposed one, so
    // what counts is that the next character has the attribute, not that the values agree.
    session.view->setSelectedRange(Range(1, 0));
    EXPECT_TRUE(session.editor->typingAttributes(proposed).contains(platform::TextAttributeName::attachment));

    // A range selection only loses untypable metadata.
    session.view->setSelectedRange(Range(0, 2));
    const QVariantMap ranged = session.editor->typingAttributes(proposed);
    EXPECT_TRUE(ranged.contains(TextToken::attributeName()));
    EXPECT_FALSE(ranged.contains(rawValue(Key::listMarker)));
}

TEST(SectionTextViewEditorTests, NewParagraphContinuesTheStyleBeforeIt) {
    // A finished checklist item is followed by an open one with the same first argument, 2,
    // whereas headings and bulleted items give way to plain body text.
    const struct {
        const char *name;
        ParagraphStyle before;
        std::optional<ParagraphStyle> expected;
    } cases[] = {
        {"heading gives body", ParagraphStyle::heading(HeadingLevel::heading1), ParagraphStyle::body(0)},
        {"checked item gives unchecked", ParagraphStyle::checklist(2, true), ParagraphStyle::checklist(2, false)},
        // The list does not continue by itself: the new paragraph is plain body text.
        {"list does not continue", ParagraphStyle::list(ListStyle::bulleted, 0), ParagraphStyle::body(0)},
    };
    for (const auto &c : cases) {
        Session session(noteWith({styled("p0", "Top", c.before, 0)}));
        const qsizetype end = session.view->getTextStorage()->length();
        session.view->setSelectedRange(Range(end, 0));
        // The attributes are updated before the line break goes in, so that the break is typed
        // with the style of the paragraph it ends.
        session.editor->updateTypingAttributesBasedOnSelection();
        session.view->insertText("\n");
        // The insertion point is now in the new paragraph, and this second update is what decides
        // the style read below.
        session.editor->updateTypingAttributesBasedOnSelection();
        EXPECT_EQ(session.editor->paragraphStyleInTypingAttributes(std::nullopt), c.expected) << c.name;
    }
}

TEST(SectionTextViewEditorTests, TypingAfterALinkDoesNotExtendIt) {
    Session session(note({"see here now"}));
    const auto text = session.view->getTextStorage();
    addInlineMetadata(*text, InlineMetadata::link(QStringLiteral("https://example.org")), Range(4, 4));
    // "here" covers 4 to 7, so 8 is the position directly behind the link, where typing would
    // normally pick up the style of the character before it.
    session.view->setSelectedRange(Range(8, 0));
    session.editor->updateTypingAttributesBasedOnSelection();
    // Both the metadata key and the platform's link attribute must be absent; either one left over
    // would make the following text part of the link.
    EXPECT_FALSE(session.view->typingAttributes().contains(rawValue(Key::link)));
    EXPECT_FALSE(session.view->typingAttributes().contains(platform::TextAttributeName::link));
}

// An empty note has no character to take styling from, so the attributes passed in have to be
// completed to a full set. The comparison covers the keys, with bold checked separately, and
// leaves the other values open.
TEST(SectionTextViewEditorTests, EmptyNoteGetsTheFullStylingOfWhatIsAdded) {
    Session session(note({}));
    session.editor->updateTypingAttributesBasedOnSelection(std::nullopt, QVariantMap{{"bold", true}});
    const QVariantMap expected = session.editor->fullyStyledAttributes({{"bold", true}});
    EXPECT_EQ(session.view->typingAttributes().keys(), expected.keys());
    EXPECT_TRUE(session.view->typingAttributes().contains("bold"));
}

// The insertion point and its attributes survive a rebuild that moves text
// around it; the user's own text that spells the placeholder stays.
TEST(SectionTextViewEditorTests, CaptureKeepsTheInsertionPointAcrossARefresh) {
    Session session(note({"ONDRIX-INSERTION-POINT is my text", "two"}));
    // Typed markup ahead of the insertion point gives the refresh something to restyle, which can
    // shift everything behind it.
    session.typeAt(0, "**b** ");
    session.view->setSelectedRange(Range(session.text().indexOf("two") + 1, 0));
    session.view->setTypingAttributes({{"bold", true}});
    session.editor->captureTypingAttributes([&] { session.refresh(); });
    const QString text = session.text();
    EXPECT_TRUE(text.contains(QStringLiteral("ONDRIX-INSERTION-POINT is my text")));
    // The expected position is found again in the rebuilt text: one character into "two", wherever
    // that word now begins.
    EXPECT_EQ(session.view->selectedRange(), Range(text.indexOf("two") + 1, 0));
    EXPECT_TRUE(session.view->typingAttributes().contains("bold"));
    // The placeholder serves the capture itself and must not stay in the typing attributes, or
    // text typed next would carry it.
    EXPECT_FALSE(session.view->typingAttributes().contains(rawValue(Key::insertionPointPlaceholder)));
    EXPECT_TRUE(texts(*session.controller->viewSection()).first().contains("ONDRIX-INSERTION-POINT is my text"));

    // With a range selected there is no insertion point to keep, but the work passed in must still
    // run, and exactly once.
    session.view->setSelectedRange(Range(0, 2));
    int runs = 0;
    session.editor->captureTypingAttributes([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(session.text().contains("ONDRIX-INSERTION-POINT is my textONDRIX"));
}

TEST(SectionTextViewEditorTests, InsertionPointStepsOverListMarkers) {
    // The marker's characters are part of the view's text but are no place to type. "first" has
    // five characters, so its line break is at 5 and the item starts at 6. Arriving at 6 from
    // above moves on to the start of "item"; stepping back from there skips the whole marker and
    // lands at 5, the end of the first paragraph.
    Session session(noteWith({styled("p0", "first", ParagraphStyle(), 0),
                              styled("p1", "item", ParagraphStyle::list(ListStyle::bulleted, 0), 1)}));
    const qsizetype itemStart = session.text().indexOf('\n') + 1;
    const qsizetype textStart = session.text().indexOf("item");
    // Without a marker both positions would be equal, and the checks below would no longer show
    // that anything was stepped over.
    ASSERT_GT(textStart, itemStart) << "the list item shows a marker";
    EXPECT_EQ(session.editor->handleSelectionChange(Range(2, 0), Range(itemStart, 0)), Range(textStart, 0));
    // Moving back within the item from its text lands before the marker's paragraph break.
    EXPECT_EQ(session.editor->handleSelectionChange(Range(textStart, 0), Range(textStart - 1, 0)),
              Range(itemStart - 1, 0));
}

TEST(SectionTextViewEditorTests, SelectionJumpRefreshesTheParagraphLeft) {
    Session session(note({"one **two**", "three"}));
    // "one **two**" has eleven characters, so the "x" is typed at the paragraph's very end.
    session.view->setSelectedRange(Range(11, 0));
    session.view->insertText("x");
    // Runs what the typing has queued, so that the checks below see the effects of the jump alone.
    session.view->runMainQueue();
    const int before = session.delegate->willRefresh;
    // Moves the insertion point into the other paragraph, which is a large enough change to
    // refresh the one it leaves.
    session.view->changeSelection(Range(session.text().size(), 0));
    EXPECT_EQ(session.delegate->willRefresh, before + 1) << "typed markup in the paragraph left is styled";
    EXPECT_FALSE(session.text().contains("**"));
    EXPECT_EQ(session.delegate->selectionChanges, 0) << "told later, on the main queue";
    session.view->runMainQueue();
    EXPECT_EQ(session.delegate->selectionChanges, 1);

    // A step of one character within the same paragraph reaches the delegate without the main
    // queue being run again.
    session.view->changeSelection(Range(session.text().size() - 1, 0));
    EXPECT_EQ(session.delegate->selectionChanges, 2) << "a small move is told at once";
}

TEST(SectionTextViewEditorTests, MaintainedSelectionFollowsItsCharacters) {
    Session session(note({"hello world"}));
    session.view->setSelectedRange(Range(6, 5));
    // Three characters go in before the selection, so its location moves from 6 to 9 while its
    // length stays 5 and it still covers "world".
    session.editor->maintainSelection([&] { session.view->getTextStorage()->insert(platform::AttributedString(">> "), 0); });
    EXPECT_EQ(session.view->selectedRange(), Range(9, 5));
    EXPECT_EQ(session.editor->selectedText()->string(), QStringLiteral("world"));
    EXPECT_FALSE(session.editor->selectionBeginsAtStartOfParagraph());
}

// A location inside the text is kept and the length cut: (2, 10) in three characters leaves 3 - 2
// = 1. A location beyond the end moves to the end, so (9, 0) becomes (3, 0).
TEST(SectionTextViewEditorTests, FixSelectedRangeClampsToTheText) {
    Session session(note({"abc"}));
    session.view->setSelectedRange(Range(2, 10));
    session.view->fixSelectedRange();
    EXPECT_EQ(session.view->selectedRange(), Range(2, 1));
    session.view->setSelectedRange(Range(9, 0));
    session.view->fixSelectedRange();
    EXPECT_EQ(session.view->selectedRange(), Range(3, 0));
}

TEST(FixedMetricTextLayoutTests, BreaksLinesAtTheSetWidthAndAtParagraphs) {
    auto text = std::make_shared<platform::MutableAttributedString>(QStringLiteral("abcdefgh\nij"));
    FixedMetricTextLayout layout(text, 10, 20, 50); // five characters a line
    // The line break at 8 takes up a cell of its own behind "fgh". Index 11 is the end of the
    // text, not a character, and gets a rectangle of zero width behind "j", where an insertion
    // point would stand.
    const struct {
        qsizetype index;
        QRectF rect;
    } cases[] = {
        {0, QRectF(0, 0, 10, 20)},   {4, QRectF(40, 0, 10, 20)},  {5, QRectF(0, 20, 10, 20)},
        {8, QRectF(30, 20, 10, 20)}, {9, QRectF(0, 40, 10, 20)},  {11, QRectF(20, 40, 0, 20)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(layout.boundingRect(c.index), c.rect) << c.index;
    // Three lines of 20 each.
    EXPECT_EQ(layout.usedHeight(), 60);
    EXPECT_EQ(layout.characterIndex(QPointF(200, 25)), 8) << "past the line's end lands before its break";
    // At y 45 the point is in the third line, and x 12 falls in its second cell, hence index 9 + 1
    // = 10.
    EXPECT_EQ(layout.characterIndex(QPointF(12, 45)), 10);
}

TEST(SectionTextViewEditorTests, NewEditorStartsDetached) {
    // Made without a Session, so that nothing has been attached and the starting values can be
    // seen.
    SectionTextViewEditor editor(std::make_shared<GenericSectionStyleSheet>());
    EXPECT_FALSE(editor.sectionTextView());
    EXPECT_FALSE(editor.sectionController());
    EXPECT_FALSE(editor.delegate());
    EXPECT_TRUE(editor.majorSelectionChangesTriggerRefresh);
    EXPECT_TRUE(editor.endingEditingTriggersRefresh);
    EXPECT_FALSE(editor.hasSearchMatches);
    EXPECT_FALSE(editor.selectionChangeNecessitatesTextViewRefresh);
    EXPECT_FALSE(editor.previousSelectionRange.has_value());
    EXPECT_EQ(editor.textStorageEditProcessingCount(), 0);
}

TEST(SectionTextViewEditorTests, ReturnRefreshKeepsTheInsertionPoint) {
    Session session(note({"onetwo"}));
    session.view->setSelectedRange(Range(3, 0));
    session.view->insertText("\n");
    // The break has already split the text in the view. The refresh has to read both paragraphs
    // back and leave the insertion point at 4, the start of "two", rather than behind the first
    // paragraph.
    session.editor->refreshAfterNewLineCapturingTypingAttributes();
    EXPECT_EQ(texts(*session.controller->viewSection()), QStringList({"one", "two"}));
    EXPECT_EQ(session.view->selectedRange(), Range(4, 0));
}

TEST(SectionTextViewEditorTests, OnlyAttachmentsShownApartNeedARefreshNextToThem) {
    using Style = Attachment::DisplayStyle;
    const struct {
        Style style;
        bool expected;
    } cases[] = {{Style::fullWidth, true}, {Style::thumbnail, true}, {Style::thumbnailWithDetails, true},
                 {Style::inline_, false}};
    for (const auto &c : cases) {
        // The display style is the one thing that differs between the cases, so it alone accounts
        // for the different answers.
        const InlineMetadata::AttachmentInfo info("A1", "B1", "file.pdf", std::nullopt, c.style,
                                                  Attachment::DisplaySize{}, false, std::nullopt, 10);
        EXPECT_EQ(SectionTextViewEditor::isNeighboringAttachmentNeedingRefresh(InlineMetadata::attachment(info)),
                  c.expected)
            << rawValue(c.style);
    }
    // Metadata that is no attachment gives false as well, so callers may ask about a link without
    // checking its kind first.
    EXPECT_FALSE(SectionTextViewEditor::isNeighboringAttachmentNeedingRefresh(InlineMetadata::link("x")));
}

TEST(SectionTextViewEditorTests, EndOfEditingRefreshesUnlessSwitchedOff) {
    Session session(note({"plain **bold**"}));
    // The text is fourteen characters long, so this types at its end and leaves the markup itself
    // intact.
    session.typeAt(14, "!");
    session.editor->endingEditingTriggersRefresh = false;
    session.editor->handleDidEndEditing();
    EXPECT_TRUE(session.text().contains("**"));
    session.editor->endingEditingTriggersRefresh = true;
    session.editor->handleDidEndEditing();
    // One refresh after two calls shows that the first, made while the switch was off, did not
    // announce one.
    EXPECT_EQ(session.delegate->willRefresh, 1);
    EXPECT_FALSE(session.text().contains("**"));
}

TEST(SectionTextViewEditorTests, DeleteBackwardRecordsItsParagraph) {
    Session session(note({"ab", "cd"}));
    // Deleting at position 0 has nothing to remove and must leave the text and its line break as
    // they are.
    session.view->setSelectedRange(Range(0, 0));
    session.view->deleteBackward();
    EXPECT_EQ(session.text(), QStringLiteral("ab\ncd")) << "nothing before the start";
    // Position 5 is the end of "ab\ncd", so the deletion takes the "d" and stays inside the second
    // paragraph.
    session.view->setSelectedRange(Range(5, 0));
    session.view->deleteBackward();
    EXPECT_EQ(session.text(), QStringLiteral("ab\nc"));
    // A rebuild reads the change back only when the paragraph was recorded.
    session.refresh();
    EXPECT_EQ(texts(*session.controller->viewSection()), QStringList({"ab", "c"}));
}
