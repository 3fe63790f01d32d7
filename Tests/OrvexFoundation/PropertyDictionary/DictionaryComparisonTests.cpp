/*
 * Checks deep equality of property dictionaries and the in-place reduction of one dictionary to
 * its changes against an ancestor. The equality cases put two values under the same key and
 * compare them in both orders. The difference test then judges its result with that same equality,
 * so numeric kinds and NaN count there as the equality cases define them.
 */
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"

#include <QDateTime>
#include <cmath>
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

namespace {

QVariantMap one(const QVariant &value) {
    return QVariantMap{{QStringLiteral("k"), value}};
}

} // namespace

TEST(DictionaryComparisonTests, EqualityIsDeepAndTreatsNaNAsEqual) {
    const double nan = std::nan("");
    // 0.1f widens to about 0.10000000149 and so differs from the double 0.1, while 3.0f is exact
    // and equals the integer 3. The row called absent stores an invalid QVariant, so the key
    // itself is present on both sides.
    const struct { const char *what; QVariant a; QVariant b; bool equal; } cases[] = {
        {"NaN and NaN", nan, nan, true},
        {"float NaN and double NaN", QVariant::fromValue(std::nanf("")), nan, true},
        {"integer and equal double", 1, 1.0, true},
        {"integer and equal float", qint64(3), QVariant::fromValue(3.0f), true},
        {"float and the nearest double", QVariant::fromValue(0.1f), 0.1, false},
        {"Boolean and number", true, 1, false},
        {"text and number", QStringLiteral("1"), 1, false},
        {"nil marker and absent", orvex::nilPlaceholder(), QVariant(), false},
        {"nested lists", QVariantList{1, QVariantList{nan}}, QVariantList{1.0, QVariantList{nan}}, true},
        {"nested dictionaries differing deep down",
         QVariantMap{{QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), 1}}}},
         QVariantMap{{QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), 2}}}}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(orvex::dictionariesEqual(one(c.a), one(c.b)), c.equal) << c.what;
        EXPECT_EQ(orvex::dictionariesEqual(one(c.b), one(c.a)), c.equal) << c.what;
    }
    EXPECT_FALSE(orvex::dictionariesEqual(one(1), QVariantMap{}));
}

TEST(DictionaryComparisonTests, DifferenceKeepsWhatChangedAndClearsWhatWasRemoved) {
    const QVariant nil = orvex::nilPlaceholder();
    // A nil marker and a missing key count as the same state for the difference: nilAndMissing and
    // newNil leave no entry. A key with a real value here that is gone from current must come out
    // as a nil marker, so that applying the difference clears it.
    const QVariantMap ancestor{
        {QStringLiteral("same"), 1},
        {QStringLiteral("sameByValue"), 2},
        {QStringLiteral("changed"), QStringLiteral("old")},
        {QStringLiteral("removed"), QStringLiteral("gone")},
        {QStringLiteral("wasNil"), nil},
        {QStringLiteral("nilAndMissing"), nil},
        {QStringLiteral("nan"), std::nan("")},
    };
    QVariantMap current{
        {QStringLiteral("same"), 1},
        {QStringLiteral("sameByValue"), 2.0},
        {QStringLiteral("changed"), QStringLiteral("new")},
        {QStringLiteral("wasNil"), QStringLiteral("set")},
        {QStringLiteral("added"), true},
        {QStringLiteral("newNil"), nil},
        {QStringLiteral("nan"), std::nan("")},
    };
    orvex::difference(current, ancestor);
    const QVariantMap expected{
        {QStringLiteral("changed"), QStringLiteral("new")},
        {QStringLiteral("removed"), nil},
        {QStringLiteral("wasNil"), QStringLiteral("set")},
        {QStringLiteral("added"), true},
    };
    EXPECT_TRUE(orvex::dictionariesEqual(current, expected)) << platform::valueDescription(current).toStdString();

    // The first argument is overwritten with the result, hence the copy. The NaN entry and the nil
    // markers must cancel out too for the map to end up empty.
    QVariantMap unchanged = ancestor;
    orvex::difference(unchanged, ancestor);
    EXPECT_TRUE(unchanged.isEmpty());
}
