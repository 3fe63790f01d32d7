/*
 * Checks the style sheet for rich text, where check boxes, stars and tokens have to be plain
 * characters with attributes and not attachments. The tests let a sheet change a small mutable
 * string, then read the resulting string and the attributes at chosen positions. One test compares
 * it with the screen style sheet.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "OndrixMacEditor/TextEditor/MacRichTextSectionStyleSheet.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "StyleKit/StyleKit.h"
#include "TextTransformation/ScreenStyleSheets/RichTextSectionStyleSheet.h"

using namespace ondrix;
namespace names = platform::TextAttributeName;

TEST(MacRichTextSectionStyleSheetTests, CheckBoxesAndTheStarBecomeCharacters) {
    const auto sheet = std::make_shared<MacRichTextSectionStyleSheet>();
    platform::MutableAttributedString ticked(QStringLiteral("done"));
    platform::MutableAttributedString open(QStringLiteral("to do"));
    // The returned range covers what was inserted at the front, the symbol and the tab, so the
    // item's own text starts at 2.
    EXPECT_EQ(sheet->insertCheckbox(ticked, true), platform::Range(0, 2));
    sheet->insertCheckbox(open, false);
    EXPECT_EQ(ticked.string(), QStringLiteral("◉\tdone"));
    EXPECT_EQ(open.string(), QStringLiteral("◯\tto do"));
    EXPECT_FALSE(ticked.attributes(0).contains(names::attachment)) << "a character, not a picture";

    const platform::AttributedString star = sheet->symbol(InlineMetadata::StandardTag::star);
    EXPECT_EQ(star.string(), QStringLiteral("★"));
    EXPECT_FALSE(star.attributes(0).contains(names::attachment));
}

TEST(MacRichTextSectionStyleSheetTests, TokensAreStyledTextWithTheirSign) {
    const auto sheet = std::make_shared<MacRichTextSectionStyleSheet>();
    platform::MutableAttributedString text(QStringLiteral("see errands now"));
    // The range covers "errands". The sheet adds the sign and a space on both sides, next to the
    // spaces already there, hence the double spaces in the result.
    sheet->addToken(TokenType::tag, text, orvex::StringAttribute(rawValue(InlineMetadata::AttributeKey::tag), "t1"),
                    platform::Range(4, 7));
    EXPECT_EQ(text.string(), QStringLiteral("see  #errands  now"));
    // After the insertion index 6 is the e of "errands": "see" and two spaces fill 0 to 4, and the
    // sign is at 5.
    const auto attributes = text.attributes(6);
    EXPECT_EQ(attributes.value(names::foregroundColor).value<platform::Color>(),
              RichTextSectionStyleSheet::tokenColor(TokenType::tag));
    EXPECT_TRUE(attributes.contains(rawValue(InlineMetadata::AttributeKey::tag)));
}

TEST(MacRichTextSectionStyleSheetTests, LinksKeepTheirURLAndTakeTheLinkColourOnlyInRichText) {
    const auto richText = std::make_shared<MacRichTextSectionStyleSheet>();
    const auto screen = std::make_shared<MacSectionStyleSheet>();
    // Both sheets get the same text and range, so a difference in the attributes comes from the
    // sheet.
    platform::MutableAttributedString copied(QStringLiteral("a link"));
    platform::MutableAttributedString shown(QStringLiteral("a link"));
    richText->addLink(copied, platform::Range(2, 4), QStringLiteral("https://example.org/"));
    screen->addLink(shown, platform::Range(2, 4), QStringLiteral("https://example.org/"));

    EXPECT_EQ(copied.attributes(3).value(names::link).toString(), QStringLiteral("https://example.org/"));
    const orvex::Color &link = StyleKit::linkColor();
    // The link colour is of another colour type, so it is converted part by part before the
    // comparison.
    EXPECT_EQ(copied.attributes(3).value(names::foregroundColor).value<platform::Color>(),
              platform::Color::deviceRGB(link.red(), link.green(), link.blue(), link.alpha()));
    // Index 0 lies before the link, which starts at 2, so the colour must not spread to it.
    EXPECT_FALSE(copied.attributes(0).contains(names::foregroundColor));
    EXPECT_EQ(shown.attributes(3).value(names::link).toString(), QStringLiteral("https://example.org/"));
    EXPECT_FALSE(shown.attributes(3).contains(names::foregroundColor));
}
