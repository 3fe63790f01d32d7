/*
 * Checks how text sizes and spacings move to their neighbours. A step looks up the current value
 * in a replaceable list and returns the entry beside it, or nullopt at either end or when the
 * value is not listed. The lists are shared by the whole process, so the test that replaces them
 * has to put them back.
 */
#include <gtest/gtest.h>
#include "TextTransformation/StyleSheets/TextSize.h"
#include "TextTransformation/StyleSheets/TextSpacing.h"

using namespace ondrix;

TEST(TextSettingStepsTests, SizesStepThroughTheirList) {
    const struct {
        TextSize size;
        std::optional<TextSize> smaller, larger;
    } cases[] = {
        {TextSize::standard, TextSize::small, TextSize::large},
        {TextSize::extraSmall, std::nullopt, TextSize::small},
        {TextSize::largest, TextSize::extraLarge, std::nullopt},
        {TextSize::print, std::nullopt, std::nullopt}, // not in the list
    };
    for (const auto &c : cases) {
        EXPECT_EQ(smallerSize(c.size), c.smaller) << rawValue(c.size);
        EXPECT_EQ(largerSize(c.size), c.larger) << rawValue(c.size);
    }
    // The std::type_identity argument only selects the enum, since a return type cannot pick an
    // overload.
    EXPECT_EQ(fromRawValue(std::type_identity<TextSize>(), 15), std::nullopt);
}

TEST(TextSettingStepsTests, SpacingsStepThroughTheirList) {
    EXPECT_EQ(largerSpacing(TextSpacing::wider), TextSpacing::extraWide);
    EXPECT_EQ(largerSpacing(TextSpacing::extraWide), std::nullopt);
    EXPECT_EQ(smallerSpacing(TextSpacing::minimum), std::nullopt);
    EXPECT_EQ(fromRawValue(std::type_identity<TextSpacing>(), 7), std::nullopt);
    EXPECT_EQ(fromRawValue(std::type_identity<TextSpacing>(), 8), TextSpacing::extraWide);
    EXPECT_EQ(metrics(TextSpacing::smaller).baseLineHeight, 19.5);
}

TEST(TextSettingStepsTests, ReplacedListsAreUsed) {
    // Kept for restoring at the end; without that, later tests in the same process would step
    // through the shortened list.
    const QList<TextSize> original = availableSizes();
    setAvailableSizes({TextSize::small, TextSize::large});
    EXPECT_EQ(largerSize(TextSize::small), TextSize::large);
    // standard is missing from the replaced list, so it has no neighbours.
    EXPECT_EQ(smallerSize(TextSize::standard), std::nullopt);
    setAvailableSizes({});
    EXPECT_EQ(largerSize(TextSize::small), std::nullopt);
    setAvailableSizes(original);

    const QList<TextSpacing> spacings = availableSpacings();
    // The order is deliberately not by width: the step follows list position, so the one "larger"
    // than wide is minimum.
    setAvailableSpacings({TextSpacing::wide, TextSpacing::minimum});
    EXPECT_EQ(largerSpacing(TextSpacing::wide), TextSpacing::minimum);
    setAvailableSpacings(spacings);
    EXPECT_EQ(availableSpacings().size(), 8);
}
