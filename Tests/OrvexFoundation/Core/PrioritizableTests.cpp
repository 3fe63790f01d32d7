/*
 * Tests the order of records by priority and the renumbering that makes priorities follow list
 * order. Sorting runs from the lowest number to the highest, with NaN after the numbers and the
 * identifier deciding between equals. updatePriorities works the other way round, from positions
 * to priorities.
 */
#include "OrvexFoundation/Core/Prioritizable.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <random>
#include "OrvexFoundation/Support/TestRecord.h"
#include "Support/TestSupport.h"

using testrecords::TestChild;

namespace {

QStringList identifiers(const QList<TestChild> &children) {
    QStringList list;
    for (const TestChild &child : children)
        list.append(child.identifier());
    return list;
}

} // namespace

TEST(PrioritizableTests, PriorityOrderPutsNaNLastAndBreaksTiesByIdentifier) {
    const float nan = std::nanf("");
    QList<TestChild> children{
        TestChild(QStringLiteral("E"), {}, nan), TestChild(QStringLiteral("B"), {}, 1),
        TestChild(QStringLiteral("A"), {}, 1),   TestChild(QStringLiteral("D"), {}, nan),
        TestChild(QStringLiteral("C"), {}, -2),  TestChild(QStringLiteral("F"), {}, 0),
    };
    // C (-2) and F (0) come first, A and B share 1 and go by identifier, and the two NaN records D
    // and E do the same at the end.
    std::sort(children.begin(), children.end(), orvex::priorityOrder);
    EXPECT_EQ(identifiers(children), (QStringList{"C", "F", "A", "B", "D", "E"}));
}

TEST(PrioritizableTests, SortingManyNaNPrioritiesIsDefinedAndStable) {
    // A comparator that is not a strict weak order makes std::sort undefined
    // (out-of-bounds reads with enough elements); this one is, so any input
    // order sorts to the same list.
    QList<TestChild> children;
    // Every third record gets NaN, 67 in all, and the others repeat the values 0 to 6, so both
    // kinds of tie occur many times. Identifiers are unique, so no tie stays open.
    for (int i = 0; i < 200; ++i)
        children.append(TestChild(QStringLiteral("ID%1").arg(i, 3, 10, QLatin1Char('0')), {},
                                  i % 3 == 0 ? std::nanf("") : float(i % 7)));
    QList<TestChild> shuffled = children;
    std::mt19937 generator(7);
    std::shuffle(shuffled.begin(), shuffled.end(), generator);
    std::sort(children.begin(), children.end(), orvex::priorityOrder);
    std::sort(shuffled.begin(), shuffled.end(), orvex::priorityOrder);
    EXPECT_EQ(identifiers(children), identifiers(shuffled));
    EXPECT_TRUE(std::isnan(children.last().priority()));
    EXPECT_FALSE(std::isnan(children.first().priority()));
}

TEST(PrioritizableTests, UpdatePrioritiesRenumbersInListOrderAndReportsChanges) {
    QList<TestChild> children{TestChild(QStringLiteral("A"), {}, 5), TestChild(QStringLiteral("B"), {}, 1),
                              TestChild(QStringLiteral("C"), {}, std::nanf("")),
                              TestChild(QStringLiteral("D"), {}, 3)};
    // Positions become priorities: A goes from 5 to 0 and C from NaN to 2, while B and D already
    // hold 1 and 3 and are not reported.
    const QSet<QString> changed = orvex::updatePriorities(children);
    EXPECT_EQ(changed, (QSet<QString>{QStringLiteral("A"), QStringLiteral("C")}));
    QList<float> priorities;
    for (const TestChild &child : children)
        priorities.append(child.priority());
    EXPECT_EQ(priorities, (QList<float>{0, 1, 2, 3}));
    EXPECT_TRUE(orvex::updatePriorities(children).isEmpty());
}
