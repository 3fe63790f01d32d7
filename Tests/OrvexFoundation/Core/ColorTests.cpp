/*
 * Pins down how colours turn into hex text and back. Parsing takes a hash and exactly six hex
 * digits in either case and gives an opaque colour, or an empty optional for other text. Writing
 * gives upper-case digits, so upper-case text survives the round trip.
 */
#include "OrvexFoundation/Core/Color.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include "Support/TestSupport.h"

using orvex::Color;

TEST(ColorTests, HexStringIsHashAndSixHexDigits) {
    const struct { const char *text; std::optional<Color> expected; } cases[] = {
        {"#000000", Color(0, 0, 0)},
        {"#FFFFFF", Color(1, 1, 1)},
        {"#ff8000", Color(1, 128 / 255.0, 0)},
        {"#12aB3c", Color(0x12 / 255.0, 0xab / 255.0, 0x3c / 255.0)},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"000000", std::nullopt},
        {"#00000", std::nullopt},
        {"#0000000", std::nullopt},
        {"#FFFFFFFF", std::nullopt},    // no alpha form
        {"#GG0000", std::nullopt},
        {"#00 000", std::nullopt},
        {" #000000", std::nullopt},
        {"#000000 ", std::nullopt},
        {"#-10000", std::nullopt},
        {"#0x0000", std::nullopt},
        {"\xEF\xBC\x83" "000000", std::nullopt},  // full-width number sign
        {"#\xEF\xBC\x91" "00000", std::nullopt},  // full-width digit one
    };
    for (const auto &c : cases) {
        const auto color = Color::withHexString(QString::fromUtf8(c.text));
        // Both sides are optionals, so one comparison covers accepted and rejected texts.
        EXPECT_EQ(color, c.expected) << c.text;
        if (color) {
            EXPECT_EQ(color->alpha(), 1.0) << c.text;
        }
    }
}

TEST(ColorTests, HexStringReadsBackWhatItWrites) {
    for (const char *text : {"#000000", "#FFFFFF", "#12AB3C", "#7F8081", "#010203"}) {
        const auto color = Color::withHexString(QString::fromLatin1(text));
        ASSERT_TRUE(color) << text;
        EXPECT_EQ(color->hexString(), QString::fromLatin1(text));
        EXPECT_EQ(Color::withHexString(color->hexString()), color) << text;
    }
}

TEST(ColorTests, HexStringRoundsAndClampsComponents) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Components are clamped to 0..1, scaled by 255 and rounded: 0.5 gives 127.5, then 128 (80);
    // 0.25 gives 63.75, then 64 (40); 0.75 gives 191.25, then 191 (BF). NaN is written as 00, and
    // alpha is dropped.
    const struct { Color color; const char *hex; } cases[] = {
        {Color(0.5, 0.25, 0.75), "#8040BF"},
        {Color(-1, 2, nan), "#00FF00"},
        {Color(1, 1, 1, 0.5), "#FFFFFF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.color.hexString(), QString::fromLatin1(c.hex));
}
