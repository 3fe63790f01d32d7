/*
 * Checks the style sheet variant that writes checkboxes, tokens and the star as ordinary
 * characters with fonts and colours, where the screen variant uses attachment characters for its
 * token caps. Each test makes its own sheet, lets it change or produce a text, and then compares
 * the string and the attributes at chosen indexes, including those just outside the changed range.
 */
#include <gtest/gtest.h>
#include "Models/InlineMetadata.h"
#include "Models/ParagraphStyle.h"
#include "Modules/NoteText/TextTransformation/ScreenStyleSheets/ScreenStyleSheetDouble.h"

using namespace ondrix;
using namespace transformertest;
using platform::MutableAttributedString;
using platform::Range;
namespace names = platform::TextAttributeName;

TEST(RichTextSectionStyleSheetTests, CheckBoxesAreCharacters) {
    RichTextStyleSheetDouble sheet;
    for (const bool checked : {true, false}) {
        MutableAttributedString item("Buy milk");
        // The returned range covers the two inserted characters, the circle and the tab. The list
        // font must be on the circle and must not run on into the item's text, which now starts at
        // index 2.
        EXPECT_EQ(sheet.insertCheckbox(item, checked), Range(0, 2));
        EXPECT_EQ(item.string(), QString(checked ? QChar(0x25C9) : QChar(0x25EF)) + "\tBuy milk");
        EXPECT_EQ(item.attribute(names::font, 0).value<platform::Font>(),
                  sheet.font(ParagraphStyle::list(ListStyle::bulleted, 0)));
        EXPECT_FALSE(item.attribute(names::font, 2).isValid());
    }
}

TEST(RichTextSectionStyleSheetTests, TokensBecomeSignedColouredText) {
    RichTextStyleSheetDouble sheet;
    sheet.setTextSize(TextSize::large);
    const struct {
        TokenType type;
        QString expected;
        platform::Color color;
    } cases[] = {
        {TokenType::tag, "see #work today", platform::Color::deviceRGB(1, 128.0 / 255, 43.0 / 255)},
        {TokenType::person, "see @work today", platform::Color::deviceRGB(81.0 / 255, 174.0 / 255, 203.0 / 255)},
        {TokenType::attachment, "see :work today", platform::Color::deviceRGB(124.0 / 255, 197.0 / 255, 132.0 / 255)},
    };
    for (const auto &c : cases) {
        MutableAttributedString text("see work today");
        // Range(4, 4) is the word "work". It gains a sign in front and a space on both sides, so
        // the token fills indexes 4 to 10 of "see  #work  today".
        sheet.addToken(c.type, text, orvex::StringAttribute("tag", "metadata"), Range(4, 4));
        EXPECT_EQ(text.string(), "see  " + c.expected.mid(4, 5) + "  today");
        // The added spaces at 4 and 10 belong to the token as much as the sign at 5 and the
        // letters from 6 to 9.
        for (const qsizetype index : {4, 5, 6, 9, 10}) {
            EXPECT_EQ(text.attribute(names::foregroundColor, index).value<platform::Color>(), c.color) << index;
            EXPECT_EQ(text.attribute("tag", index), "metadata") << index;
            EXPECT_EQ(text.attribute(names::font, index).value<platform::Font>(),
                      platform::Font::systemFont(16, platform::Font::mediumWeight));
        }
        // Indexes 3 and 11 are the spaces that were there before, and they must stay free of the
        // tag.
        EXPECT_FALSE(text.attribute("tag", 3).isValid());
        EXPECT_FALSE(text.attribute("tag", 11).isValid());
    }
}

TEST(RichTextSectionStyleSheetTests, TheStarIsOneGoldCharacter) {
    RichTextStyleSheetDouble sheet;
    const platform::AttributedString star = sheet.symbol(InlineMetadata::StandardTag::star);
    ASSERT_EQ(star.string(), QString(QChar(0x2605)));
    EXPECT_EQ(star.attribute(names::foregroundColor, 0).value<platform::Color>(), platform::Color::deviceRGB(1, 0.71, 0));
    EXPECT_EQ(star.attribute(names::font, 0).value<platform::Font>(), platform::Font("Lato", 14));
}
