#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include "DataSources/SectionList/SectionListItemViewModel.h"
#include "LibraryManager/Services/UIDatabase/DataSourceStack.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include "OrvexFoundation/Signals/Signal.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

class ChangeContext;
class DataSourceStackHistory;
class SidebarDataSource;

/// What a data-source signal carries: the context of the change, alive for
/// the handlers' call.
using ContextSignal = orvex::Signal<std::reference_wrapper<const Context>>;

/// What the note list's row signal carries: the rows that lost cached
/// values, and the context of the change.
struct ONDRIX_LISTS_EXPORT SectionListViewModelsChangePayload {
    QList<SectionListItemViewModelPtr> itemViewModels;
    std::reference_wrapper<const Context> context;
};
using SectionListViewModelsSignal = orvex::Signal<SectionListViewModelsChangePayload>;

/// The part of a window's data-source stack that is the stack's own: its
/// signals, the note selection, text selections and scroll position, the
/// history it makes on first use, the focus and editing marks, and the four
/// steps history and undo replay. The document content, the sidebar
/// selection itself and the stored view states belong to the full stack
/// (`WindowDataSourceStack`), which supplies them.
class ONDRIX_LISTS_EXPORT DataSourceStackCore : public DataSourceStack, public std::enable_shared_from_this<DataSourceStackCore> {
public:
    /// `historyCacheIdentifier` names the history's cache file; none keeps no file.
    explicit DataSourceStackCore(std::optional<QString> historyCacheIdentifier = std::nullopt);
    ~DataSourceStackCore() override;
    DataSourceStackCore(const DataSourceStackCore &) = delete;
    DataSourceStackCore &operator=(const DataSourceStackCore &) = delete;

    /// Made on first use.
    [[nodiscard]] DataSourceStackHistory &history();

    // The stack's signals, each its own.
    ContextSignal sidebarItemsChange;
    ContextSignal sidebarSelectionChange;
    ContextSignal sidebarItemBeingEditedChange;
    ContextSignal documentContentSectionsChange;
    ContextSignal documentContentFilterWillChange;
    ContextSignal documentContentFilterChange;
    ContextSignal groupSectionsByDocumentChange;
    ContextSignal sectionListGroupsChange;
    SectionListViewModelsSignal sectionListViewModelsChange;
    ContextSignal sectionListSelectionChange;
    ContextSignal sectionTextSelectionChange;
    ContextSignal sectionInFocusChange;
    ContextSignal sectionBeingEditedChange;
    ContextSignal sectionListScrollLocationChange;
    ContextSignal dataSourceStackWillPersist;
    ContextSignal databaseDidSave;
    ContextSignal dataSourceStackDidFailToLocateData;

    [[nodiscard]] const QStringList &selectedSectionIdentifiers() const { return m_selectedSectionIdentifiers; }
    [[nodiscard]] const std::optional<SectionTextSelectionState> &sectionTextSelectionState() const {
        return m_sectionTextSelectionState;
    }
    [[nodiscard]] const std::optional<SectionTextSelectionState> &sectionTextSelectionStateBeginningEdit() const {
        return m_sectionTextSelectionStateBeginningEdit;
    }
    [[nodiscard]] const std::optional<SectionListScrollLocation> &sectionListScrollLocation() const {
        return m_sectionListScrollLocation;
    }
    [[nodiscard]] const std::optional<platform::Date> &selectedSidebarItemsChangedDate() const {
        return m_selectedSidebarItemsChangedDate;
    }
    [[nodiscard]] double resetFilterDelay() const { return m_resetFilterDelay; }
    [[nodiscard]] bool documentContentUpdateRequired() const { return m_documentContentUpdateRequired; }
    [[nodiscard]] const std::shared_ptr<SidebarItem> &sidebarItemBeingEdited() const { return m_sidebarItemBeingEdited; }
    [[nodiscard]] const std::optional<QString> &sectionIdentifierInFocus() const { return m_sectionIdentifierInFocus; }
    [[nodiscard]] const std::optional<QString> &sectionIdentifierBeingEdited() const { return m_sectionIdentifierBeingEdited; }

    /// Written by the note editor as the user moves the cursor; no signal.
    void setSectionTextSelectionState(const std::optional<SectionTextSelectionState> &state) {
        m_sectionTextSelectionState = state;
    }
    /// Both text selections absent; no signal.
    void clearTextSelection();
    /// The cursor's report: clears both text selections when either part is
    /// missing; otherwise stores it, keeping the selection at which the edit
    /// of the same note began. No signal.
    void updateTextSelection(const std::optional<QString> &forSectionIdentifier,
                             const std::optional<platform::Range> &selectedRange);
    /// A new edit begins at the current text selection.
    void beginNewEdit();

    // The four replayed steps.
    bool select(const QStringList &sidebarItemIdentifiers, bool forceDataRefresh, const Context &with) override;
    void applyFilters(const std::optional<CompoundFilter> &search, const std::optional<CompoundFilter> &content,
                      const Context &with) override;
    void scrollSectionList(const std::optional<SectionListScrollLocation> &to, const Context &with) override;
    void select(const QStringList &sectionIdentifiers, const orvex::Update<SectionTextSelectionState> &textSelectionUpdate,
                const Context &with) override;
    void applySearchFilter(const std::optional<CompoundFilter> &filter, const Context &with) override;
    void focus(const std::optional<QString> &sectionIdentifier, const Context &with) override;
    void applyContentFilter(const std::optional<CompoundFilter> &filter, const Context &with);

    /// The note whose body is being edited; signalled when it changes.
    void editSection(const std::optional<QString> &withIdentifier, const Context &with);
    /// The sidebar item whose title is being edited (the same object counts
    /// as no change); signalled when it changes.
    void editSidebarItem(const std::shared_ptr<SidebarItem> &sidebarItem, const Context &with);

    /// Writes the history's cache file / deletes it.
    virtual void persist();
    virtual void unpersist();

protected:
    /// The window's sidebar, where identifiers are looked up.
    [[nodiscard]] virtual SidebarDataSource &sidebarDataSource() = 0;
    /// Selects the items (the full stack's selection); its result.
    virtual bool select(const QList<std::shared_ptr<SidebarItem>> &sidebarItems, bool forceDataRefresh,
                        const Context &with) = 0;
    /// Hands the filters to the document content, each with the context.
    virtual void setSearchFilter(const std::optional<CompoundFilter> &filter, const Context &with) = 0;
    virtual void setContentFilter(const std::optional<CompoundFilter> &filter, const Context &with) = 0;
    /// The document content's combined filter, which the sidebar's search-all node shows.
    [[nodiscard]] virtual std::optional<CompoundFilter> documentContentFilter() const = 0;
    /// Stores the current view state for every selected sidebar item.
    virtual void updateSectionListViewStates() = 0;

    /// A change context whose source is this stack, without flags.
    [[nodiscard]] ChangeContext ownChangeContext();
    void setDocumentContentUpdateRequired(bool required) { m_documentContentUpdateRequired = required; }
    void setSelectedSidebarItemsChangedDate(const std::optional<platform::Date> &date) {
        m_selectedSidebarItemsChangedDate = date;
    }
    /// What a restored view state puts back, without a signal.
    void setRestoredSelection(QStringList selectedSectionIdentifiers,
                              std::optional<SectionListScrollLocation> scrollLocation);

private:
    void updateTextSelectionStateBeginningEditing(const std::optional<SectionTextSelectionState> &forNew,
                                                  const std::optional<SectionTextSelectionState> &previous);

    std::optional<QString> m_historyCacheIdentifier;
    std::shared_ptr<DataSourceStackHistory> m_history;
    bool m_documentContentUpdateRequired = false;
    std::optional<platform::Date> m_selectedSidebarItemsChangedDate;
    double m_resetFilterDelay = 30.0;
    std::shared_ptr<SidebarItem> m_sidebarItemBeingEdited;
    std::optional<SectionTextSelectionState> m_sectionTextSelectionState;
    std::optional<SectionTextSelectionState> m_sectionTextSelectionStateBeginningEdit;
    QStringList m_selectedSectionIdentifiers;
    std::optional<SectionListScrollLocation> m_sectionListScrollLocation;
    std::optional<QString> m_sectionIdentifierInFocus;
    std::optional<QString> m_sectionIdentifierBeingEdited;
};

} // namespace ondrix
