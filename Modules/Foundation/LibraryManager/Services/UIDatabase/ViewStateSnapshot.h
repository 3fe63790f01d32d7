#pragma once
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace ondrix {

/// What a window showed at one moment: the selected sidebar items, the
/// search and content filters and the note list's view state, each kept as
/// the property dictionary of its own type. Undo stores it with every save
/// of the user's changes and brings the view back from it.
class ViewStateSnapshot {
public:
    ViewStateSnapshot() = default;
    /// Stamps the current time.
    ViewStateSnapshot(QStringList selectedSidebarItemIdentifiers, std::optional<QVariantMap> searchFilterProperties,
                      std::optional<QVariantMap> contentFilterProperties,
                      std::optional<QVariantMap> sectionListViewStateProperties);
    /// Missing or mistyped fields read as empty.
    static ViewStateSnapshot withPropertyDictionary(const QVariantMap &dictionary);

    /// Seconds since 2001-01-01 00:00 UTC.
    [[nodiscard]] double timestamp() const { return m_timestamp; }
    [[nodiscard]] const QStringList &selectedSidebarItemIdentifiers() const { return m_selectedSidebarItemIdentifiers; }
    [[nodiscard]] const std::optional<QVariantMap> &searchFilterProperties() const { return m_searchFilterProperties; }
    [[nodiscard]] const std::optional<QVariantMap> &contentFilterProperties() const { return m_contentFilterProperties; }
    [[nodiscard]] const std::optional<QVariantMap> &sectionListViewStateProperties() const {
        return m_sectionListViewStateProperties;
    }

    /// Keys "timestamp", "selectedSidebarItemIdentifiers",
    /// "searchFilterProperties", "contentFilterProperties",
    /// "sectionListViewStateProperties"; absent parts are left out.
    [[nodiscard]] QVariantMap propertyDictionary() const;

    friend bool operator==(const ViewStateSnapshot &, const ViewStateSnapshot &);

private:
    double m_timestamp = 0;
    QStringList m_selectedSidebarItemIdentifiers;
    std::optional<QVariantMap> m_searchFilterProperties;
    std::optional<QVariantMap> m_contentFilterProperties;
    std::optional<QVariantMap> m_sectionListViewStateProperties;
};

} // namespace ondrix
