#include "OrvexFoundation/Merging/ValueMerge.h"

#include <cmath>
#include "OrvexFoundation/Support/TestRecord.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"

using namespace testrecords;

TEST(ValueMergeTests, ASideEqualToTheAncestorYieldsTheOther) {
    const struct { const char *what; QString own, counterpart, ancestor, expected; } cases[] = {
        {"nobody changed", "a", "a", "a", "a"},
        {"own changed", "b", "a", "a", "b"},
        {"counterpart changed", "a", "b", "a", "b"},
        {"both made the same change", "b", "b", "a", "b"},
        {"both changed differently: own wins", "b", "c", "a", "b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::merged(c.own, c.counterpart, c.ancestor), c.expected) << c.what;
}

TEST(ValueMergeTests, NaNThatStayedNaNCountsAsUnchanged) {
    const float nan = std::nanf("");
    EXPECT_EQ(orvex::merged(nan, 3.0f, nan), 3.0f);
    EXPECT_TRUE(std::isnan(orvex::merged(3.0f, nan, 3.0f)));
    EXPECT_EQ(orvex::merged(2.0f, 3.0f, nan), 2.0f);
}

TEST(ValueMergeTests, OptionalsMergeTheirPresenceToo) {
    using Text = std::optional<QString>;
    const Text a = QStringLiteral("a"), b = QStringLiteral("b"), none;
    const struct { const char *what; Text own, counterpart, ancestor, expected; } cases[] = {
        {"counterpart removed it", a, none, a, none},
        {"own removed it", none, a, a, none},
        {"counterpart added it", none, b, none, b},
        {"own removed what the counterpart changed: own wins", none, b, a, none},
        {"both added different values: own wins", a, b, none, a},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::merged(c.own, c.counterpart, c.ancestor), c.expected) << c.what;
}

TEST(ValueMergeTests, OptionalMergeableValuesUseTheirOwnMerge) {
    TestChild ancestor(QStringLiteral("T"), QStringLiteral("title"), 1);
    ancestor.setNote(QStringLiteral("note"));
    TestChild own = ancestor;
    own.setTitle(QStringLiteral("own title"));
    TestChild counterpart = ancestor;
    counterpart.setNote(QStringLiteral("counterpart note"));
    const std::optional<TestChild> result =
        orvex::merged(std::optional(own), std::optional(counterpart), std::optional(ancestor));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title(), QStringLiteral("own title"));
    EXPECT_EQ(result->note(), QStringLiteral("counterpart note"));
    EXPECT_FALSE(orvex::merged(std::optional(ancestor), std::optional<TestChild>(), std::optional(ancestor)));
}

TEST(ValueMergeTests, RawValuesMergeAsWholeNumbers) {
    // Own set "pinned", the counterpart set "completed": the option set is one
    // number, so own's whole value wins rather than a bitwise union.
    const Flags ancestor;
    EXPECT_EQ(orvex::mergedRawValue(Flags(Flag::pinned), Flags(Flag::completed), ancestor), Flags(Flag::pinned));
    EXPECT_EQ(orvex::mergedRawValue(ancestor, Flags(Flag::completed), ancestor), Flags(Flag::completed));
    EXPECT_EQ(orvex::mergedRawValue(Shade::plain, Shade::striped, Shade::plain), Shade::striped);
    EXPECT_EQ(orvex::mergedRawValue(std::optional<Mood>(), std::optional(Mood::busy), std::optional(Mood::calm)),
              std::nullopt);
    EXPECT_EQ(orvex::mergedRawValue(std::optional(Mood::calm), std::optional(Mood::busy), std::optional(Mood::calm)),
              Mood::busy);
}

TEST(ValueMergeTests, AtomicMergeReportsConflictsOnlyWhenBothSidesChangedDifferently) {
    const TestChild ancestor(QStringLiteral("T"), QStringLiteral("a"));
    const TestChild b(QStringLiteral("T"), QStringLiteral("b"));
    const TestChild c(QStringLiteral("T"), QStringLiteral("c"));
    const struct { const char *what; TestChild own, counterpart; QString expectedTitle; bool conflicted; } cases[] = {
        {"nobody changed", ancestor, ancestor, "a", false},
        {"own changed", b, ancestor, "b", false},
        {"counterpart changed", ancestor, c, "c", false},
        {"same change", b, b, "b", false},
        {"different changes", b, c, "b", true},
    };
    for (const auto &x : cases) {
        const auto [value, conflicted] = orvex::atomicallyMerged(x.own, x.counterpart, ancestor);
        EXPECT_EQ(value.title(), x.expectedTitle) << x.what;
        EXPECT_EQ(conflicted, x.conflicted) << x.what;
    }
}

TEST(ValueMergeTests, TheSameConflictAlwaysResolvesTheSameWay) {
    const QVariantMap ancestor{{QStringLiteral("a"), 1}};
    const QVariantMap own{{QStringLiteral("a"), 2}};
    const QVariantMap counterpart{{QStringLiteral("a"), 3}};
    const QVariantMap first = orvex::merged(own, counterpart, ancestor);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(orvex::merged(own, counterpart, ancestor), first);
    EXPECT_EQ(first, own);
    // Equal by value is unchanged: 1.0 still is the ancestor's 1.
    const QVariantMap sameByValue{{QStringLiteral("a"), 1.0}};
    EXPECT_EQ(orvex::merged(sameByValue, counterpart, ancestor), counterpart);
}

// Attributed text has a merge of its own that keeps both sides' edits;
// taking one side whole would lose the other device's typing. Without its
// header the whole-value merge must not compile for it: checked when this
// file compiles (the merge itself is tested with AttributedStringMerge).
template <typename T>
concept WholeValueMergeable = requires(const T &value) { orvex::merged(value, value, value, nullptr); };
static_assert(!WholeValueMergeable<platform::AttributedString>);
static_assert(!WholeValueMergeable<platform::MutableAttributedString>);
static_assert(WholeValueMergeable<QString>);
