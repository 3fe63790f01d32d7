/*
 * Checks the fixed palette of category colours from three sides: the hex text that is stored, the
 * colour components computed from it, and the localized name. A table lists the palette in its
 * expected order, and each row is followed from the enum value to the text and back. A second
 * table shows that reading a text accepts the exact spelling only and otherwise yields no value.
 */
#include "LibraryManager/Models/SettingsParts/CategoryColor.h"

#include <gtest/gtest.h>
#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(CategoryColorTests, PaletteOrderTextsAndComponents) {
    // The components are the hex pairs of the text in decimal: in #ff6500, ff is 255, 65 is 6 * 16
    // + 5 = 101 and 00 is 0. A changed colour needs both forms updated.
    const struct {
        CategoryColor color;
        const char *text;
        int red, green, blue;
        const char *nameKey;
    } palette[] = {
        {CategoryColor::red, "#ff6500", 255, 101, 0, "color.red"},
        {CategoryColor::brown, "#deb892", 222, 184, 146, "color.brown"},
        {CategoryColor::purple, "#b88dd1", 184, 141, 209, "color.purple"},
        {CategoryColor::green, "#7ed478", 126, 212, 120, "color.green"},
        {CategoryColor::magenta, "#f67bea", 246, 123, 234, "color.magenta"},
        {CategoryColor::gray, "#b1babf", 177, 186, 191, "color.gray"},
        {CategoryColor::pink, "#ff7c81", 255, 124, 129, "color.pink"},
        {CategoryColor::babyBlue, "#8ec3ff", 142, 195, 255, "color.babyBlue"},
        {CategoryColor::lightGreen, "#acc38a", 172, 195, 138, "color.lightGreen"},
        {CategoryColor::yellow, "#c3b557", 195, 181, 87, "color.yellow"},
        {CategoryColor::seaGreen, "#43bfbb", 67, 191, 187, "color.seaGreen"},
        {CategoryColor::darkPurple, "#7e7e9f", 126, 126, 159, "color.darkPurple"},
    };
    const QList<CategoryColor> all = allCategoryColors();
    // The loop below indexes the palette table by position in this list. A longer list would read
    // past the table's end, so a wrong size has to stop the test here.
    ASSERT_EQ(all.size(), 12);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const auto &row = palette[i];
        EXPECT_EQ(all[i], row.color) << i;
        EXPECT_EQ(rawValue(row.color), QString::fromUtf8(row.text)) << i;
        EXPECT_EQ(orvex::fromRawValue<CategoryColor>(QString::fromUtf8(row.text)), row.color) << row.text;
        const orvex::Color color = colorValue(row.color);
        // Components are fractions from 0 to 1. Scaling 101 / 255 back by 255 may miss 101 by a
        // tiny floating-point error, which rounding removes.
        EXPECT_EQ(qRound(color.red() * 255), row.red) << row.text;
        EXPECT_EQ(qRound(color.green() * 255), row.green) << row.text;
        EXPECT_EQ(qRound(color.blue() * 255), row.blue) << row.text;
        EXPECT_EQ(colorName(row.color), orvex::localized(QString::fromUtf8(row.nameKey), foundationBundle()));
    }
}

TEST(CategoryColorTests, RawValuesAreMatchedCharacterForCharacter) {
    // Capital digits, a missing number sign, a trailing blank and a well-formed colour outside the
    // palette are all refused. Reading neither trims nor folds case, and it doesn't pick a nearest
    // colour.
    const struct {
        const char *text;
        std::optional<CategoryColor> expected;
    } cases[] = {
        {"#43bfbb", CategoryColor::seaGreen},
        {"#43BFBB", std::nullopt},
        {"43bfbb", std::nullopt},
        {"#43bfbb ", std::nullopt},
        {"#123456", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::fromRawValue<CategoryColor>(QString::fromUtf8(c.text)), c.expected) << c.text;
}
