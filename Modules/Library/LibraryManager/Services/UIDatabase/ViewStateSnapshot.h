#pragma once
#include "OndrixLibraryExport.h"
#include "LibraryManager/Services/UIDatabase/DataSourceSnapshot.h"

namespace ondrix {

/// The view a window showed, as undo keeps it with every save of the user's
/// changes and brings it back after an undo; stored in the UI database's
/// view state.
class ONDRIX_LIBRARY_EXPORT ViewStateSnapshot : public DataSourceSnapshot {
public:
    ViewStateSnapshot() = default;
    /// Stamps the current time.
    ViewStateSnapshot(QStringList selectedSidebarItemIdentifiers, std::optional<QVariantMap> searchFilterProperties,
                      std::optional<QVariantMap> contentFilterProperties,
                      std::optional<QVariantMap> sectionListViewStateProperties)
        : DataSourceSnapshot(std::move(selectedSidebarItemIdentifiers), std::move(searchFilterProperties),
                             std::move(contentFilterProperties), std::move(sectionListViewStateProperties)) {}
    static ViewStateSnapshot withPropertyDictionary(const QVariantMap &dictionary) {
        ViewStateSnapshot snapshot;
        snapshot.setPropertyValues(dictionary);
        return snapshot;
    }

    /// Equal contents; the time stamp takes no part.
    friend bool operator==(const ViewStateSnapshot &a, const ViewStateSnapshot &b) { return a.hasEqualContents(b); }
};

} // namespace ondrix
