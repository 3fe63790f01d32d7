#include "OrvexFoundation/Collections/CollectionUtilities.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>
#include "Support/TestSupport.h"

TEST(CollectionUtilitiesTests, RemoveFirstWhereTakesOnlyTheFirstMatch) {
    QStringList identifiers = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")};
    EXPECT_EQ(orvex::removeFirst(identifiers, [](const QString &s) { return s == QLatin1String("A"); }),
              QStringLiteral("A"));
    EXPECT_EQ(identifiers, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(orvex::removeFirst(identifiers, [](const QString &s) { return s == QLatin1String("Z"); }), std::nullopt);
    EXPECT_EQ(identifiers.size(), 2);
}

TEST(CollectionUtilitiesTests, RemoveTakesEveryEqualElement) {
    const struct { std::vector<int> list; int element; std::vector<int> remaining; std::size_t removed; } cases[] = {
        {{1, 2, 1, 3, 1}, 1, {2, 3}, 3},
        {{1, 2, 3}, 4, {1, 2, 3}, 0},
        {{}, 1, {}, 0},
    };
    for (auto c : cases) {
        EXPECT_EQ(orvex::remove(c.list, c.element), c.removed);
        EXPECT_EQ(c.list, c.remaining);
    }
}

TEST(CollectionUtilitiesTests, IsNotEmpty) {
    EXPECT_FALSE(orvex::isNotEmpty(QStringList()));
    EXPECT_TRUE(orvex::isNotEmpty(QStringList{QString()}));
    EXPECT_FALSE(orvex::isNotEmpty(std::vector<int>()));
    EXPECT_TRUE(orvex::isNotEmpty(QMap<int, int>{{1, 1}}));
    EXPECT_FALSE(orvex::isNotEmpty(QString()));
}
