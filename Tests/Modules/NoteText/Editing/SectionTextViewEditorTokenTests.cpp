/*
 * Exercises how the section editor turns text into tags and how it treats a token, the run of
 * characters that caret movement and deletion handle as one unit. Each test builds a session on a
 * note, sets a selection or types a script, then calls the editor or the view. Results are read
 * from the live text and selection, or from the stored note, which is only looked at after a
 * commit. Tokens are put straight into the text storage as attributes, so those tests don't depend
 * on typing.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "Models/ParagraphStyle.h"
#include "Modules/NoteText/Editing/KeystrokeScript.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Tokens/TextToken.h"

using namespace sectioncontrollertest;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

/// The tag names the stored first paragraph carries, in text order.
QStringList storedTagNames(const Session &session) {
    // Only the first paragraph of note "N1" is looked at, so a tag in a later paragraph would go
    // unnoticed.
    const platform::AttributedString text = session.database->stored.value("N1").paragraphs().at(0).contentText();
    const QString key = rawValue(Key::tag);
    QStringList names;
    for (qsizetype at = 0; at < text.length();) {
        Range run;
        const QVariant value = text.attribute(key, at, &run);
        if (value.isValid())
            if (const auto metadata = InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value)))
                if (const auto tag = metadata->tagPayload())
                    names.append(tag->name);
        // Jumps to the end of the attribute run, so a tag of several characters is counted once.
        // The lower bound of one step keeps the loop moving if the run comes back empty.
        at = std::max(run.end(), at + 1);
    }
    return names;
}

/// "ab XYZ cd" with a token over "XYZ" whose caps X and Z are attachments.
void addToken(Session &session) {
    const auto text = session.view->getTextStorage();
    text->addAttribute(TextToken::attributeName(), QStringLiteral("token"), Range(3, 3));
    const QString cap = session.editor->sectionStyleSheet()->attachmentAttributeKey();
    text->addAttribute(cap, QStringLiteral("cap"), Range(3, 1));
    text->addAttribute(cap, QStringLiteral("cap"), Range(5, 1));
}

} // namespace

TEST(SectionTextViewEditorTokenTests, TypedAndMadeTagsAreStored) {
    Session typed(note({}));
    typeScript(typed, 0, "Buy milk #errands ");
    EXPECT_TRUE(typed.editor->paragraph(3, "errands"));
    EXPECT_FALSE(typed.editor->paragraph(3, "Errands")) << "names compare exactly";
    typed.commit();
    EXPECT_EQ(storedTagNames(typed), QStringList({"errands"}));

    Session made(note({"Buy milk errands"}));
    made.view->setSelectedRange(Range(9, 7));
    ASSERT_TRUE(made.editor->canChangeSelectionToTag());
    made.editor->changeSelectionToTag();
    made.commit();
    EXPECT_EQ(storedTagNames(made), QStringList({"errands"}));
}

TEST(SectionTextViewEditorTokenTests, OnlyASelectionWithTextCanBecomeATag) {
    // The text is "a   ", a line feed and "b". Range(1, 4) covers three spaces and the line feed,
    // so it holds nothing to name a tag; an empty selection is still accepted.
    Session session(note({"a   ", "b"}));
    const struct {
        Range selection;
        bool expected;
    } cases[] = {{Range(1, 4), false}, {Range(0, 1), true}, {Range(2, 0), true}};
    for (const auto &c : cases) {
        session.view->setSelectedRange(c.selection);
        EXPECT_EQ(session.editor->canChangeSelectionToTag(), c.expected) << c.selection.location;
    }
}

TEST(SectionTextViewEditorTokenTests, BackspaceAfterATokenSelectsItThenDeletesIt) {
    Session session(note({"ab XYZ cd"}));
    addToken(session);
    session.view->setSelectedRange(Range(5, 0));
    EXPECT_FALSE(session.editor->tokenRangeForDeletionAtInsertionPoint()) << "before the trailing cap";
    session.view->setSelectedRange(Range(3, 3));
    EXPECT_FALSE(session.editor->tokenRangeForDeletionAtInsertionPoint()) << "a selection";

    session.view->setSelectedRange(Range(6, 0));
    // The first backspace only moves the selection onto the token and leaves the text alone; the
    // second deletes that selection, which leaves both surrounding spaces.
    session.view->deleteBackward();
    EXPECT_EQ(session.view->selectedRange(), Range(3, 3));
    EXPECT_EQ(session.text(), QStringLiteral("ab XYZ cd"));
    session.view->deleteBackward();
    session.commit();
    EXPECT_EQ(texts(session.database->stored.value("N1")), QStringList({"ab  cd"}));
}

TEST(SectionTextViewEditorTokenTests, CaretLeavesATokenAndExtentsCoverIt) {
    Session session(note({"ab XYZ cd"}));
    addToken(session);
    session.view->setSelectedRange(Range(3, 0));
    // Location 3 is the token's leading edge, and the caret goes to its far end, 3 + 3 = 6.
    EXPECT_TRUE(session.editor->moveInsertionPointOutOfToken());
    EXPECT_EQ(session.view->selectedRange(), Range(6, 0));
    session.view->setSelectedRange(Range(9, 0));
    EXPECT_FALSE(session.editor->moveInsertionPointOutOfToken());

    // Location 4 lies inside the token, yet the extent is the whole of it. With 8 units a
    // character it starts at 3 * 8 = 24 and is 24 wide.
    const auto extent = session.editor->tokenExtent(4);
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->first, Range(3, 3));
    EXPECT_EQ(extent->second, QRectF(24, 0, 24, 20)) << "three characters of the fixed-metric layout";
    EXPECT_FALSE(session.editor->tokenExtent(9));
    EXPECT_FALSE(session.editor->tokenExtent(1));

    session.view->setSelectedRange(Range(6, 0));
    EXPECT_TRUE(session.editor->attemptToDeleteTokenBeforeInsertionPoint());
    EXPECT_EQ(session.text(), QStringLiteral("ab  cd"));
}
