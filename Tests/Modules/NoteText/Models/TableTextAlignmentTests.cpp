/*
 * Checks that raw values 0, 1 and 2 convert to left, center and right and back, and that 3 and -1
 * name no alignment.
 */
#include "Models/TableTextAlignment.h"

#include <gtest/gtest.h>

using namespace ondrix;

TEST(TableTextAlignmentTests, RawValuesAreZeroToTwo) {
    const struct {
        qint64 raw;
        std::optional<TableTextAlignment> expected;
    } cases[] = {
        {0, TableTextAlignment::left}, {1, TableTextAlignment::center}, {2, TableTextAlignment::right},
        {3, std::nullopt},             {-1, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(orvex::fromRawValue<TableTextAlignment>(c.raw), c.expected) << c.raw;
        // Rows without an alignment have nothing to convert back.
        if (c.expected) {
            EXPECT_EQ(rawValue(*c.expected), c.raw);
        }
    }
}
