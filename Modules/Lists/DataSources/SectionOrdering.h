#pragma once
#include <QList>
#include "Models/DisplaySortOrder.h"

namespace ondrix {

class Section;

/// The display order of a project's notes: pinned notes first, footnotes
/// last, the rest by priority (ascending oldest first, descending newest
/// first) and then by identifier the same way round.
[[nodiscard]] bool isOrderedBeforeOldestFirst(const Section &a, const Section &b);
[[nodiscard]] bool isOrderedBeforeNewestFirst(const Section &a, const Section &b);
/// A stable sort by the order's comparator.
[[nodiscard]] QList<Section> sorted(const QList<Section> &sections, DisplaySortOrder order);

} // namespace ondrix
