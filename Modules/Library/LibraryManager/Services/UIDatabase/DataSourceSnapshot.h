#pragma once
#include "OndrixLibraryExport.h"
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace ondrix {

class CompoundFilter;
class SectionListViewState;

/// What a window showed at one moment: the selected sidebar items, the
/// search and content filters and the note list's view state, each kept as
/// the property dictionary of its own type so that it archives and compares
/// cheaply. The history's entries and undo's view states share this one
/// stored form; each is its own type so that the two never compare.
///
/// Dictionaries read from files and the UI database are not trusted: an
/// entry of the wrong shape reads as absent.
class ONDRIX_LIBRARY_EXPORT DataSourceSnapshot {
public:
    /// Seconds since 2001-01-01 00:00 UTC.
    [[nodiscard]] double timestamp() const { return m_timestamp; }
    void setTimestamp(double timestamp) { m_timestamp = timestamp; }
    [[nodiscard]] const QStringList &selectedSidebarItemIdentifiers() const { return m_selectedSidebarItemIdentifiers; }
    void setSelectedSidebarItemIdentifiers(const QStringList &identifiers) {
        m_selectedSidebarItemIdentifiers = identifiers;
    }
    [[nodiscard]] const std::optional<QVariantMap> &searchFilterProperties() const { return m_searchFilterProperties; }
    [[nodiscard]] const std::optional<QVariantMap> &contentFilterProperties() const { return m_contentFilterProperties; }
    [[nodiscard]] const std::optional<QVariantMap> &sectionListViewStateProperties() const {
        return m_sectionListViewStateProperties;
    }

    /// The parts decoded again, on every call; none when absent.
    [[nodiscard]] std::optional<CompoundFilter> searchFilter() const;
    [[nodiscard]] std::optional<CompoundFilter> contentFilter() const;
    [[nodiscard]] std::optional<SectionListViewState> sectionListViewState() const;

    /// Keys "selectedSidebarItemIdentifiers", "searchFilterProperties",
    /// "contentFilterProperties", "sectionListViewStateProperties" and
    /// "timestamp" (seconds as a number, which property lists, keyed
    /// archives and JSON all carry); absent parts are left out.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

protected:
    DataSourceSnapshot() = default;
    /// Stamps the current time.
    DataSourceSnapshot(QStringList selectedSidebarItemIdentifiers, std::optional<QVariantMap> searchFilterProperties,
                       std::optional<QVariantMap> contentFilterProperties,
                       std::optional<QVariantMap> sectionListViewStateProperties);

    /// The same sidebar items in the same order, and equal filters and view
    /// states as decoded (a filter by its dictionary, a view state by its
    /// scroll location and selected notes); the time stamp takes no part.
    [[nodiscard]] bool hasEqualContents(const DataSourceSnapshot &other) const;

private:
    double m_timestamp = 0;
    QStringList m_selectedSidebarItemIdentifiers;
    std::optional<QVariantMap> m_searchFilterProperties;
    std::optional<QVariantMap> m_contentFilterProperties;
    std::optional<QVariantMap> m_sectionListViewStateProperties;
};

/// Both absent, or both present with equal dictionaries.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT bool optionalFiltersEqual(const std::optional<CompoundFilter> &a, const std::optional<CompoundFilter> &b);

} // namespace ondrix
