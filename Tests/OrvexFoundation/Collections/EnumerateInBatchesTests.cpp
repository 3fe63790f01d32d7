#include "OrvexFoundation/Collections/EnumerateInBatches.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>
#include "Support/TestSupport.h"

using platform::Range;

TEST(EnumerateInBatchesTests, SubRangesOfAtMostTheSizeInOrder) {
    const struct { Range range; qsizetype size; std::vector<Range> batches; } cases[] = {
        {{0, 0}, 3, {}},
        {{0, 1}, 3, {{0, 1}}},
        {{0, 3}, 3, {{0, 3}}},
        {{0, 7}, 3, {{0, 3}, {3, 3}, {6, 1}}},
        {{10, 6}, 2, {{10, 2}, {12, 2}, {14, 2}}},
        {{0, 2500}, 1000, {{0, 1000}, {1000, 1000}, {2000, 500}}},
        {{5, 3}, 1, {{5, 1}, {6, 1}, {7, 1}}},
    };
    for (const auto &c : cases) {
        std::vector<Range> batches;
        orvex::enumerateInBatches(c.range, c.size, [&](Range batch) { batches.push_back(batch); });
        EXPECT_EQ(batches, c.batches) << c.range.location << "+" << c.range.length << " by " << c.size;
    }
}

TEST(EnumerateInBatchesTests, ListsAreCutIntoConsecutiveSlices) {
    const QStringList identifiers = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                     QStringLiteral("e")};
    QList<QStringList> batches;
    orvex::enumerateInBatches(identifiers, 2, [&](const QStringList &batch) { batches.push_back(batch); });
    const QList<QStringList> expected = {{QStringLiteral("a"), QStringLiteral("b")},
                                         {QStringLiteral("c"), QStringLiteral("d")},
                                         {QStringLiteral("e")}};
    EXPECT_EQ(batches, expected);
}

TEST(EnumerateInBatchesTests, ASizeBelowOneIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(orvex::enumerateInBatches(Range(0, 4), 0, [](Range) {}), "at least one element");
}
