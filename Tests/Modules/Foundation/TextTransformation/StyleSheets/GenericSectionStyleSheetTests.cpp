/*
 * Pins the defaults of a freshly built generic style sheet and the integers behind the size and
 * spacing enums, which must turn an unlisted integer into no value.
 */
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

#include <gtest/gtest.h>

using namespace ondrix;

TEST(GenericSectionStyleSheetTests, StartsWithStandardSizeAndSpacingAndFortyPointEmptyLines) {
    const GenericSectionStyleSheet styleSheet;
    EXPECT_EQ(styleSheet.textSize(), TextSize::standard);
    EXPECT_EQ(styleSheet.textSpacing(), TextSpacing::standard);
    EXPECT_EQ(styleSheet.emptyLineHeight(), 40);
}

TEST(GenericSectionStyleSheetTests, SizeAndSpacingRawValuesAreThePreferenceIntegers) {
    // 7 and 15 sit right beside the valid 8 and 14, so the lookup has to match exactly and never
    // settle on a neighbour.
    EXPECT_EQ(orvex::fromRawValue<TextSpacing>(7), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<TextSpacing>(8), TextSpacing::extraWide);
    EXPECT_EQ(orvex::fromRawValue<TextSize>(15), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<TextSize>(14), TextSize::standard);
    EXPECT_EQ(orvex::fromRawValue<TextSize>(11), TextSize::print);
}
