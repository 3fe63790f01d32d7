#pragma once
#include "OndrixListsExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include "Models/SectionType.h"
#include "Platform/Notifications/Notification.h"

namespace orvex {
class DayRange;
}

namespace ondrix {

class Category;
class CompoundFilter;
class Context;
class Document;
class LibraryManager;
class SidebarItem;
class SmartOverview;
class UIDatabase;

/// A window's sidebar: the tree of nodes built from the UI database, the
/// built-in nodes and headers, and every node the source has made, kept by
/// identifier so that a rebuilt tree reuses the same objects and the
/// application's selection, expansion and editing state stay attached to
/// them. Nodes are never dropped from the cache while the data source lives;
/// later builds only update them. Used on the main thread, where the UI
/// database's context lives.
class ONDRIX_LISTS_EXPORT SidebarDataSource : public std::enable_shared_from_this<SidebarDataSource> {
public:
    using UpdateHandler = std::function<void(const Context &)>;

    /// Without a library: for the node cache alone; building a tree stops the process.
    SidebarDataSource();
    /// Watches the UI database's saves for as long as it lives.
    explicit SidebarDataSource(std::shared_ptr<LibraryManager> libraryManager);
    ~SidebarDataSource();
    SidebarDataSource(const SidebarDataSource &) = delete;
    SidebarDataSource &operator=(const SidebarDataSource &) = delete;

    [[nodiscard]] const std::shared_ptr<LibraryManager> &libraryManager() const { return m_libraryManager; }

    /// The root nodes, built when there are none: the overview header (with
    /// the smart overviews when there are fewer than 6), the saved header
    /// (with them from 6 on), the top-level categories, and the header of the
    /// projects no category holds when one of them is shown.
    [[nodiscard]] QList<std::shared_ptr<SidebarItem>> sidebarItems();

    /// The search filter the search-all node takes on every build.
    [[nodiscard]] std::shared_ptr<const CompoundFilter> filter() const { return m_filter; }
    /// With a change context whose source is this data source.
    void setFilter(const std::optional<CompoundFilter> &filter);
    /// Unless both filters are present with equal dictionaries: stores the
    /// filter, drops the tree and calls the update handler with `context`.
    void setFilter(const std::optional<CompoundFilter> &filter, const Context &context);

    /// Called, on the thread that dropped it, after the tree was dropped.
    [[nodiscard]] const UpdateHandler &updateHandler() const { return m_updateHandler; }
    void setUpdateHandler(UpdateHandler handler) { m_updateHandler = std::move(handler); }

    /// Drops the tree and calls the update handler with `context`.
    void clearCache(const Context &context);

    /// The node with the identifier: the nodes of a level before the nodes
    /// below them, the subtrees then depth first in order. The roots (built
    /// when needed) without a list.
    [[nodiscard]] std::shared_ptr<SidebarItem> sidebarItem(const QString &withIdentifier,
                                                           const std::optional<QList<std::shared_ptr<SidebarItem>>> &in = std::nullopt);

    /// After a UI-database save: drops the tree when the save touched
    /// projects, categories, their relationships, smart overviews, or added,
    /// deleted, hid or showed notes or moved them on or off the Ondrix list,
    /// unless the save exempts this data source.
    void databaseDidSave(const platform::Notification &notification);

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
    /// A project a category listed after an earlier one (or the project
    /// that is never shown) had placed it.
    struct DuplicateRelationship {
        QString documentIdentifier;
        QString documentTitle;
        QString documentDescription;
        QString categoryName;
        QString categoryDescription;
    };
    /// What one build shares between its category builds.
    struct TreeBuild;

    template <typename Make>
    std::shared_ptr<SidebarItem> cachedOrMade(const QString &identifier, Make &&make);
    [[nodiscard]] UIDatabase &uiDatabase() const;
    [[nodiscard]] QList<std::shared_ptr<SidebarItem>> buildSidebarItems(TreeBuild &build);
    [[nodiscard]] QList<std::shared_ptr<SidebarItem>> categoryItems(TreeBuild &build);
    [[nodiscard]] std::shared_ptr<SidebarItem> item(const Category &category, TreeBuild &build);
    [[nodiscard]] static QList<Document> documentsOf(const Category &category, const TreeBuild &build);
    /// Deletes the relationships of the duplicates that the tree did not
    /// use, so each project stays where it is shown; logs failures.
    void repairDuplicateRelationships(const TreeBuild &build);
    void invalidate(const Context &context);

    std::shared_ptr<LibraryManager> m_libraryManager;
    QHash<QString, std::shared_ptr<SidebarItem>> m_sidebarItemsByIdentifier;
    std::optional<QList<std::shared_ptr<SidebarItem>>> m_builtItems;
    std::shared_ptr<SidebarItem> m_overviewHeaderItem;
    std::shared_ptr<SidebarItem> m_savedHeaderItem;
    std::shared_ptr<SidebarItem> m_otherHeaderItem;
    std::shared_ptr<const CompoundFilter> m_filter;
    UpdateHandler m_updateHandler;
    platform::NotificationToken m_didSaveObserver;
    /// Counts the drops, so a build that a drop overtook keeps no tree.
    quint64 m_invalidations = 0;
    /// The relationships the running repair deletes: its own save leaves
    /// the tree as it is when it changed nothing else.
    QSet<QString> m_repairedRelationshipIdentifiers;
};

} // namespace ondrix
