#include "OrvexFoundation/Merging/CollectionDifference.h"
#include <QHash>
#include <algorithm>
#include <cstdint>
#include "OrvexFoundation/Merging/SequenceDiff.h"

namespace orvex {

CollectionDifference CollectionDifference::between(const QStringList &old, const QStringList &updated) {
    // Keys become small numbers so that the diff compares integers.
    QHash<QString, std::uint32_t> numbers;
    numbers.reserve(old.size() + updated.size());
    const auto numbered = [&numbers](const QStringList &keys) {
        std::vector<std::uint32_t> result;
        result.reserve(size_t(keys.size()));
        for (const QString &key : keys) {
            auto number = numbers.constFind(key);
            if (number == numbers.cend())
                number = numbers.insert(key, std::uint32_t(numbers.size()));
            result.push_back(*number);
        }
        return result;
    };
    const std::vector<std::uint32_t> oldNumbers = numbered(old);
    const std::vector<std::uint32_t> newNumbers = numbered(updated);

    // No work limit: a coarser script would report elements both lists keep
    // as removed and inserted, which a list view shows as needless reloads.
    CollectionDifference difference;
    for (const DiffHunk &hunk : sequenceDifferences(oldNumbers, newNumbers, INT64_MAX)) {
        for (qsizetype position = hunk.oldStart; position < hunk.oldEnd; ++position)
            difference.removals.push_back({position, old.at(position)});
        for (qsizetype position = hunk.newStart; position < hunk.newEnd; ++position)
            difference.insertions.push_back({position, updated.at(position)});
    }
    return difference;
}

CollectionDifference::Changes CollectionDifference::processChanges(bool inferringMoves) const {
    Changes changes;
    std::vector<bool> insertionPaired(insertions.size(), false);
    if (inferringMoves) {
        QHash<QString, std::vector<size_t>> insertionsByKey;
        for (size_t index = 0; index < insertions.size(); ++index)
            insertionsByKey[insertions[index].key].push_back(index);
        QHash<QString, size_t> pairedCount;
        for (const Change &removal : removals) {
            const auto candidates = insertionsByKey.constFind(removal.key);
            size_t &used = pairedCount[removal.key];
            if (candidates != insertionsByKey.cend() && used < candidates->size()) {
                const size_t insertion = (*candidates)[used++];
                insertionPaired[insertion] = true;
                changes.moves.push_back({removal.offset, insertions[insertion].offset});
            } else {
                changes.deletions.insert(removal.offset);
            }
        }
    } else {
        for (const Change &removal : removals)
            changes.deletions.insert(removal.offset);
    }
    for (size_t index = 0; index < insertions.size(); ++index) {
        if (!insertionPaired[index])
            changes.insertions.insert(insertions[index].offset);
    }
    return changes;
}

} // namespace orvex
