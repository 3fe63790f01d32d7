#include "OrvexFoundation/Merging/ListMerge.h"

#include <algorithm>
#include <cmath>
#include "OrvexFoundation/Support/TestRecord.h"
#include "Support/TestSupport.h"

using namespace testrecords;

namespace {

QStringList identifiers(const QList<TestChild> &children) {
    QStringList list;
    for (const TestChild &child : children)
        list.append(child.identifier());
    return list;
}

TestChild child(const char *identifier, const char *title, float priority) {
    return TestChild(QString::fromUtf8(identifier), QString::fromUtf8(title), priority);
}

TestChild edited(TestChild value, const char *title) {
    value.setTitle(QString::fromUtf8(title));
    return value;
}

TestChild deleted(TestChild value) {
    value.setMarkedDeleted(true);
    return value;
}

const TestChild a = child("A", "a", 0);
const TestChild b = child("B", "b", 1);
const TestChild c = child("C", "c", 2);

} // namespace

TEST(ListMergeTests, DeleteOnOneSideAndEditOnTheOtherReportsExactlyOneOrphan) {
    const QList<TestChild> ancestor{a, b, c};
    const struct { const char *what; QList<TestChild> own, counterpart; } cases[] = {
        {"own marked it deleted, counterpart edited it", {a, deleted(b), c}, {a, edited(b, "b2"), c}},
        {"counterpart marked it deleted, own edited it", {a, edited(b, "b2"), c}, {a, deleted(b), c}},
        {"own removed it, counterpart edited it", {a, c}, {a, edited(b, "b2"), c}},
        {"counterpart removed it, own edited it", {a, edited(b, "b2"), c}, {a, c}},
    };
    for (const auto &x : cases) {
        orvex::MergeContext context;
        const QList<TestChild> result = orvex::merged(x.own, x.counterpart, ancestor, &context);
        EXPECT_EQ(identifiers(result), (QStringList{"A", "C"})) << x.what;
        const QList<TestChild> orphans = context.orphansOfType<TestChild>();
        ASSERT_EQ(orphans.size(), 1) << x.what;
        EXPECT_EQ(orphans.first().identifier(), QStringLiteral("B")) << x.what;
        EXPECT_EQ(context.orphans().size(), 1u) << x.what;
    }
}

TEST(ListMergeTests, AdditionsOnEitherSideAreKeptAndEditsMerge) {
    const TestChild ownNew = child("D", "own new", 3);
    const TestChild counterpartNew = child("E", "counterpart new", 1.5f);
    TestChild bWithNote = b;
    bWithNote.setNote(QStringLiteral("note"));
    orvex::MergeContext context;
    const orvex::ListMergeResult<TestChild> result = orvex::mergedListReportingChanges(
        QList<TestChild>{edited(a, "a2"), b, c, ownNew}, QList<TestChild>{a, bWithNote, counterpartNew, c},
        QList<TestChild>{a, b, c}, &context);
    EXPECT_EQ(identifiers(result.elements), (QStringList{"A", "B", "E", "C", "D"}));   // by priority
    EXPECT_EQ(result.elements[0].title(), QStringLiteral("a2"));
    EXPECT_EQ(result.elements[1].note(), QStringLiteral("note"));
    EXPECT_TRUE(context.orphans().empty());
    // Elements in all three were merged, the counterpart's addition changes own's list.
    EXPECT_EQ(result.changedIdentifiers, (QSet<QString>{"A", "B", "C", "E"}));
}

TEST(ListMergeTests, BothSidesAddingTheSameIdentifierKeepOwns) {
    const QList<TestChild> result =
        orvex::merged(QList<TestChild>{child("N", "own", 0)}, QList<TestChild>{child("N", "counterpart", 0)}, {});
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result.first().title(), QStringLiteral("own"));
}

TEST(ListMergeTests, BranchChangesSkipElementsNeitherSideTouched) {
    const TestChild ownB = edited(b, "own b");
    const TestChild counterpartB = edited(b, "counterpart b");
    const orvex::BranchChanges changes{{QStringLiteral("A")}, {}};
    const orvex::ListMergeResult<TestChild> result = orvex::mergedListReportingChanges(
        QList<TestChild>{a, ownB}, QList<TestChild>{a, counterpartB}, QList<TestChild>{a, b}, nullptr, changes);
    EXPECT_EQ(result.changedIdentifiers, QSet<QString>{QStringLiteral("A")});
    EXPECT_EQ(result.elements[1].title(), QStringLiteral("own b"));   // taken unmerged
}

TEST(ListMergeTests, TheSameConflictAlwaysResolvesTheSameWay) {
    // Conflicting edits, NaN priorities and a repeated identifier (the first
    // occurrence counts) give one result whatever the order of own's and the
    // ancestor's lists.
    const float nan = std::nanf("");
    QList<TestChild> ancestor{a, b, c, child("X", "x", nan), child("Y", "y", nan)};
    QList<TestChild> own{edited(a, "own"), b, c, child("X", "x", nan), child("Y", "y", nan), child("Z", "z", 1)};
    const QList<TestChild> counterpart{edited(a, "counterpart"), b, c, child("X", "x", nan), child("Y", "y", nan),
                                       child("A", "repeated", 9)};
    const QList<TestChild> first = orvex::merged(own, counterpart, ancestor);
    std::reverse(own.begin(), own.end());
    std::reverse(ancestor.begin(), ancestor.end());
    const QList<TestChild> second = orvex::merged(own, counterpart, ancestor);
    EXPECT_EQ(identifiers(first), (QStringList{"A", "B", "Z", "C", "X", "Y"}));
    EXPECT_EQ(second, first);
    EXPECT_EQ(first.first().title(), QStringLiteral("own"));
}

TEST(ListMergeTests, WithoutAContextNothingIsReportedAndEveryMergeCallsItOnce) {
    class CountingContext : public orvex::MergeContext {
    public:
        void deleteOrphans(const orvex::MergeOrphans &orphans) override {
            ++calls;
            MergeContext::deleteOrphans(orphans);
        }
        int calls = 0;
    };
    CountingContext context;
    (void)orvex::merged(QList<TestChild>{a}, QList<TestChild>{a}, QList<TestChild>{a}, &context);
    EXPECT_EQ(context.calls, 1);
    EXPECT_TRUE(context.orphans().empty());
    const QList<TestChild> result = orvex::merged(QList<TestChild>{}, QList<TestChild>{a}, QList<TestChild>{a});
    EXPECT_TRUE(result.isEmpty());
}

TEST(ListMergeTests, ObsoleteValuesAreTheAncestorsElementsThatAreGone) {
    orvex::MergeContext context;
    orvex::deleteObsoleteValues(QList<TestChild>{a, c}, QList<TestChild>{a, b, c, b}, context);
    const QList<TestChild> orphans = context.orphansOfType<TestChild>();
    ASSERT_EQ(orphans.size(), 1);
    EXPECT_EQ(orphans.first().identifier(), QStringLiteral("B"));

    orvex::MergeContext untouched;
    orvex::deleteObsoleteValues(QList<TestChild>{a, b}, QList<TestChild>{a}, untouched);
    EXPECT_TRUE(untouched.orphans().empty());
}
