/*
 * Compares two notes for either display order and sorts a copy of a list with the chosen
 * comparator. Both comparators let the status decide first and turn to priority and then
 * identifier only when it does not.
 */
#include "DataSources/SectionOrdering.h"

#include <algorithm>
#include "Models/Section.h"

namespace ondrix {

namespace {

// Pinned first and footnotes last in both orders: nullopt when neither rule decides.
std::optional<bool> sectionOrderingByStatus(const Section &a, const Section &b) {
    const bool aPinned = a.status().contains(SectionStatus::pinned);
    const bool bPinned = b.status().contains(SectionStatus::pinned);
    // Pinned is tested before footnote, so a pinned footnote still precedes an unpinned ordinary
    // note.
    if (aPinned != bPinned)
        return aPinned;
    const bool aFootnote = a.status().contains(SectionStatus::footnote);
    const bool bFootnote = b.status().contains(SectionStatus::footnote);
    if (aFootnote != bFootnote)
        return bFootnote;
    return std::nullopt;
}

} // namespace

bool isOrderedBeforeOldestFirst(const Section &a, const Section &b) {
    if (const auto byStatus = sectionOrderingByStatus(a, b))
        return *byStatus;
    if (a.priority() != b.priority())
        return a.priority() < b.priority();
    // The strict comparison yields false for equal notes in both directions, as std::stable_sort
    // requires.
    return a.identifier() < b.identifier();
}

// Only priority and identifier are turned round. Reversing an oldest-first list instead would move
// pinned notes to the end.
bool isOrderedBeforeNewestFirst(const Section &a, const Section &b) {
    if (const auto byStatus = sectionOrderingByStatus(a, b))
        return *byStatus;
    if (a.priority() != b.priority())
        return a.priority() > b.priority();
    return a.identifier() > b.identifier();
}

QList<Section> sorted(const QList<Section> &sections, DisplaySortOrder order) {
    QList<Section> result = sections;
    std::stable_sort(result.begin(), result.end(),
                     order == DisplaySortOrder::oldestFirst ? isOrderedBeforeOldestFirst : isOrderedBeforeNewestFirst);
    return result;
}

} // namespace ondrix
