#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include "DataSources/SectionList/SectionListViewStates.h"
#include "DataSources/Stack/DataSourceStackCore.h"
#include "Models/DocumentParts.h"
#include "Platform/Notifications/Notification.h"

namespace ondrix {

class CalendarDataSource;
class Category;
class Document;
class DocumentContentDataSource;
class SectionIdentifierGroup;
class SectionListDataSource;
class SectionListItemGroupViewModel;
class SmartOverview;
class UIDatabase;

/// The model behind one window: its sidebar, the notes of the selected
/// sidebar items (the document content), the note list, the sidebar and
/// note selections, focus, editing marks, history and the view states the
/// note list had for every sidebar selection. The window subscribes to the
/// signals, each fired after the data source it announces has replaced its
/// caches, so a handler that reads the stack sees the new state.
///
/// Made with `create`; main thread only, no locks. The window's caches are
/// named by the cache identifier ("…-<id>.keyedarchive" in the user's cache
/// folder); without one nothing is kept on disk.
class ONDRIX_LISTS_EXPORT WindowDataSourceStack : public DataSourceStackCore {
public:
    /// The stack with its data sources, the view states of the last run
    /// loaded (their file deleted), its update handlers installed and the
    /// UI database's saves observed. The library must run a UI database.
    static std::shared_ptr<WindowDataSourceStack> create(std::shared_ptr<LibraryManager> libraryManager,
                                                         std::optional<QString> cacheIdentifier);
    /// Writes the view states once more and stops observing saves.
    ~WindowDataSourceStack() override;

    [[nodiscard]] std::shared_ptr<LibraryManager> libraryManager() const override { return m_libraryManager; }
    [[nodiscard]] const std::optional<QString> &cacheIdentifier() const { return m_cacheIdentifier; }
    [[nodiscard]] SidebarDataSource &sidebarDataSource() override;
    [[nodiscard]] const std::shared_ptr<DocumentContentDataSource> &documentContentDataSource() const {
        return m_documentContentDataSource;
    }
    [[nodiscard]] const std::shared_ptr<SectionListDataSource> &sectionListDataSource() const { return m_sectionListDataSource; }
    /// None when the library has no calendar manager.
    [[nodiscard]] const std::shared_ptr<CalendarDataSource> &calendarDataSource() const { return m_calendarDataSource; }

    /// Fires `dataSourceStackWillPersist`, then writes the note list's rows,
    /// the history and the view states.
    void persist() override;
    /// Deletes the three cache files; what is in memory stays.
    void unpersist() override;
    /// Installs the four update handlers (again replaces them).
    virtual void setupUpdateBlocks();
    /// Relays a UI-database save as `databaseDidSave`, with the save's own
    /// context, or one of the stack's when the notification has none.
    void databaseDidSaveNotification(const platform::Notification &notification);

    // Navigation.
    void show(const Document &document, const Context &with);
    /// Whether the sidebar selection changed; false for an unknown project.
    bool showDocument(const QString &withIdentifier, const Context &with);
    void show(const Section &section, const Context &with);
    void showSection(const QString &withIdentifier, const Context &with);
    void show(const SmartOverview &smartOverview, const Context &with);
    bool showSmartOverview(const QString &withIdentifier, const Context &with);
    void showTag(const QString &withIdentifier, const Context &with);
    /// A note of that title outside the templates, the database's first.
    void showAnySection(const QString &withTitle, const Context &with);
    /// Follows a link to a project, note, reminder or overview; whether the
    /// text is such a link (a search link is not). Any text is taken.
    bool showResource(const QString &urlString, const Context &with);
    /// Searches every project for a search link's query; whether the text
    /// is a search link. The query only ever becomes a parsed filter.
    bool showSearch(const QString &urlString, const Context &with);

    // The sidebar and its selection.
    [[nodiscard]] QList<std::shared_ptr<SidebarItem>> sidebarItems();
    [[nodiscard]] std::shared_ptr<SidebarItem> sidebarItem(const QString &withIdentifier);
    /// The first item under the overview header.
    [[nodiscard]] std::shared_ptr<SidebarItem> defaultSidebarItem();
    /// The top-level categories, then the header of projects outside them.
    [[nodiscard]] QList<std::shared_ptr<SidebarItem>> categorySidebarItems();
    [[nodiscard]] QList<std::shared_ptr<SidebarItem>> selectedSidebarItems() const override { return m_selectedSidebarItems; }
    [[nodiscard]] QStringList selectedSidebarItemIdentifiers() const override;
    using DataSourceStackCore::select;
    /// Whether a new selection was stored: the same objects in the same
    /// order change nothing unless `forceDataRefresh`.
    bool select(const QList<std::shared_ptr<SidebarItem>> &sidebarItems, bool forceDataRefresh, const Context &with) override;
    [[nodiscard]] bool hasDocuments();
    /// Projects other than those whose identifier ends with "Template".
    [[nodiscard]] bool hasUserCreatedDocuments();
    [[nodiscard]] bool hasHiddenDocumentsOrSections() const;
    [[nodiscard]] bool isDisplayingSolitaryDocument() const;
    [[nodiscard]] std::optional<Document> solitaryDocument(DocumentParts including) const;
    [[nodiscard]] bool isDisplayingDocumentsOnly() const;
    [[nodiscard]] QList<Document> selectedDocuments() const;
    [[nodiscard]] QStringList selectedDocumentIdentifiers() const;
    /// Ends the editing when no item has the identifier.
    void editSidebarItem(const QString &withIdentifier, const Context &with);
    using DataSourceStackCore::editSidebarItem;
    /// Selects the search-all item alone, keeping the search.
    void expandSearchToAllProjects();

    // Filters and grouping.
    [[nodiscard]] std::optional<CompoundFilter> searchFilter() const override;
    [[nodiscard]] std::optional<CompoundFilter> contentFilter() const override;
    [[nodiscard]] std::optional<CompoundFilter> documentContentFilter() const override;
    [[nodiscard]] bool groupSectionsByDocument() const;
    void setGroupSectionsByDocument(bool group);

    // The notes shown.
    [[nodiscard]] QList<SectionIdentifierGroup> sectionIdentifierGroups();
    [[nodiscard]] QList<SectionListItemGroupViewModel> groupViewModels();
    /// Every group's notes in order; a note listed twice comes twice.
    [[nodiscard]] QStringList sectionIdentifiers();
    [[nodiscard]] QList<Section> displayedSections(DocumentParts including);
    [[nodiscard]] QSet<Section> filteredSections() override;

    // The note selection.
    [[nodiscard]] SectionListItemGroupViewModel groupViewModel(const QList<Section> &forSections, const QString &identifier,
                                                               const QString &name, const std::optional<Category> &category,
                                                               bool isArchived, bool isTrashed);
    /// The selected notes as the list shows them; unlisted ones left out.
    [[nodiscard]] QStringList selectedSectionIdentifiersInDisplayOrder();
    /// The groups with only their selected rows; groups left empty dropped.
    [[nodiscard]] QList<SectionListItemGroupViewModel> selectedGroupViewModels();
    [[nodiscard]] QList<Section> selectedSections(DocumentParts including);
    [[nodiscard]] std::optional<Section> selectedSection(DocumentParts including);
    [[nodiscard]] bool selectedSectionsAreFromSingleDocument();

    // Focus.
    /// `focus(std::nullopt, with)` takes the focus away.
    void focus(const Section &on, const Context &with);
    using DataSourceStackCore::focus;
    [[nodiscard]] std::optional<Section> sectionInFocus(DocumentParts including) const;

    // View states.
    [[nodiscard]] std::optional<SectionListViewState> sectionListViewState() const override;
    [[nodiscard]] const SectionListViewStates &sectionListViewStates() const { return m_sectionListViewStates; }

protected:
    WindowDataSourceStack(std::shared_ptr<LibraryManager> libraryManager, std::optional<QString> cacheIdentifier);

    void setSearchFilter(const std::optional<CompoundFilter> &filter, const Context &with) override;
    void setContentFilter(const std::optional<CompoundFilter> &filter, const Context &with) override;
    void updateSectionListViewStates() override;

private:
    [[nodiscard]] UIDatabase &uiDatabase() const;
    void updateSelectedSidebarItems(const Context &with);
    void documentContentDidUpdate(const Context &with);
    void sectionListGroupsDidUpdate(const Context &with);
    [[nodiscard]] bool sectionIsDisplayed(const QString &identifiedBy);
    [[nodiscard]] QList<Section> sections(const QStringList &identifiedAndOrderedBy, DocumentParts including) const;
    [[nodiscard]] QStringList validatedSelectedSectionIdentifiers(const QStringList &selected);
    void restoreSectionListViewStates(const Context &with);
    void updateSectionInFocus(const Context &with);
    void updateEditedSection(const Context &with);

    std::shared_ptr<LibraryManager> m_libraryManager;
    std::optional<QString> m_cacheIdentifier;
    std::shared_ptr<SidebarDataSource> m_sidebarDataSource;
    std::shared_ptr<DocumentContentDataSource> m_documentContentDataSource;
    std::shared_ptr<SectionListDataSource> m_sectionListDataSource;
    std::shared_ptr<CalendarDataSource> m_calendarDataSource;
    QList<std::shared_ptr<SidebarItem>> m_selectedSidebarItems;
    SectionListViewStates m_sectionListViewStates;
    platform::NotificationToken m_didSaveObserver;
};

} // namespace ondrix
