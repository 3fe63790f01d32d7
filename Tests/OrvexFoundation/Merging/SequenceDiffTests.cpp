#include "OrvexFoundation/Merging/SequenceDiff.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>

namespace orvex {
void PrintTo(const DiffHunk &hunk, std::ostream *os) {
    *os << '[' << hunk.oldStart << ',' << hunk.oldEnd << ")->[" << hunk.newStart << ',' << hunk.newEnd << ')';
}
} // namespace orvex

using orvex::DiffHunk;

namespace {

std::vector<std::uint32_t> tokens(const std::string &text) {
    return std::vector<std::uint32_t>(text.begin(), text.end());
}

/// Applies the hunks to `old`; fails the test unless they are in order,
/// apart and inside both sequences.
std::vector<std::uint32_t> applied(const std::vector<std::uint32_t> &old, const std::vector<std::uint32_t> &updated,
                                   const std::vector<DiffHunk> &hunks) {
    std::vector<std::uint32_t> result;
    qsizetype position = 0;
    qsizetype shift = 0;
    bool first = true;
    for (const DiffHunk &hunk : hunks) {
        EXPECT_TRUE(hunk.oldLength() > 0 || hunk.newLength() > 0);
        EXPECT_TRUE(first || hunk.oldStart > position) << "hunks must be apart";
        first = false;
        EXPECT_EQ(hunk.newStart, hunk.oldStart + shift) << "hunks must line up";
        EXPECT_LE(hunk.oldEnd, qsizetype(old.size()));
        EXPECT_LE(hunk.newEnd, qsizetype(updated.size()));
        result.insert(result.end(), old.begin() + position, old.begin() + hunk.oldStart);
        result.insert(result.end(), updated.begin() + hunk.newStart, updated.begin() + hunk.newEnd);
        position = hunk.oldEnd;
        shift += hunk.newLength() - hunk.oldLength();
    }
    result.insert(result.end(), old.begin() + position, old.end());
    return result;
}

qsizetype editCost(const std::vector<DiffHunk> &hunks) {
    qsizetype cost = 0;
    for (const DiffHunk &hunk : hunks)
        cost += hunk.oldLength() + hunk.newLength();
    return cost;
}

/// Insertions plus deletions of a shortest edit script, by dynamic programming.
qsizetype shortestEditCost(const std::vector<std::uint32_t> &a, const std::vector<std::uint32_t> &b) {
    std::vector<std::vector<qsizetype>> common(a.size() + 1, std::vector<qsizetype>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j)
            common[i][j] = a[i - 1] == b[j - 1] ? common[i - 1][j - 1] + 1 : std::max(common[i - 1][j], common[i][j - 1]);
    }
    return qsizetype(a.size() + b.size()) - 2 * common[a.size()][b.size()];
}

} // namespace

TEST(SequenceDiffTests, SmallCases) {
    const struct {
        const char *old, *updated;
        std::vector<DiffHunk> expected;
    } cases[] = {
        {"", "", {}},
        {"abc", "abc", {}},
        {"", "abc", {{0, 0, 0, 3}}},
        {"abc", "", {{0, 3, 0, 0}}},
        {"abc", "abXc", {{2, 2, 2, 3}}},
        {"abc", "ac", {{1, 2, 1, 1}}},
        {"abc", "aXc", {{1, 2, 1, 2}}},
        {"abcdef", "aXcdeY", {{1, 2, 1, 2}, {5, 6, 5, 6}}},
        {"abc", "xyz", {{0, 3, 0, 3}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(orvex::sequenceDifferences(tokens(c.old), tokens(c.updated)), c.expected)
            << c.old << " -> " << c.updated;
    }
}

TEST(SequenceDiffTests, HunksAreAShortestEditScript) {
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        // A small alphabet makes many equal elements and so many ways to align.
        const auto randomSequence = [&] {
            std::vector<std::uint32_t> sequence(random() % 40);
            for (std::uint32_t &element : sequence)
                element = random() % 4;
            return sequence;
        };
        const std::vector<std::uint32_t> a = randomSequence();
        const std::vector<std::uint32_t> b = round % 2 ? randomSequence() : [&] {
            std::vector<std::uint32_t> edited = a;   // a few edits of a
            for (int edit = 0; edit < 3 && !edited.empty(); ++edit)
                edited[random() % edited.size()] = random() % 6;
            return edited;
        }();
        const std::vector<DiffHunk> hunks = orvex::sequenceDifferences(a, b);
        EXPECT_EQ(applied(a, b, hunks), b) << "round " << round;
        EXPECT_EQ(editCost(hunks), shortestEditCost(a, b)) << "round " << round;
    }
}

TEST(SequenceDiffTests, OutOfBudgetTheRestBecomesOneReplacement) {
    const std::vector<std::uint32_t> a = tokens("same start abcdefghij same end");
    const std::vector<std::uint32_t> b = tokens("same start jihgfedcba same end");
    const std::vector<DiffHunk> hunks = orvex::sequenceDifferences(a, b, 1);
    EXPECT_EQ(hunks, (std::vector<DiffHunk>{{11, 21, 11, 21}}));
    EXPECT_EQ(applied(a, b, hunks), b);
    // With the budget it needs, the diff is minimal again.
    EXPECT_EQ(editCost(orvex::sequenceDifferences(a, b)), shortestEditCost(a, b));
}

TEST(SequenceDiffTests, PureEditsSlideToTheBestScoredEdges) {
    // Spaces score, everything else does not.
    const auto scoreIn = [](const std::vector<std::uint32_t> &old, const std::vector<std::uint32_t> &updated) {
        return [&old, &updated](bool inUpdated, qsizetype position) {
            const std::vector<std::uint32_t> &sequence = inUpdated ? updated : old;
            if (position == 0 || position == qsizetype(sequence.size()))
                return 2;
            return int(sequence[size_t(position - 1)] == ' ') + int(sequence[size_t(position)] == ' ');
        };
    };
    const struct {
        const char *old, *updated;
        std::vector<DiffHunk> expected;
    } cases[] = {
        {"one three", "one two three", {{4, 4, 4, 8}}},     // "two " after the space
        {"one two three", "one three", {{4, 8, 4, 4}}},
        {"aaa", "aaaa", {{3, 3, 3, 4}}},                    // ties go to the later place
        {"xab abx", "xab ab abx", {{4, 4, 4, 7}}},
        {"abc", "aXc", {{1, 2, 1, 2}}},                     // replacements stay
    };
    for (const auto &c : cases) {
        const std::vector<std::uint32_t> a = tokens(c.old);
        const std::vector<std::uint32_t> b = tokens(c.updated);
        const std::vector<DiffHunk> hunks =
            orvex::withEditsSlidToBoundaries(orvex::sequenceDifferences(a, b), a, b, scoreIn(a, b));
        EXPECT_EQ(hunks, c.expected) << c.old << " -> " << c.updated;
        EXPECT_EQ(applied(a, b, hunks), b) << c.old << " -> " << c.updated;
    }
}

TEST(SequenceDiffTests, SlidingNeverMergesNeighbouringHunks) {
    // "b" inserted twice into "abab": each may slide, but one equal element
    // stays between them.
    const std::vector<std::uint32_t> a = tokens("xaxa");
    const std::vector<std::uint32_t> b = tokens("xaaxaa");
    const auto score = [](bool, qsizetype position) { return int(position); };   // prefers later places
    const std::vector<DiffHunk> hunks = orvex::withEditsSlidToBoundaries(orvex::sequenceDifferences(a, b), a, b, score);
    EXPECT_EQ(applied(a, b, hunks), b);
    EXPECT_EQ(hunks.size(), 2u);
}

TEST(SequenceDiffTests, ShortEqualitiesBetweenLargerChangesAreJoined) {
    const struct {
        const char *what;
        std::vector<DiffHunk> hunks, expected;
    } cases[] = {
        {"one letter between one-letter changes", {{0, 1, 0, 1}, {2, 3, 2, 3}}, {{0, 3, 0, 3}}},
        {"a longer equality stays", {{0, 1, 0, 1}, {3, 4, 3, 4}}, {{0, 1, 0, 1}, {3, 4, 3, 4}}},
        {"long enough on one side only stays", {{0, 5, 0, 5}, {7, 8, 7, 8}}, {{0, 5, 0, 5}, {7, 8, 7, 8}}},
        {"a join may swallow the equality before",
         {{0, 2, 0, 2}, {4, 5, 4, 5}, {6, 7, 6, 7}, {8, 9, 8, 9}},
         {{0, 9, 0, 9}}},
        {"not when the change before is smaller than it",
         {{0, 1, 0, 1}, {3, 4, 3, 4}, {5, 6, 5, 6}},
         {{0, 1, 0, 1}, {3, 6, 3, 6}}},
        {"insertions count by what they insert", {{2, 2, 2, 5}, {4, 4, 7, 10}}, {{2, 4, 2, 10}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::withShortEqualitiesJoined(c.hunks), c.expected) << c.what;
}
