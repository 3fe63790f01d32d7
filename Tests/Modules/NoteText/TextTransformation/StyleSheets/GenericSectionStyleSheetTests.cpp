/*
 * Pins down what the plain style sheet answers and what it leaves alone. Metrics and token
 * characters are fixed values, and the visual operations must hand text back unchanged. Only the
 * star symbol and links have real effects: removing a star deletes characters, and links can be
 * added, looked up from an index inside them and removed. Each test builds its own sheet and text,
 * so no order of tests matters.
 */
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"
#include <QUrl>
#include "Platform/Values/AttributedString.h"
#include "Models/ParagraphStyle.h"

#include <gtest/gtest.h>

using namespace ondrix;

TEST(GenericSectionStyleSheetTests, StartsWithStandardSizeAndSpacingAndFortyPointEmptyLines) {
    const GenericSectionStyleSheet styleSheet;
    EXPECT_EQ(styleSheet.textSize(), TextSize::standard);
    EXPECT_EQ(styleSheet.textSpacing(), TextSpacing::standard);
    EXPECT_EQ(styleSheet.emptyLineHeight(), 40);
}

TEST(GenericSectionStyleSheetTests, SizeAndSpacingRawValuesAreThePreferenceIntegers) {
    // A number that belongs to no step gives nullopt rather than the nearest step, so 7 is refused
    // although 8 is valid.
    EXPECT_EQ(orvex::fromRawValue<TextSpacing>(7), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<TextSpacing>(8), TextSpacing::extraWide);
    EXPECT_EQ(orvex::fromRawValue<TextSize>(15), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<TextSize>(14), TextSize::standard);
    EXPECT_EQ(orvex::fromRawValue<TextSize>(11), TextSize::print);
}

TEST(GenericSectionStyleSheetTests, MetricsAreConstantsAndVisualOperationsChangeNothing) {
    GenericSectionStyleSheet sheet;
    EXPECT_EQ(sheet.tableCellMaximumWidth(), 150);
    EXPECT_EQ(sheet.tableCellTextAreaMinimumHeight(), 40);
    EXPECT_EQ(sheet.verticalPaddingAroundWidget(), 10);
    EXPECT_EQ(sheet.listMarkerSymbol(), QString::fromUtf8("\u2013"));
    EXPECT_EQ(sheet.linkAttributeKey(), "LinksNotUsedInGenericStyles");
    EXPECT_EQ(sheet.leadingTokenAttachmentCharacter(), 0);
    EXPECT_EQ(sheet.attachmentAttributeKey(), "");

    platform::MutableAttributedString text("some text");
    // Taken before the first operation, so the single comparison at the end covers all of the
    // calls in between.
    const platform::AttributedString before = text;
    sheet.applyVisualAttributes(text, ParagraphStyle::heading(HeadingLevel::heading1));
    sheet.applyVisualAttributes(text, InlineStyle::bold, text.wholeRange());
    sheet.removeVisualAttributes(text);
    sheet.addSearchMatchHighlight(text, text.wholeRange(), true);
    sheet.updateIndentation(text, ParagraphStyle::body(3));
    // An empty range at 0 reports that no checkbox characters went in.
    EXPECT_EQ(sheet.insertCheckbox(text, true), platform::Range(0, 0));
    EXPECT_EQ(platform::AttributedString(text), before);
}

TEST(GenericSectionStyleSheetTests, TheStarIsPlainTextAndItsRemovalDeletesTheRange) {
    GenericSectionStyleSheet sheet;
    EXPECT_EQ(sheet.symbol(InlineMetadata::StandardTag::star).string(), "star");
    platform::MutableAttributedString text("a star b");
    // Range takes a location and a length: 1 and 5 cover " star" with its leading blank, which
    // leaves "a" and " b".
    sheet.removeSymbol(InlineMetadata::StandardTag::star, text, platform::Range(1, 5));
    EXPECT_EQ(text.string(), "a b");
}

TEST(GenericSectionStyleSheetTests, LinksAreFoundOverTheirWholeRun) {
    GenericSectionStyleSheet sheet;
    platform::MutableAttributedString text("see the page now");
    EXPECT_FALSE(sheet.link(text, 5));
    sheet.addLink(text, platform::Range(4, 8), "https://example.com");
    // Index 9 lies in the middle of "the page", yet the range returned starts at 4 and spans all 8
    // characters.
    const auto link = sheet.link(text, 9);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->first, "https://example.com");
    EXPECT_EQ(link->second, platform::Range(4, 8));
    // A QUrl stored directly under the sheet's key is read back as a string too, and removeLinks
    // must clear both links.
    text.addAttribute(sheet.linkAttributeKey(), QUrl("https://example.org/x"), platform::Range(0, 3));
    EXPECT_EQ(sheet.link(text, 1)->first, "https://example.org/x");
    sheet.removeLinks(text);
    EXPECT_FALSE(sheet.link(text, 5));
    EXPECT_FALSE(sheet.link(text, 1));
}
