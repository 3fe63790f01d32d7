#include "OrvexFoundation/Merging/CollectionDifference.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

using orvex::CollectionDifference;

QStringList letters(const char *text) {
    QStringList result;
    for (const QChar character : QString::fromLatin1(text))
        result << QString(character);
    return result;
}

// Removals from the last, then insertions from the first.
QStringList applied(const QStringList &old, const CollectionDifference &difference) {
    QStringList result = old;
    for (auto removal = difference.removals.rbegin(); removal != difference.removals.rend(); ++removal) {
        EXPECT_EQ(result.at(removal->offset), removal->key);
        result.removeAt(removal->offset);
    }
    for (const auto &insertion : difference.insertions)
        result.insert(insertion.offset, insertion.key);
    return result;
}

// Applies the processed changes the way a list view does, from the old list
// and the two sets and moves alone.
QStringList appliedChanges(const QStringList &old, const QStringList &updated,
                           const CollectionDifference::Changes &changes) {
    std::vector<QString> result(size_t(updated.size()));
    std::vector<bool> filled(result.size(), false);
    for (const auto &move : changes.moves) {
        result[size_t(move.to)] = old.at(move.from);
        filled[size_t(move.to)] = true;
    }
    for (const qsizetype insertion : changes.insertions) {
        result[size_t(insertion)] = updated.at(insertion);
        filled[size_t(insertion)] = true;
    }
    // Everything neither deleted nor moved keeps its relative order.
    QStringList staying;
    std::vector<qsizetype> moved;
    for (const auto &move : changes.moves)
        moved.push_back(move.from);
    for (qsizetype position = 0; position < old.size(); ++position) {
        if (!changes.deletions.contains(position) && std::find(moved.begin(), moved.end(), position) == moved.end())
            staying << old.at(position);
    }
    qsizetype next = 0;
    for (size_t position = 0; position < result.size(); ++position) {
        if (!filled[position] && next < staying.size())
            result[position] = staying.at(next++);
    }
    EXPECT_EQ(next, staying.size());
    return QStringList(result.begin(), result.end());
}

} // namespace

TEST(CollectionDifferenceTests, StepsRebuildTheNewListWithAShortestScript) {
    const struct { const char *old; const char *updated; size_t steps; } cases[] = {
        {"", "", 0},
        {"abc", "abc", 0},
        {"", "abc", 3},
        {"abc", "", 3},
        {"ABCABBA", "CBABAC", 5},   // Myers' worked example
        {"abcd", "bdac", 4},
        {"aab", "aba", 2},
    };
    for (const auto &testCase : cases) {
        const QStringList old = letters(testCase.old), updated = letters(testCase.updated);
        const auto difference = CollectionDifference::between(old, updated);
        EXPECT_EQ(applied(old, difference), updated) << testCase.old << " -> " << testCase.updated;
        EXPECT_EQ(difference.removals.size() + difference.insertions.size(), testCase.steps) << testCase.old;
    }
}

TEST(CollectionDifferenceTests, MovesPairRemovalsAndInsertionsOfOneKey) {
    using Changes = CollectionDifference::Changes;
    const struct { const char *old; const char *updated; bool infer; Changes expected; } cases[] = {
        {"abc", "abc", true, {}},
        {"abc", "bca", true, {{}, {{0, 2}}, {}}},
        {"abc", "bca", false, {{2}, {}, {0}}},
        {"abc", "xbc", true, {{0}, {}, {0}}},
        // Only one removal of "a" to pair; the second "a" is a plain insertion.
        {"ab", "baa", true, {{2}, {{0, 1}}, {}}},
    };
    for (const auto &testCase : cases) {
        const auto changes =
            CollectionDifference::between(letters(testCase.old), letters(testCase.updated)).processChanges(testCase.infer);
        EXPECT_EQ(changes.insertions, testCase.expected.insertions) << testCase.old << " -> " << testCase.updated;
        EXPECT_EQ(changes.deletions, testCase.expected.deletions) << testCase.old << " -> " << testCase.updated;
        EXPECT_EQ(changes.moves, testCase.expected.moves) << testCase.old << " -> " << testCase.updated;
    }
}

TEST(CollectionDifferenceTests, ShuffledUniqueKeysComeOutAsMovesThatRebuildTheList) {
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        QStringList old;
        for (int index = 0; index < 40; ++index)
            old << QString::number(index);
        QStringList updated = old;
        std::shuffle(updated.begin(), updated.end(), random);
        updated.removeAt(3);
        updated.insert(5, "new");
        const auto changes = CollectionDifference::between(old, updated).processChanges(true);
        EXPECT_EQ(changes.insertions, orvex::IndexSet{5});
        EXPECT_EQ(changes.deletions.count(), 1);
        EXPECT_EQ(appliedChanges(old, updated, changes), updated);
    }
}
