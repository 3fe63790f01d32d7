/*
 * Reduces live interface state to identifiers and property dictionaries that the base class can
 * hold, and decides when two such snapshots are close enough to share one history entry. The
 * constructor does the reduction through two helpers, so a snapshot holds no sidebar items.
 */
#include "DataSources/History/HistorySnapshot.h"
#include <cmath>
#include "DataSources/Sidebar/SidebarItem.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"

namespace ondrix {

namespace {

// Null items are skipped, so the result can be shorter than the input; the order is kept because
// isSimilar compares it.
QStringList identifiersOf(const QList<std::shared_ptr<SidebarItem>> &items) {
    QStringList identifiers;
    identifiers.reserve(items.size());
    for (const auto &item : items) {
        if (item)
            identifiers.append(item->identifier());
    }
    return identifiers;
}

template <typename T>
std::optional<QVariantMap> propertiesOf(const std::optional<T> &value) {
    // An absent value stays absent instead of becoming an empty dictionary, which keeps "no
    // filter" apart from a filter without properties.
    if (!value)
        return std::nullopt;
    return value->propertyDictionary();
}

} // namespace

HistorySnapshot::HistorySnapshot(const QList<std::shared_ptr<SidebarItem>> &selectedSidebarItems,
                                 const std::optional<CompoundFilter> &searchFilter,
                                 const std::optional<CompoundFilter> &contentFilter,
                                 const std::optional<SectionListViewState> &sectionListViewState)
    : DataSourceSnapshot(identifiersOf(selectedSidebarItems), propertiesOf(searchFilter), propertiesOf(contentFilter),
                         propertiesOf(sectionListViewState)) {}

std::optional<QString> HistorySnapshot::targetSectionIdentifier() const {
    const std::optional<SectionListViewState> viewState = sectionListViewState();
    if (!viewState)
        return std::nullopt;
    // The text selection wins even when its section is not the one at the top of the list.
    if (viewState->sectionTextSelectionState())
        return viewState->sectionTextSelectionState()->sectionIdentifier;
    if (viewState->scrollLocation())
        return viewState->scrollLocation()->topSectionIdentifier();
    return std::nullopt;
}

bool HistorySnapshot::isSimilar(const HistorySnapshot &to) const {
    if (selectedSidebarItemIdentifiers() != to.selectedSidebarItemIdentifiers())
        return false;
    if (!optionalFiltersEqual(searchFilter(), to.searchFilter()) ||
        !optionalFiltersEqual(contentFilter(), to.contentFilter()))
        return false;
    const std::optional<SectionListViewState> mine = sectionListViewState();
    const std::optional<SectionListViewState> theirs = to.sectionListViewState();
    // Without two positions to compare the answer is no, so the capture adds a new entry rather
    // than overwriting one.
    if (!mine || !theirs || !mine->scrollLocation() || !theirs->scrollLocation())
        return false;
    // Offsets are compared only under the same top section, as they are measured from it. Offsets
    // 100 and 299 are similar; 100 and 300 are not, because the limit itself is excluded.
    const SectionListScrollLocation &a = *mine->scrollLocation();
    const SectionListScrollLocation &b = *theirs->scrollLocation();
    // A stored offset that is not a number is never near anything.
    return a.topSectionIdentifier() == b.topSectionIdentifier() &&
           std::fabs(a.offsetFromTopOfVisibleRect() - b.offsetFromTopOfVisibleRect()) < 200.0;
}

} // namespace ondrix
