#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <memory>
#include "LibraryManager/Services/UIDatabase/DataSourceSnapshot.h"

namespace ondrix {

class SidebarItem;

/// One entry of a window's back-and-forward history.
class ONDRIX_LISTS_EXPORT HistorySnapshot : public DataSourceSnapshot {
public:
    HistorySnapshot() = default;
    /// Of live state; stamps the current time.
    HistorySnapshot(const QList<std::shared_ptr<SidebarItem>> &selectedSidebarItems,
                    const std::optional<CompoundFilter> &searchFilter,
                    const std::optional<CompoundFilter> &contentFilter,
                    const std::optional<SectionListViewState> &sectionListViewState);
    static HistorySnapshot withPropertyDictionary(const QVariantMap &dictionary) {
        HistorySnapshot snapshot;
        snapshot.setPropertyValues(dictionary);
        return snapshot;
    }

    /// The note a restore brings into view: the one holding the text
    /// selection, else the one at the top of the list; none without a view state.
    [[nodiscard]] std::optional<QString> targetSectionIdentifier() const;

    /// Whether a new entry may replace this one: the same sidebar items in
    /// the same order, equal filters, and both scrolled to the same top note
    /// less than 200 points apart. Without a view state or a scroll location
    /// nothing is similar, not even the snapshot itself.
    [[nodiscard]] bool isSimilar(const HistorySnapshot &to) const;

    /// Equal contents; the time stamp takes no part.
    friend bool operator==(const HistorySnapshot &a, const HistorySnapshot &b) { return a.hasEqualContents(b); }
};

} // namespace ondrix
