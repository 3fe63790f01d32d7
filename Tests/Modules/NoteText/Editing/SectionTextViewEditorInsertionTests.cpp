/*
 * Covers what happens after text is typed: returns that split or end paragraphs, spaces that
 * convert finished markup, and neighbours that call for an immediate refresh. Where a test drives
 * the steps itself, it first inserts the character into the view and then calls the editor's
 * handler, which reacts to text already in place. Conversions can shorten the text, so the caret
 * is read again from the view afterwards. Some tests compare the stored note after a commit,
 * others the text and typing attributes in the view.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "Modules/NoteText/Editing/KeystrokeScript.h"
#include "Platform/TextStyles/Font.h"
#include "Editing/EditedTextStorage.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

using namespace sectioncontrollertest;
using platform::Range;
using PS = ParagraphStyle;
using Key = InlineMetadata::AttributeKey;

TEST(SectionTextViewEditorInsertionTests, TypedScriptsAreStored) {
    const PS bullet0 = PS::list(ListStyle::bulleted, 0);
    const struct {
        const char *name;
        // The prefixes "- " and "# " become a paragraph style and vanish from the text. In "-
        // a⏎⏎b" the first return opens an empty item and the second turns that same item into body
        // text, so two paragraphs are stored and not three.
        QString script;
        QList<std::pair<QString, PS>> expected;
    } cases[] = {
        {"list continues", "- a⏎b", {{"a", bullet0}, {"b", bullet0}}},
        {"return in an empty item ends the list", "- a⏎⏎b", {{"a", bullet0}, {"b", PS::body(0)}}},
        {"heading is followed by body", "# Top⏎x", {{"Top", PS::heading(HeadingLevel::heading1)}, {"x", PS::body(0)}}},
        {"plain text splits", "ab⏎cd", {{"ab", PS::body(0)}, {"cd", PS::body(0)}}},
    };
    for (const auto &c : cases) {
        Session session(note({}));
        typeScript(session, 0, c.script);
        session.commit();
        EXPECT_EQ(storedParagraphs(session), c.expected) << c.name;
    }
}

TEST(SectionTextViewEditorInsertionTests, ReturnLeavesTheCaretInTheNewParagraphWithoutTokens) {
    Session session(note({"Buy milk"}));
    session.view->setSelectedRange(Range(8, 0));
    // The caret is made to look as if it followed a tag. If the tag survived the return, text
    // typed in the new paragraph would become part of it.
    session.view->setTypingAttributes({{rawValue(Key::tag), QStringLiteral("x")}, {"bold", true}});
    session.view->insertText("\n");
    // The break is already in the text at this point. "Buy milk" is 8 units long, so the caret
    // belongs at 9, behind the break.
    session.editor->handleNewLineInsertion();
    EXPECT_EQ(session.view->selectedRange(), Range(9, 0));
    EXPECT_FALSE(session.view->typingAttributes().contains(rawValue(Key::tag)));
    EXPECT_FALSE(session.view->typingAttributes().contains(rawValue(Key::listMarker)));
}

TEST(SectionTextViewEditorInsertionTests, SpaceRebuildsOnlyWhenThePrecedingParagraphWouldChange) {
    const struct {
        const char *name;
        QString typed;
        // Typing attributes that hold a reminder keep the space from converting the paragraph,
        // even if its markup is complete.
        bool reminderTyping;
        bool refreshed;
    } cases[] = {
        {"complete bold markup", " **b**", false, true},
        {"plain word", " word", false, false},
        {"while a reminder is typed", " **b**", true, false},
    };
    for (const auto &c : cases) {
        Session session(note({"x"}));
        typeScript(session, 1, "y" + c.typed);
        // Set after the script and right before the space, so the handler finds the reminder in
        // the typing attributes.
        if (c.reminderTyping)
            session.view->setTypingAttributes({{rawValue(Key::reminder), QStringLiteral("r")}});
        session.view->insertText(" ");
        EXPECT_EQ(session.editor->handleSpaceInsertion(), c.refreshed) << c.name;
        // The asterisks survive just where they were typed and no rebuild took place; a plain word
        // has none in either case.
        EXPECT_EQ(session.text().contains("**"), c.typed.contains("**") && !c.refreshed) << c.name;
        if (!c.refreshed) {
            // A space that rebuilds nothing must still leave the paragraph recorded as edited.
            EXPECT_TRUE(session.editor->editedTextStorage().editedParagraphIdentifiers().contains("p0")) << c.name;
        }
    }
}

// A space that rebuilds its paragraph leaves the caret where it was: at the
// end of a paragraph it stays before the paragraph break, so what is typed
// next goes on in that paragraph, not at the start of the next one.
TEST(SectionTextViewEditorInsertionTests, TypingAfterARebuildingSpaceGoesOnWhereTheCaretWas) {
    const struct {
        const char *name;
        QStringList paragraphs;
        // Offset in the joined text: 1 is behind "x" in "x\nz", and 3 is the end of "z\nx".
        qsizetype at;
    } cases[] = {
        {"at the end of a paragraph", {"x", "z"}, 1},
        {"at the end of the note", {"z", "x"}, 3},
    };
    for (const auto &c : cases) {
        Session session(note(c.paragraphs));
        typeScript(session, c.at, "y **b**");
        session.view->insertText(" ");
        ASSERT_TRUE(session.editor->handleSpaceInsertion()) << c.name << ": the space rebuilds the paragraph";
        // Read from the view and not worked out from what was typed, because the rebuild drops the
        // four asterisks: "xy **b** " has 9 units, "xy b " has 5.
        const qsizetype caret = session.view->selectedRange().location;
        typeScript(session, caret, "w");
        const QStringList shown = session.text().split(QLatin1Char('\n'));
        ASSERT_EQ(shown.size(), 2) << c.name;
        // Starting at 1 means the first paragraph was typed into, otherwise the second; the other
        // one must still read "z".
        const qsizetype typedInto = c.at == 1 ? 0 : 1;
        EXPECT_TRUE(shown.at(typedInto).startsWith(QLatin1Char('x')) && shown.at(typedInto).contains(QLatin1Char('w')))
            << c.name << ": " << shown.at(typedInto).toStdString();
        EXPECT_EQ(shown.at(1 - typedInto), QStringLiteral("z")) << c.name;
    }
}

// A paragraph just made by a return is written again by the first space
// typed in it; the caret stays in it, so the words after the space follow.
TEST(SectionTextViewEditorInsertionTests, WordsTypedAfterASpaceInAParagraphJustMadeByAReturnStayInIt) {
    const struct {
        const char *name;
        QStringList paragraphs;
        // The end of "abc" in both notes: 3 in "abc\nz" and 5 in "z\nabc".
        qsizetype at;
    } cases[] = {
        {"before another paragraph", {"abc", "z"}, 3},
        {"at the end of the note", {"z", "abc"}, 5},
    };
    for (const auto &c : cases) {
        Session session(note(c.paragraphs));
        // U+23CE is the ⏎ of the other scripts, so this is a return followed by two words with a
        // space between them.
        typeScript(session, c.at, QStringLiteral("\u23CENew line"));
        const QStringList shown = session.text().split(QLatin1Char('\n'));
        ASSERT_EQ(shown.size(), 3) << c.name << ": " << session.text().toStdString();
        // The return adds one paragraph behind "abc", which puts the new one at index 1 when "abc"
        // came first and at 2 when it came last.
        EXPECT_EQ(shown.at(c.at == 3 ? 1 : 2), QStringLiteral("New line")) << c.name << ": " << session.text().toStdString();
    }
}

TEST(SectionTextViewEditorInsertionTests, NeighboursThatNeedAnImmediateRefresh) {
    Session session(note({"ab cd", "ef"}));
    const auto text = session.view->getTextStorage();
    session.view->setSelectedRange(Range(1, 0));
    EXPECT_FALSE(session.editor->textInsertionWillNeedAnImmediateRefreshDueToNeighboringWidgets());
    EXPECT_FALSE(session.editor->textInsertionWillNeedAnImmediateRefreshDueToNeighboringAttachments());
    // Unit 3 is the "c" of "ab cd". The caret at 1 does not touch it, yet the answer becomes true:
    // a widget anywhere in the caret's paragraph counts.
    text->addAttribute(WidgetAttributeName::widgetType, 1, Range(3, 1));
    EXPECT_TRUE(session.editor->textInsertionWillNeedAnImmediateRefreshDueToNeighboringWidgets());
    session.view->setSelectedRange(Range(7, 0));
    EXPECT_FALSE(session.editor->textInsertionWillNeedAnImmediateRefreshDueToNeighboringWidgets())
        << "another paragraph";

    // Emoji: only the run directly before the selection counts.
    text->addAttribute(platform::TextAttributeName::font,
                       QVariant::fromValue(platform::Font(QStringLiteral("Apple Color Emoji"), 12)), Range(6, 1));
    // The emoji font is on unit 6, the "e". At 6 the unit before the caret is the line feed, so
    // the answer is false; at 7 it is the "e" itself.
    session.view->setSelectedRange(Range(6, 0));
    EXPECT_FALSE(session.editor->textInsertionWillNeedAnImmediateRefreshDueToNeighboringEmoji());
    session.view->setSelectedRange(Range(7, 0));
    EXPECT_TRUE(session.editor->textInsertionWillNeedAnImmediateRefreshDueToNeighboringEmoji());
}

TEST(SectionTextViewEditorInsertionTests, AttachmentsShownApartInTheParagraphNeedARefresh) {
    using Style = Attachment::DisplayStyle;
    for (const Style style : {Style::inline_, Style::thumbnail}) {
        Session session(note({"ab cd"}));
        const InlineMetadata::AttachmentInfo info("A1", "B1", "file.pdf", std::nullopt, style, Attachment::DisplaySize{},
                                                  false, std::nullopt, 10);
        // The attribute is built from real attachment metadata and not a dummy value, since the
        // answer depends on the display style stored in it.
        const orvex::StringAttribute attribute = InlineMetadata::attachment(info).stringAttributeValue();
        session.view->getTextStorage()->addAttribute(attribute.key(), attribute.value(), Range(3, 1));
        session.view->setSelectedRange(Range(1, 0));
        // An inline attachment flows with the text and needs no refresh; a thumbnail in the same
        // place does.
        EXPECT_EQ(session.editor->textInsertionWillNeedAnImmediateRefreshDueToNeighboringAttachments(),
                  style != Style::inline_);
    }
}

TEST(SectionTextViewEditorInsertionTests, TextWasEditedStampsTheNoteAndTellsTheDelegate) {
    Session session(note({"ab"}));
    const auto before = session.controller->viewSection()->editedDate();
    session.editor->textWasEdited(*session.editor, true, false);
    EXPECT_NE(session.controller->viewSection()->editedDate(), before);
    // Asserted because last() must not be called on an empty list.
    ASSERT_FALSE(session.delegate->edits.isEmpty());
    // Both flags must reach the delegate unchanged and in the same order; using different values
    // would reveal a swap.
    EXPECT_EQ(session.delegate->edits.last(), (RecordingDelegate::Edit{true, false}));
}
