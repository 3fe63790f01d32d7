/*
 * Checks the rule that turns any rich text into text a table cell may hold. normalizeForTableCell
 * edits a text in place, removing attachments and unsuitable metadata and resetting paragraph
 * styles, while setParagraphAlignment gives all of its paragraphs one platform style. The last
 * test uses tableCellText, which takes the alignment too and returns the result, leaving its input
 * alone.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Support/TestSupport.h"
#include "Tables/TableCellText.h"
#include "TextTransformation/Tokens/TextToken.h"

using namespace ondrix;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

// A text without a platform style yields a default-constructed one, so comparing a field that is
// not at its default also shows that the style is present.
platform::TextParagraphStyle paragraphStyleAt(const AttributedString &text, qsizetype at) {
    return text.attribute(platform::TextAttributeName::paragraphStyle, at).value<platform::TextParagraphStyle>();
}

} // namespace

TEST(TableCellTextTests, AttachmentCharactersLeaveWithTheirAttributes) {
    MutableAttributedString text(QStringLiteral("A"));
    // U+FFFC is the placeholder character that stands for an attachment in text. Character and
    // attribute have to go together, or a stray placeholder would remain in the cell.
    text.append(AttributedString(QString(QChar(0xFFFC)), {{QStringLiteral("NSAttachment"), 1}}));
    text.append(AttributedString(QStringLiteral("B")));
    normalizeForTableCell(text);
    EXPECT_EQ(text.string(), "AB");
    for (qsizetype at = 0; at < text.length(); ++at)
        EXPECT_FALSE(text.attribute(QStringLiteral("NSAttachment"), at).isValid());
}

// The marked ranges follow the words: "tag" is 0 to 2, "link" 4 to 7, "who" 9 to 11. Only metadata
// is taken away; the words stay, as do the link, the paragraph identifier and attributes unknown
// to the rule, such as "bold".
TEST(TableCellTextTests, OnlyCellCompatibleMetadataStays) {
    MutableAttributedString text(QStringLiteral("tag link who"));
    addInlineMetadata(text, InlineMetadata::tag(QStringLiteral("tag"), std::nullopt, QStringLiteral("T")), Range(0, 3));
    addInlineMetadata(text, InlineMetadata::link(QStringLiteral("https://example.org")), Range(4, 4));
    addInlineMetadata(text, InlineMetadata::person(QStringLiteral("who"), QStringLiteral("P"), std::nullopt), Range(9, 3));
    addInlineMetadata(text, InlineMetadata::listMarker(InlineMetadata::ListMarker::dash), Range(0, 1));
    addInlineMetadata(text, InlineMetadata::searchMatch(InlineMetadata::SearchMatchStyle::standard), Range(5, 2));
    addInlineMetadata(text, InlineMetadata::paragraphIdentifier(QStringLiteral("PARA")), text.wholeRange());
    text.addAttribute(TextToken::attributeName(), true, Range(9, 3));
    text.addAttribute(QStringLiteral("bold"), true, Range(0, 3));
    normalizeForTableCell(text);

    EXPECT_EQ(text.string(), "tag link who");
    // Looks at every index, because a removal that handled only part of a range would leave the
    // key on some characters.
    for (const Key key : {Key::tag, Key::person, Key::listMarker, Key::searchMatch})
        for (qsizetype at = 0; at < text.length(); ++at)
            EXPECT_FALSE(inlineMetadata(text, key, at)) << rawValue(key).toStdString() << " at " << at;
    EXPECT_TRUE(inlineMetadata(text, Key::link, 4));
    EXPECT_EQ(paragraphIdentifier(text, 0), "PARA");
    // Index 10 lies inside "who", where the token attribute was set.
    EXPECT_FALSE(text.attribute(TextToken::attributeName(), 10).isValid());
    EXPECT_TRUE(text.attribute(QStringLiteral("bold"), 0).isValid());
}

// The indentation goes along with the kind of paragraph: a bulleted list at level 2 also ends as
// body(0).
TEST(TableCellTextTests, EveryParagraphStyleBecomesBodyText) {
    for (const ParagraphStyle &style :
         {ParagraphStyle::heading(HeadingLevel::heading1), ParagraphStyle::list(ListStyle::bulleted, 2),
          ParagraphStyle::checklist(1, true), ParagraphStyle::preformatted(PreformattedContentType::text, 0)}) {
        MutableAttributedString text(QStringLiteral("one\ntwo"));
        const orvex::StringAttribute attribute = style.stringAttributeValue();
        text.addAttribute(attribute.key(), attribute.value(), text.wholeRange());
        normalizeForTableCell(text);
        for (qsizetype at = 0; at < text.length(); ++at) {
            const std::optional<ParagraphStyle> found = ParagraphStyle::extractParagraphStyle(text.attributes(at));
            // The body style has to be written out. A text whose style was merely removed would
            // fail here.
            ASSERT_TRUE(found);
            EXPECT_EQ(*found, ParagraphStyle::body(0));
        }
    }
}

// Only "first\n", indexes 0 to 5, has a style at the start. Index 8 lies in "second", so finding
// the indent of 10 there shows that the first style found was spread over the whole text.
TEST(TableCellTextTests, AlignmentSpreadsTheFirstPlatformStyle) {
    platform::TextParagraphStyle indented;
    indented.firstLineHeadIndent = 10;
    MutableAttributedString text(QStringLiteral("first\nsecond"));
    text.addAttribute(platform::TextAttributeName::paragraphStyle, QVariant::fromValue(indented), Range(0, 6));
    setParagraphAlignment(text, TableTextAlignment::right);
    for (const qsizetype at : {qsizetype(0), qsizetype(8)}) {
        EXPECT_EQ(paragraphStyleAt(text, at).firstLineHeadIndent, 10);
        EXPECT_EQ(paragraphStyleAt(text, at).alignment, platform::TextAlignment::right);
    }

    // With no style to start from, the platform's default style is taken and only its alignment
    // changed.
    MutableAttributedString plain(QStringLiteral("x"));
    setParagraphAlignment(plain, TableTextAlignment::center);
    platform::TextParagraphStyle expected = platform::TextParagraphStyle::defaultParagraphStyle();
    expected.alignment = platform::TextAlignment::center;
    EXPECT_EQ(paragraphStyleAt(plain, 0), expected) << "center maps by meaning, never by number";
}

// The tag gives the first pass something to remove; the second pass must then find nothing left to
// change.
TEST(TableCellTextTests, TheRuleIsIdempotentAndLeavesEmptyTextsEmpty) {
    MutableAttributedString text(QStringLiteral("cell"));
    addInlineMetadata(text, InlineMetadata::tag(QStringLiteral("t"), std::nullopt, QStringLiteral("T")), text.wholeRange());
    const AttributedString once = tableCellText(text, TableTextAlignment::left);
    EXPECT_EQ(tableCellText(once, TableTextAlignment::left), once);
    const AttributedString centred = tableCellText(once, TableTextAlignment::center);
    EXPECT_EQ(paragraphStyleAt(centred, 0).alignment, platform::TextAlignment::center);
    // Aligning again replaces the paragraph style instead of adding an attribute, so the count
    // stays the same.
    EXPECT_EQ(centred.attributes(0).size(), once.attributes(0).size());

    // Attributes need characters to sit on. An empty text therefore stays without any run, even
    // when an alignment is asked for.
    EXPECT_EQ(tableCellText(AttributedString(), TableTextAlignment::right), AttributedString());
    EXPECT_EQ(tableCellText(AttributedString(), TableTextAlignment::right).runCount(), 0);
}
