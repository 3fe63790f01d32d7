#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include "Models/SectionType.h"

namespace orvex {
class DayRange;
}

namespace ondrix {

class Category;
class CompoundFilter;
class Document;
class SidebarItem;
class SmartOverview;

/// A window's sidebar: the built-in nodes and headers, and every node the
/// source has made, kept by identifier so that a rebuilt tree reuses the same
/// objects and the application's selection, expansion and editing state stay
/// attached to them. Nodes are never dropped from the cache while the data
/// source lives; later builds only update them.
class SidebarDataSource {
public:
    SidebarDataSource();
    ~SidebarDataSource();
    SidebarDataSource(const SidebarDataSource &) = delete;
    SidebarDataSource &operator=(const SidebarDataSource &) = delete;

    /// The search filter the search-all node takes on every build.
    [[nodiscard]] std::shared_ptr<const CompoundFilter> filter() const { return m_filter; }
    void setFilter(const std::optional<CompoundFilter> &filter);

    // Headers: made on first use, then kept; not in the node cache.
    [[nodiscard]] std::shared_ptr<SidebarItem> overviewHeaderItem();
    void setOverviewHeaderItem(const std::shared_ptr<SidebarItem> &item) { m_overviewHeaderItem = item; }
    [[nodiscard]] std::shared_ptr<SidebarItem> savedHeaderItem();
    void setSavedHeaderItem(const std::shared_ptr<SidebarItem> &item) { m_savedHeaderItem = item; }
    [[nodiscard]] std::shared_ptr<SidebarItem> otherHeaderItem();
    void setOtherHeaderItem(const std::shared_ptr<SidebarItem> &item) { m_otherHeaderItem = item; }

    /// The cached node for a model value, updated from it (projects,
    /// categories, smart overviews), or a new node stored in the cache.
    std::shared_ptr<SidebarItem> sidebarItem(const Document &document, const QString &identifier);
    std::shared_ptr<SidebarItem> sidebarItem(const Category &category, const QString &identifier);
    std::shared_ptr<SidebarItem> sidebarItem(const SmartOverview &smartOverview, const QString &identifier);
    std::shared_ptr<SidebarItem> sidebarItem(SectionType sectionType, const QString &identifier);
    std::shared_ptr<SidebarItem> sidebarItem(const orvex::DayRange &dayRange, const QString &identifier);

    /// On-the-list, today, search all (retitled and refiltered now), the
    /// given smart overview nodes, the bin.
    [[nodiscard]] QList<std::shared_ptr<SidebarItem>> builtInItems(const QList<std::shared_ptr<SidebarItem>> &smartOverviewItems);

    [[nodiscard]] const QHash<QString, std::shared_ptr<SidebarItem>> &sidebarItemsByIdentifier() const {
        return m_sidebarItemsByIdentifier;
    }

private:
    template <typename Make>
    std::shared_ptr<SidebarItem> cachedOrMade(const QString &identifier, Make &&make);

    QHash<QString, std::shared_ptr<SidebarItem>> m_sidebarItemsByIdentifier;
    std::shared_ptr<SidebarItem> m_overviewHeaderItem;
    std::shared_ptr<SidebarItem> m_savedHeaderItem;
    std::shared_ptr<SidebarItem> m_otherHeaderItem;
    std::shared_ptr<const CompoundFilter> m_filter;
};

} // namespace ondrix
