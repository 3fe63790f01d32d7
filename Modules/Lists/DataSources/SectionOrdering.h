#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include "Models/DisplaySortOrder.h"

namespace ondrix {

class Section;

/// The display order of a project's notes: pinned notes first, footnotes
/// last, the rest by priority (ascending oldest first, descending newest
/// first) and then by identifier the same way round.
[[nodiscard]] ONDRIX_LISTS_EXPORT bool isOrderedBeforeOldestFirst(const Section &a, const Section &b);
[[nodiscard]] ONDRIX_LISTS_EXPORT bool isOrderedBeforeNewestFirst(const Section &a, const Section &b);
/// A stable sort by the order's comparator.
[[nodiscard]] ONDRIX_LISTS_EXPORT QList<Section> sorted(const QList<Section> &sections, DisplaySortOrder order);

} // namespace ondrix
