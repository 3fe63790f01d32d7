/*
 * Checks the arithmetic of ranges written as a start and a length, including touching, disjoint
 * and empty ones.
 */
#include "Platform/Core/Range.h"
#include <gtest/gtest.h>

using platform::Range;

TEST(RangeTests, IntersectionAndUnion) {
    // {0, 5} covers 0 to 4 and {3, 5} covers 3 to 7, so they share {3, 2} and together span {0,
    // 8}. A union also covers a gap: {0, 2} and {5, 1} give {0, 6}.
    const struct { Range a, b, intersection, united; } cases[] = {
        {{0, 5}, {3, 5}, {3, 2}, {0, 8}},
        {{0, 5}, {5, 2}, {5, 0}, {0, 7}},          // touching ranges meet in an insertion point
        {{0, 2}, {5, 1}, Range::notFoundRange(), {0, 6}},
        {{2, 10}, {4, 2}, {4, 2}, {2, 10}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.a.intersection(c.b), c.intersection);
        EXPECT_EQ(c.b.intersection(c.a), c.intersection);
        EXPECT_EQ(c.a.united(c.b), c.united);
    }
}

TEST(RangeTests, InsertionPointAndNotFound) {
    EXPECT_TRUE(Range(3, 0).isInsertionPoint());
    EXPECT_FALSE(Range(3, 1).isInsertionPoint());
    EXPECT_FALSE(Range::notFoundRange().isInsertionPoint());
    EXPECT_TRUE(Range::notFoundRange().isNotFound());
    EXPECT_FALSE(Range(0, 4).intersects(Range(4, 1)));
}
