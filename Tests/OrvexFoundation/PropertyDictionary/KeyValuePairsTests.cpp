/*
 * Checks two ways of building a hash, from key-value pairs and from elements that supply their own
 * key, and that the earliest entry wins in both when a key repeats.
 */
#include "OrvexFoundation/PropertyDictionary/KeyValuePairs.h"

#include <utility>
#include <vector>
#include "OrvexFoundation/Support/TestRecord.h"
#include "Support/TestSupport.h"

using testrecords::TestChild;

TEST(KeyValuePairsTests, FirstOccurrenceWinsOnRepeatedKeys) {
    // QHash::insert replaces an existing value, so plain insertion would leave 3 under "a"; the
    // expected 1 requires a check before inserting.
    const std::vector<std::pair<QString, int>> pairs{
        {QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}, {QStringLiteral("a"), 3}};
    const QHash<QString, int> dictionary = orvex::dictionaryWithKeyValuePairs(pairs);
    EXPECT_EQ(dictionary.size(), 2);
    EXPECT_EQ(dictionary.value(QStringLiteral("a")), 1);
    EXPECT_EQ(dictionary.value(QStringLiteral("b")), 2);
}

TEST(KeyValuePairsTests, ElementsByIdentifierKeepTheFirstOfRepeatedIdentifiers) {
    const QList<TestChild> children{TestChild(QStringLiteral("X"), QStringLiteral("first")),
                                    TestChild(QStringLiteral("Y"), QStringLiteral("other")),
                                    TestChild(QStringLiteral("X"), QStringLiteral("repeated"))};
    // Without a key function the identifier serves as the key.
    const QHash<QString, TestChild> byIdentifier = orvex::elementsByKey(children);
    EXPECT_EQ(byIdentifier.size(), 2);
    EXPECT_EQ(byIdentifier.value(QStringLiteral("X")).title(), QStringLiteral("first"));

    // The key type follows from what the function returns, here a length. "repeated" has 8 letters
    // and gets its own entry, while "other" loses to "first" under 5.
    const auto byTitle = orvex::elementsByKey(children, [](const TestChild &child) { return child.title().size(); });
    EXPECT_EQ(byTitle.value(5).title(), QStringLiteral("first"));   // "first" and "other" both have 5 letters
}
