#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QStringList>
#include <vector>
#include "OrvexFoundation/Collections/IndexSet.h"

namespace orvex {

/// How one list of keyed elements became another: the elements removed
/// (positions in the old list) and the elements inserted (positions in the
/// new list), each ascending. Elements are the same when their keys are
/// equal; applying the removals from the last to the first and then the
/// insertions from the first to the last turns the old list into the new.
/// The steps make a shortest script (a longest common subsequence is kept),
/// computed with the linear-space Myers diff.
struct ORVEX_FOUNDATION_EXPORT CollectionDifference {
    struct Change {
        qsizetype offset = 0;
        QString key;
        friend bool operator==(const Change &, const Change &) = default;
    };

    std::vector<Change> removals;
    std::vector<Change> insertions;

    static CollectionDifference between(const QStringList &old, const QStringList &updated);

    [[nodiscard]] bool isEmpty() const { return removals.empty() && insertions.empty(); }

    /// A removal and an insertion of the same key, as (old position, new position).
    struct Move {
        qsizetype from = 0;
        qsizetype to = 0;
        friend bool operator==(const Move &, const Move &) = default;
    };

    /// What a list view applies at once.
    struct Changes {
        IndexSet insertions;       // positions in the new list
        std::vector<Move> moves;   // by ascending old position
        IndexSet deletions;        // positions in the old list
        friend bool operator==(const Changes &, const Changes &) = default;
    };

    /// The steps as index sets. With `inferringMoves`, the n-th removal of a
    /// key is paired with the n-th insertion of the same key into a move,
    /// and paired positions leave the insertion and deletion sets; unpaired
    /// removals and insertions stay as they are.
    [[nodiscard]] Changes processChanges(bool inferringMoves) const;
};

} // namespace orvex
