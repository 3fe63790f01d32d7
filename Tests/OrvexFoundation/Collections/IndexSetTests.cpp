#include "OrvexFoundation/Collections/IndexPath.h"
#include "OrvexFoundation/Collections/IndexSet.h"

#include <gtest/gtest.h>

TEST(IndexSetTests, KeepsDistinctPositionsAscending) {
    orvex::IndexSet set{5, 1, 3, 1, -2};
    EXPECT_EQ(set.indexes(), (std::vector<qsizetype>{1, 3, 5}));
    set.remove(3);
    set.remove(4);
    EXPECT_TRUE(set.contains(5));
    EXPECT_FALSE(set.contains(3));
    EXPECT_EQ(set.count(), 2);
}

TEST(IndexSetTests, IndexPathsAddressItemsInSectionsAndSortByPosition) {
    const auto path = orvex::IndexPath::forItem(4, 2);
    EXPECT_EQ(path.section(), 2);
    EXPECT_EQ(path.item(), 4);
    EXPECT_EQ(path, (orvex::IndexPath{2, 4}));
    EXPECT_LT(orvex::IndexPath({1}), orvex::IndexPath({1, 0}));
    EXPECT_LT(orvex::IndexPath({1, 9}), orvex::IndexPath({2, 0}));
    EXPECT_EQ(path.droppingLast().appending(7), (orvex::IndexPath{2, 7}));
}
