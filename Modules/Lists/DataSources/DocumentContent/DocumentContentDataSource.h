#pragma once
#include "OndrixListsExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include "DataSources/SectionList/SectionIdentifierGroup.h"
#include "Filter/CompoundFilter.h"
#include "Models/Section.h"
#include "Platform/Notifications/Notification.h"

namespace ondrix {

class ChangeContext;
class Context;
class LibraryManager;
class SidebarItem;
class UIDatabase;

/// For one window: the notes of the selected sidebar items, what remains of
/// them under the search and content filters, and those grouped by project.
/// Each answer is computed on first read and kept until something it
/// depends on changes: the selection, a filter, the grouping inputs, or a
/// UI-database save that touches notes or projects. Used on the main
/// thread, where the UI database's context lives; takes no locks.
class ONDRIX_LISTS_EXPORT DocumentContentDataSource : public std::enable_shared_from_this<DocumentContentDataSource> {
public:
    using UpdateHandler = std::function<void(const Context &)>;
    using SidebarItems = QList<std::shared_ptr<SidebarItem>>;

    /// Names the caches an invalidation empties; each also takes the caches
    /// derived from it when the change comes from this class.
    class CacheOptions {
    public:
        constexpr CacheOptions() = default;
        constexpr explicit CacheOptions(int rawValue) : m_rawValue(rawValue) {}
        static const CacheOptions sections;            // 1
        static const CacheOptions filteredSections;    // 2
        static const CacheOptions groupedSections;     // 4
        static const CacheOptions all;                 // 7
        static const CacheOptions filteredAndGroupedSections;   // 6
        [[nodiscard]] constexpr int rawValue() const { return m_rawValue; }
        [[nodiscard]] constexpr bool contains(CacheOptions member) const {
            return (m_rawValue & member.m_rawValue) == member.m_rawValue;
        }

    private:
        int m_rawValue = 0;
    };

    /// Watches the UI database's saves for as long as it lives. The library
    /// must run a UI database.
    explicit DocumentContentDataSource(std::shared_ptr<LibraryManager> libraryManager);
    ~DocumentContentDataSource();
    DocumentContentDataSource(const DocumentContentDataSource &) = delete;
    DocumentContentDataSource &operator=(const DocumentContentDataSource &) = delete;

    [[nodiscard]] const std::shared_ptr<LibraryManager> &libraryManager() const { return m_libraryManager; }

    // Answers, computed when not cached.

    /// The notes of every selected item, before filtering.
    [[nodiscard]] const QSet<Section> &sections();
    /// `sections()` after the search filter and then the content filter.
    /// Search-all alone without either filter shows nothing.
    [[nodiscard]] const QSet<Section> &filteredSections();
    /// The filtered notes by the identifier of their project or store, in
    /// no meaningful order inside a group.
    [[nodiscard]] const QHash<QString, QList<Section>> &groupedSections();
    /// The groups of the note list, in order, from the grouped notes, the
    /// selected and the category sidebar items.
    [[nodiscard]] const QList<SectionIdentifierGroup> &sectionIdentifierGroups();

    /// Both filters joined by `and` and named by their descriptions joined
    /// by " + "; none when neither is set. Computed each time.
    [[nodiscard]] std::optional<CompoundFilter> documentContentFilter() const;
    /// At least one item is selected and every selected item is a project.
    [[nodiscard]] bool isDisplayingDocumentsOnly() const;

    // What the answers depend on. Each setter without a context uses a
    // change context whose source is this data source. A change compares
    // first: items by identity and position, filters by their stored form
    // (but none over none counts as a change).

    [[nodiscard]] const SidebarItems &selectedSidebarItems() const { return m_selectedSidebarItems; }
    void setSelectedSidebarItems(const SidebarItems &items);
    void setSelectedSidebarItems(const SidebarItems &items, const Context &context);
    [[nodiscard]] const SidebarItems &categorySidebarItems() const { return m_categorySidebarItems; }
    void setCategorySidebarItems(const SidebarItems &items);
    void setCategorySidebarItems(const SidebarItems &items, const Context &context);
    /// Both at once, with one invalidation: everything when the selection
    /// changed, else the groups when the category items did.
    void setSidebarItems(const SidebarItems &selectedItems, const SidebarItems &categoryItems, const Context &context);

    [[nodiscard]] const std::optional<CompoundFilter> &searchFilter() const { return m_searchFilter; }
    void setSearchFilter(const std::optional<CompoundFilter> &filter);
    void setSearchFilter(const std::optional<CompoundFilter> &filter, const Context &context);
    [[nodiscard]] const std::optional<CompoundFilter> &contentFilter() const { return m_contentFilter; }
    void setContentFilter(const std::optional<CompoundFilter> &filter);
    void setContentFilter(const std::optional<CompoundFilter> &filter, const Context &context);

    /// A flag for clients; true at creation. Changing it drops the groups.
    [[nodiscard]] bool groupSectionsByDocument() const { return m_groupSectionsByDocument; }
    void setGroupSectionsByDocument(bool group);

    /// Called after caches were emptied, with the change's context.
    [[nodiscard]] const UpdateHandler &updateHandler() const { return m_updateHandler; }
    void setUpdateHandler(UpdateHandler handler) { m_updateHandler = std::move(handler); }

    /// Empties the named caches and calls the update handler. A call made
    /// while one runs (from the update handler) does nothing, so a change
    /// the handler makes keeps its value but leaves the caches as they are.
    void invalidateCaches(CacheOptions options, const Context &context);

    /// After a UI-database save: drops everything when notes were inserted
    /// or updated, when a held note was deleted or when a project was hidden
    /// or shown; only the groups when a project was otherwise updated;
    /// nothing else, nor for a save that exempts this data source. A
    /// notification without save information is logged and ignored.
    void databaseDidSave(const platform::Notification &notification);

private:
    [[nodiscard]] UIDatabase &uiDatabase() const;
    [[nodiscard]] QSet<Section> sections(const SidebarItem &item) const;
    [[nodiscard]] QSet<Section> computeFilteredSections();
    [[nodiscard]] QSet<Section> searchFilteredSections(const QSet<Section> &sections);
    [[nodiscard]] ChangeContext ownChangeContext();
    void setFilterValue(std::optional<CompoundFilter> &stored, const std::optional<CompoundFilter> &filter,
                        const Context &context);

    std::shared_ptr<LibraryManager> m_libraryManager;
    SidebarItems m_selectedSidebarItems;
    SidebarItems m_categorySidebarItems;
    std::optional<QSet<Section>> m_sections;
    std::optional<CompoundFilter> m_searchFilter;
    std::optional<CompoundFilter> m_contentFilter;
    std::optional<QSet<Section>> m_filteredSections;
    bool m_groupSectionsByDocument = true;
    std::optional<QHash<QString, QList<Section>>> m_groupedSections;
    std::optional<QList<SectionIdentifierGroup>> m_sectionIdentifierGroups;
    UpdateHandler m_updateHandler;
    bool m_isInvalidatingCaches = false;
    platform::NotificationToken m_didSaveObserver;
};

} // namespace ondrix
