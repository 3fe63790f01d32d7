/*
 * Checks that a selection can be written into a text as one mark per character, carried through
 * edits and read back as a range. The marks split the text into the characters before, inside and
 * after the selection, and the first test turns them into a string of letters to compare. The last
 * test covers a separate record of edits, which resolves character ranges in a shared text to the
 * identifiers attached to its paragraphs.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/EditedTextStorage.h"
#include "TextTransformation/SelectionMetadata.h"

using namespace ondrix;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
using Status = InlineMetadata::SelectionStatus;

namespace {

// The marks as one letter per character: p(receding), s(elected), t(railing), - unmarked.
QString marks(const AttributedString &text) {
    QString letters;
    for (qsizetype index = 0; index < text.length(); ++index) {
        const std::optional<Status> status = selectionStatus(text, index);
        letters += !status ? '-' : *status == Status::precedingSelection ? 'p' : *status == Status::selected ? 's' : 't';
    }
    return letters;
}

} // namespace

TEST(SelectionMetadataTests, MarkingAndFindingAgain) {
    // With (4, 0) no character is selected, so the caret is only known from where the four p marks
    // meet the t marks. (0, 0) leaves nothing but t marks, and (7, 3) leaves none.
    const struct {
        Range selection;
        QString marks;
    } table[] = {
        {Range(2, 3), "ppsssttttt"},
        {Range(4, 0), "pppptttttt"},
        {Range(0, 0), "tttttttttt"},
        {Range(7, 3), "pppppppsss"},
    };
    for (const auto &row : table) {
        MutableAttributedString text("0123456789");
        applySelectionMetadata(text, row.selection);
        EXPECT_EQ(marks(text), row.marks);
        EXPECT_EQ(selectedRangeCorrespondingToSelectionMetadata(text), row.selection);
        removeSelectionMetadata(text);
        EXPECT_EQ(marks(text), "----------");
        // Unmarked text gives no range at all, since Range(0, 0) is already the answer for a caret
        // at the start.
        EXPECT_EQ(selectedRangeCorrespondingToSelectionMetadata(text), std::nullopt);
    }
}

TEST(SelectionMetadataTests, TheSelectionSurvivesInsertionsAndRemovals) {
    MutableAttributedString caret("0123456789");
    applySelectionMetadata(caret, Range(4, 0));
    caret.insert(AttributedString("abc"), 4); // unmarked, right after the insertion point
    // The text now carries four p marks, three unmarked characters and six t marks. The caret is
    // found where the t marks begin, 4 + 3 = 7, so it ends up behind the inserted text.
    EXPECT_EQ(selectedRangeCorrespondingToSelectionMetadata(caret), Range(7, 0));

    MutableAttributedString removed("0123456789");
    applySelectionMetadata(removed, Range(2, 3));
    removed.deleteCharacters(Range(2, 3));
    EXPECT_EQ(selectedRangeCorrespondingToSelectionMetadata(removed), Range(2, 0));

    MutableAttributedString malformed("0123456789");
    applySelectionMetadata(malformed, Range(2, 3));
    // Replaces the p marks of characters 0 and 1 with a value that is no status. The s marks on
    // characters 2 to 4 are enough to find the range.
    malformed.addAttribute(orvex::attributedStringKey(InlineMetadata::AttributeKey::selection), "junk", Range(0, 2));
    EXPECT_EQ(selectedRangeCorrespondingToSelectionMetadata(malformed), Range(2, 3));
}

TEST(EditedTextStorageTests, ParagraphEditsAreRecordedByIdentifier) {
    auto storage = std::make_shared<MutableAttributedString>();
    // The paragraphs start at 0, 6, 12 and 19 and the text is 24 long. The ranges below depend on
    // these offsets.
    for (const auto &[identifier, text] : {std::pair<QString, QString>{"A", "first\n"}, {"", "plain\n"}, {"B", "second\n"},
                                           {"C", "third"}}) {
        MutableAttributedString paragraph(text);
        if (!identifier.isEmpty())
            addInlineMetadata(paragraph, InlineMetadata::paragraphIdentifier(identifier), paragraph.wholeRange());
        storage->append(paragraph);
    }
    EditedTextStorage edits(storage);
    edits.addParagraphEdits(Range(2, 0));
    EXPECT_EQ(edits.editedParagraphIdentifiers(), QSet<QString>{"A"});
    edits.addParagraphEdits(Range(14, 10));
    EXPECT_EQ(edits.edits().size(), 3); // B and C, in text order
    EXPECT_EQ(edits.edits().at(1).paragraphIdentifier, "B");
    edits.addParagraphEdits(Range(20, 1000)); // past the end: clamped
    edits.addParagraphEdits(Range(7, 1)); // a paragraph without identity records nothing
    edits.addParagraphEdits(QList<QString>{"A"});
    // The records are A, B, C, C, A: repeated edits are kept here, while the identifier set and
    // the joined text hold each paragraph once.
    EXPECT_EQ(edits.edits().size(), 5);
    EXPECT_EQ(edits.editedParagraphIdentifiers(), QSet<QString>({"A", "B", "C"}));
    EXPECT_EQ(edits.editedParagraphsText().string(), "first\nsecond\nthird");

    edits.clearEdits();
    EXPECT_TRUE(edits.editedParagraphIdentifiers().isEmpty());
    EXPECT_TRUE(edits.editedParagraphsText().isEmpty());
}
