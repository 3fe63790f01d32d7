/*
 * Pins the exact text produced for floats and for optional strings.
 */
#include "LibraryManager/Models/DescriptionTexts.h"

#include <gtest/gtest.h>
#include <limits>
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(DescriptionTextsTests, FloatsAreWrittenShortestWithAPointOrInExponentForm) {
    // Plain notation covers 0.0001 up to 16777215; 0.00001 and 16777216, which is 2 to the power
    // of 24, switch to an exponent of at least two digits. Whole numbers get .0 only in plain
    // notation.
    const struct {
        float value;
        const char *expected;
    } cases[] = {
        {1.0f, "1.0"},
        {0.5f, "0.5"},
        {-2.0f, "-2.0"},
        {0.1f, "0.1"},
        {3.25f, "3.25"},
        {100.0f, "100.0"},
        {1234.5f, "1234.5"},
        {0.0001f, "0.0001"},
        {0.00001f, "1e-05"},
        {1.5e-7f, "1.5e-07"},
        {16777215.0f, "16777215.0"},
        {16777216.0f, "1.6777216e+07"},
        {1e20f, "1e+20"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
        {std::numeric_limits<float>::infinity(), "inf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(descriptionTexts::floatText(c.value), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(DescriptionTextsTests, OptionalTextsAreQuotedAndEscaped) {
    EXPECT_EQ(descriptionTexts::optionalText(std::nullopt), QStringLiteral("nil"));
    EXPECT_EQ(descriptionTexts::optionalText(QStringLiteral("L")), QStringLiteral("Optional(\"L\")"));
    // The quote, the backslash and the line break each become two characters.
    EXPECT_EQ(descriptionTexts::optionalText(QStringLiteral("a\"b\\c\nd")),
              QStringLiteral("Optional(\"a\\\"b\\\\c\\nd\")"));
    // A null QString inside the optional still counts as a present value, so it gives empty quotes
    // and not nil.
    EXPECT_EQ(descriptionTexts::optionalText(QString()), QStringLiteral("Optional(\"\")"));
}
