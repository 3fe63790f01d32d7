#include "OrvexFoundation/Collections/NestSorted.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <vector>
#include "Support/TestSupport.h"

namespace {

struct Item {
    QString name;
    int indent = 0;
    bool checked = false;
    friend bool operator==(const Item &, const Item &) = default;
};

QStringList names(const QList<Item> &items) {
    QStringList result;
    for (const Item &item : items)
        result << item.name;
    return result;
}

// Unchecked items before checked ones, as a checklist sorts.
QList<Item> sortedChecklist(const QList<Item> &items) {
    return orvex::nestSorted(
        items, [](const Item &a, const Item &b) { return !a.checked && b.checked; },
        [](const Item &item) { return item.indent; });
}

} // namespace

TEST(NestSortedTests, SiblingsSortAndChildrenTravelWithTheirParent) {
    const struct { QList<Item> items; QStringList expected; } cases[] = {
        {{}, {}},
        {{{"a", 0, true}, {"b", 0, false}}, {"b", "a"}},
        // Equal siblings keep their order.
        {{{"a", 0, false}, {"b", 0, true}, {"c", 0, false}, {"d", 0, true}}, {"a", "c", "b", "d"}},
        // A checked parent moves down with its children; the children sort among themselves.
        {{{"p", 0, true}, {"p1", 1, true}, {"p2", 1, false}, {"q", 0, false}, {"q1", 1, true}},
         {"q", "q1", "p", "p2", "p1"}},
        // Grandchildren stay under their parent.
        {{{"a", 0, true}, {"a1", 1, true}, {"a1x", 2, false}, {"a2", 1, false}, {"b", 0, false}},
         {"b", "a", "a2", "a1", "a1x"}},
        // A jump in depth: "deep" is a child of "a" all the same, and a sibling of "mid".
        {{{"a", 0, false}, {"deep", 2, true}, {"mid", 1, false}}, {"a", "mid", "deep"}},
        // Leading indented elements have no parent and are top-level.
        {{{"x", 2, true}, {"y", 0, false}, {"y1", 1, false}}, {"y", "y1", "x"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names(sortedChecklist(c.items)), c.expected) << c.expected.join(QLatin1Char(',')).toStdString();
}

TEST(NestSortedTests, DeepNestingNeedsNoRecursion) {
    QList<Item> chain;
    for (int i = 0; i < 200'000; ++i)
        chain.push_back({QString::number(i), i, i % 2 == 0});
    const QList<Item> sorted = sortedChecklist(chain);
    EXPECT_EQ(sorted, chain);  // one child per level: nothing to reorder
}

TEST(NestSortedTests, WorksOnStandardContainers) {
    const std::vector<std::pair<int, int>> items = {{3, 0}, {1, 1}, {2, 1}, {1, 0}};  // (rank, depth)
    const auto sorted = orvex::nestSorted(
        items, [](const auto &a, const auto &b) { return a.first < b.first; }, [](const auto &item) { return item.second; });
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {3, 0}, {1, 1}, {2, 1}};
    EXPECT_EQ(sorted, expected);
}
