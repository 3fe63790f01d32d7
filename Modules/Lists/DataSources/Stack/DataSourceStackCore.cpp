/*
 * Holds the stack's own state and the steps that change it: filters, selections, scroll position,
 * focus and editing marks. Most steps return early when the value is unchanged, and otherwise
 * store it before firing the matching signal, so handlers read the new state. Steps that belong in
 * the history then ask it for a snapshot. Filter storage, the sidebar and the view states are
 * reached through virtual functions that the derived stack supplies. A shared pointer must own the
 * object before the history or an own change context is asked for.
 */
#include "DataSources/Stack/DataSourceStackCore.h"

#include "DataSources/History/DataSourceStackHistory.h"
#include "DataSources/Sidebar/SidebarDataSource.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/Services/UIDatabase/DataSourceSnapshot.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"

namespace ondrix {

DataSourceStackCore::DataSourceStackCore(std::optional<QString> historyCacheIdentifier)
    : m_historyCacheIdentifier(std::move(historyCacheIdentifier)) {}

DataSourceStackCore::~DataSourceStackCore() = default;

DataSourceStackHistory &DataSourceStackCore::history() {
    // The history needs a shared pointer to the stack, and `shared_from_this` throws while the
    // constructor runs. Creating it on demand avoids that.
    if (!m_history)
        m_history = std::make_shared<DataSourceStackHistory>(shared_from_this(), m_historyCacheIdentifier);
    return *m_history;
}

ChangeContext DataSourceStackCore::ownChangeContext() {
    return ChangeContext(shared_from_this(), ContextFlags());
}

void DataSourceStackCore::setRestoredSelection(QStringList selectedSectionIdentifiers,
                                               std::optional<SectionListScrollLocation> scrollLocation) {
    m_selectedSectionIdentifiers = std::move(selectedSectionIdentifiers);
    m_sectionListScrollLocation = std::move(scrollLocation);
}

void DataSourceStackCore::persist() { history().persist(); }

void DataSourceStackCore::unpersist() { history().unpersist(); }

bool DataSourceStackCore::select(const QStringList &sidebarItemIdentifiers, bool forceDataRefresh, const Context &with) {
    QList<std::shared_ptr<SidebarItem>> items;
    SidebarDataSource &sidebar = sidebarDataSource();
    for (const QString &identifier : sidebarItemIdentifiers) {
        // Identifiers the sidebar no longer knows are dropped and the others keep their order. If
        // none is found, the empty list is still passed on as a selection.
        if (auto item = sidebar.sidebarItem(identifier))
            items.append(std::move(item));
    }
    return select(items, forceDataRefresh, with);
}

void DataSourceStackCore::applyFilters(const std::optional<CompoundFilter> &search,
                                       const std::optional<CompoundFilter> &content, const Context &with) {
    if (optionalFiltersEqual(search, searchFilter()) && optionalFiltersEqual(content, contentFilter()))
        return;
    // Handlers of the first signal still see the old filters. Both new ones are set before the
    // combined filter is read for the sidebar, so it does not get a mix of old and new, and one
    // pair of signals covers the two changes.
    documentContentFilterWillChange.fire(std::cref(with));
    setSearchFilter(search, with);
    setContentFilter(content, with);
    sidebarDataSource().setFilter(documentContentFilter(), with);
    documentContentFilterChange.fire(std::cref(with));
    history().captureSnapshotSoon(with);
    // A search that is present stamps the date even when only the content filter differed.
    // Clearing the search leaves the earlier date in place.
    if (search)
        m_selectedSidebarItemsChangedDate = platform::Date::now();
}

// The same sequence as `applyFilters`, with the content filter left as it is.
void DataSourceStackCore::applySearchFilter(const std::optional<CompoundFilter> &filter, const Context &with) {
    if (optionalFiltersEqual(filter, searchFilter()))
        return;
    documentContentFilterWillChange.fire(std::cref(with));
    setSearchFilter(filter, with);
    sidebarDataSource().setFilter(documentContentFilter(), with);
    documentContentFilterChange.fire(std::cref(with));
    history().captureSnapshotSoon(with);
    if (filter)
        m_selectedSidebarItemsChangedDate = platform::Date::now();
}

// Unlike the search filter, a content filter does not touch the date of the selected sidebar
// items.
void DataSourceStackCore::applyContentFilter(const std::optional<CompoundFilter> &filter, const Context &with) {
    if (optionalFiltersEqual(filter, contentFilter()))
        return;
    documentContentFilterWillChange.fire(std::cref(with));
    setContentFilter(filter, with);
    sidebarDataSource().setFilter(documentContentFilter(), with);
    documentContentFilterChange.fire(std::cref(with));
    history().captureSnapshotSoon(with);
}

void DataSourceStackCore::editSection(const std::optional<QString> &withIdentifier, const Context &with) {
    if (withIdentifier == m_sectionIdentifierBeingEdited)
        return;
    m_sectionIdentifierBeingEdited = withIdentifier;
    sectionBeingEditedChange.fire(std::cref(with));
}

void DataSourceStackCore::editSidebarItem(const std::shared_ptr<SidebarItem> &sidebarItem, const Context &with) {
    if (sidebarItem == m_sidebarItemBeingEdited)
        return;
    m_sidebarItemBeingEdited = sidebarItem;
    sidebarItemBeingEditedChange.fire(std::cref(with));
}

void DataSourceStackCore::clearTextSelection() {
    m_sectionTextSelectionState.reset();
    m_sectionTextSelectionStateBeginningEdit.reset();
}

void DataSourceStackCore::updateTextSelection(const std::optional<QString> &forSectionIdentifier,
                                              const std::optional<platform::Range> &selectedRange) {
    if (!forSectionIdentifier || !selectedRange) {
        clearTextSelection();
        return;
    }
    // Copied before the state is overwritten, because the helper has to compare the old note with
    // the new one.
    const std::optional<SectionTextSelectionState> previous = m_sectionTextSelectionState;
    m_sectionTextSelectionState = SectionTextSelectionState{*forSectionIdentifier, *selectedRange};
    updateTextSelectionStateBeginningEditing(m_sectionTextSelectionState, previous);
}

// With nothing stored, a cursor at 3 in note A becomes the beginning. Moving to 7 in A keeps 3,
// and moving on to note B makes B's selection the beginning. An absent new selection drops the
// beginning, so the next one reported starts afresh.
void DataSourceStackCore::updateTextSelectionStateBeginningEditing(
    const std::optional<SectionTextSelectionState> &forNew, const std::optional<SectionTextSelectionState> &previous) {
    if (!forNew) {
        m_sectionTextSelectionStateBeginningEdit.reset();
        return;
    }
    // The selection from when editing began stays while the cursor stays in
    // the same note, so that an undo can put the cursor back there.
    if (previous && m_sectionTextSelectionStateBeginningEdit && previous->sectionIdentifier == forNew->sectionIdentifier)
        return;
    m_sectionTextSelectionStateBeginningEdit = forNew;
}

// Replaces the beginning even within the same note, which a cursor move does not do. Without a
// current text selection the beginning becomes absent.
void DataSourceStackCore::beginNewEdit() { m_sectionTextSelectionStateBeginningEdit = m_sectionTextSelectionState; }

void DataSourceStackCore::focus(const std::optional<QString> &sectionIdentifier, const Context &with) {
    // Focus is not a snapshot step: a change is signalled, but the history is not asked to record
    // it.
    if (sectionIdentifier == m_sectionIdentifierInFocus)
        return;
    m_sectionIdentifierInFocus = sectionIdentifier;
    sectionInFocusChange.fire(std::cref(with));
}

void DataSourceStackCore::scrollSectionList(const std::optional<SectionListScrollLocation> &to, const Context &with) {
    if (to == m_sectionListScrollLocation)
        return;
    m_sectionListScrollLocation = to;
    // A context whose signal this stack may ignore suppresses the signal and the snapshot. The new
    // position is stored all the same and still reaches the view states.
    if (!with.signalCanBeIgnored(this)) {
        sectionListScrollLocationChange.fire(std::cref(with));
        history().captureSnapshotSoon(with);
    }
    updateSectionListViewStates();
}

void DataSourceStackCore::select(const QStringList &sectionIdentifiers,
                                 const orvex::Update<SectionTextSelectionState> &textSelectionUpdate,
                                 const Context &with) {
    // The lists are compared in order, so the same notes in another order count as a change.
    if (sectionIdentifiers != m_selectedSectionIdentifiers) {
        m_selectedSectionIdentifiers = sectionIdentifiers;
        sectionListSelectionChange.fire(std::cref(with));
    }
    switch (textSelectionUpdate.kind()) {
    case orvex::Update<SectionTextSelectionState>::Kind::unchanged: break;
    case orvex::Update<SectionTextSelectionState>::Kind::clear:
        m_sectionTextSelectionState.reset();
        // An absent new selection makes the helper drop the beginning of the edit as well.
        updateTextSelectionStateBeginningEditing(std::nullopt, std::nullopt);
        break;
    case orvex::Update<SectionTextSelectionState>::Kind::set: {
        // The old selection must be taken first: it decides whether the beginning of the edit
        // survives. The signal below fires for a `set` even if the value is equal to the old one.
        const std::optional<SectionTextSelectionState> previous = m_sectionTextSelectionState;
        m_sectionTextSelectionState = textSelectionUpdate.value();
        updateTextSelectionStateBeginningEditing(m_sectionTextSelectionState, previous);
        sectionTextSelectionChange.fire(std::cref(with));
        break;
    }
    }
    // Both calls run even when the selection was unchanged. They come last so that the note and
    // text selections are both in place when the view states are stored.
    history().captureSnapshotSoon(with);
    updateSectionListViewStates();
}

} // namespace ondrix
