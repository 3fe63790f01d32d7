#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>
#include "OrvexFoundation/Signals/Update.h"

namespace ondrix {

class CompoundFilter;
class Context;
class LibraryManager;
class SaveContext;
class Section;
class SectionListScrollLocation;
class SectionListViewState;
struct SectionTextSelectionState;
class SidebarItem;
class ViewStateSnapshot;

/// The data sources of one window, as far as its history and undo need
/// them: what the window shows now, and the four steps that put back a view
/// it showed earlier. Each step carries a context that travels with every
/// signal it fires.
class ONDRIX_LIBRARY_EXPORT DataSourceStack {
public:
    virtual ~DataSourceStack();

    [[nodiscard]] virtual std::shared_ptr<LibraryManager> libraryManager() const = 0;

    /// The sidebar items selected in the window, in selection order, and
    /// their identifiers in the same order.
    [[nodiscard]] virtual QList<std::shared_ptr<SidebarItem>> selectedSidebarItems() const = 0;
    [[nodiscard]] virtual QStringList selectedSidebarItemIdentifiers() const = 0;
    /// The document content's search and content filters; none when absent.
    [[nodiscard]] virtual std::optional<CompoundFilter> searchFilter() const = 0;
    [[nodiscard]] virtual std::optional<CompoundFilter> contentFilter() const = 0;
    /// The note list's scroll position, selected notes and text selections.
    [[nodiscard]] virtual std::optional<SectionListViewState> sectionListViewState() const = 0;

    /// Selects the sidebar items that still exist among the identifiers
    /// (in order); the result of the selection.
    virtual bool select(const QStringList &sidebarItemIdentifiers, bool forceDataRefresh, const Context &with) = 0;
    /// Applies both filters unless both are what is applied already.
    virtual void applyFilters(const std::optional<CompoundFilter> &search, const std::optional<CompoundFilter> &content,
                              const Context &with) = 0;
    virtual void scrollSectionList(const std::optional<SectionListScrollLocation> &to, const Context &with) = 0;
    virtual void select(const QStringList &sectionIdentifiers,
                        const orvex::Update<SectionTextSelectionState> &textSelectionUpdate, const Context &with) = 0;
    /// Applies the search filter unless it is the one applied already.
    virtual void applySearchFilter(const std::optional<CompoundFilter> &filter, const Context &with) = 0;
    /// The note the window's focus is on; signalled when it changes.
    virtual void focus(const std::optional<QString> &sectionIdentifier, const Context &with) = 0;
    /// The notes the window's current view shows after its search and
    /// content filters (computed now when not cached).
    [[nodiscard]] virtual QSet<Section> filteredSections() = 0;

    /// What the window shows now, stamped now.
    [[nodiscard]] ViewStateSnapshot currentViewStateSnapshot() const;
    /// Shows the snapshot again through the four steps: filters, sidebar
    /// selection (not forced), scroll position, selected notes with the
    /// text selection (the one from when the edit began when
    /// `usingTextSelectionAtBeginningOfEdit`); each change signalled with `with`.
    virtual void restore(const ViewStateSnapshot &snapshot, bool usingTextSelectionAtBeginningOfEdit,
                         const SaveContext &with);
};

} // namespace ondrix
