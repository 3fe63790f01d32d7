#pragma once
#include "OrvexFoundationExport.h"
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace orvex {

/// One stretch where two sequences differ: the elements [oldStart, oldEnd)
/// of the old sequence became the elements [newStart, newEnd) of the new one.
/// Either side may be empty (a pure insertion or a pure deletion).
struct ORVEX_FOUNDATION_EXPORT DiffHunk {
    qsizetype oldStart = 0;
    qsizetype oldEnd = 0;
    qsizetype newStart = 0;
    qsizetype newEnd = 0;

    [[nodiscard]] qsizetype oldLength() const { return oldEnd - oldStart; }
    [[nodiscard]] qsizetype newLength() const { return newEnd - newStart; }
    friend bool operator==(const DiffHunk &, const DiffHunk &) = default;
};

/// How much comparing a diff may do before it settles for a coarser answer:
/// a shortest script for some thousands of edits, and tens of milliseconds
/// at most for texts that have nothing in common.
inline constexpr std::int64_t defaultDiffWorkLimit = 10'000'000;

/// Work a diff (or several diffs sharing it) may still do.
struct ORVEX_FOUNDATION_EXPORT DiffBudget {
    std::int64_t remaining = defaultDiffWorkLimit;
};

/// The stretches where `updated` differs from `old`, in order, each separated
/// from the next by at least one equal element. Myers' diff in linear space
/// (O((N+M)·D) time): the hunks make a shortest edit script. The work done is
/// taken from `budget`; once it is spent, the stretches still open are
/// each reported as one replacement, so unrelated inputs cost bounded time.
/// The answer stays a valid (if coarser) script and depends only on the
/// inputs and the budget.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::vector<DiffHunk> sequenceDifferences(std::span<const std::uint32_t> old,
                                                        std::span<const std::uint32_t> updated,
                                                        DiffBudget &budget);
[[nodiscard]] inline std::vector<DiffHunk> sequenceDifferences(std::span<const std::uint32_t> old,
                                                               std::span<const std::uint32_t> updated,
                                                               std::int64_t workLimit = defaultDiffWorkLimit) {
    DiffBudget budget{workLimit};
    return sequenceDifferences(old, updated, budget);
}

/// Rates the edge at `position` (between elements position - 1 and position)
/// of the old sequence, or of the updated one when `inUpdated`; higher is a
/// better place for an edit to begin or end.
using DiffBoundaryScore = std::function<int(bool inUpdated, qsizetype position)>;

/// The hunks with each pure insertion or deletion moved to where its two
/// edges score best among the places it could equally stand: inserting
/// "two " into "one three" can also be written as inserting " two" or
/// "wo t", and only a cut at the spaces keeps the edit to whole words.
/// Ties go to the later place. Hunks keep at least one equal element
/// between them.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::vector<DiffHunk> withEditsSlidToBoundaries(std::vector<DiffHunk> hunks,
                                                              std::span<const std::uint32_t> old,
                                                              std::span<const std::uint32_t> updated,
                                                              const DiffBoundaryScore &boundaryScore);

/// The hunks with every equal stretch that is no longer than the changes on
/// both sides of it folded into one larger change. Character diffs of a
/// rewritten word otherwise come out as scattered one-letter edits that
/// happen to keep a shared letter, and a three-way merge would interleave
/// them with the other side's edits of the same word.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::vector<DiffHunk> withShortEqualitiesJoined(const std::vector<DiffHunk> &hunks);

} // namespace orvex
