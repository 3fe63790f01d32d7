/*
 * Captures what a window shows as a snapshot and puts such a snapshot back. Both directions work
 * only through the class's virtual getters and steps, so a subclass supplies the actual data
 * sources. Restoring runs filters, sidebar selection, scrolling and note selection in that order,
 * and goes on whatever the sidebar selection returns.
 */
#include "LibraryManager/Services/UIDatabase/DataSourceStack.h"

#include "Filter/CompoundFilter.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include "LibraryManager/Services/UIDatabase/ViewStateSnapshot.h"

namespace ondrix {

DataSourceStack::~DataSourceStack() = default;

ViewStateSnapshot DataSourceStack::currentViewStateSnapshot() const {
    // Held in locals so that each getter runs once, for both the presence test and the dictionary.
    const std::optional<CompoundFilter> search = searchFilter();
    const std::optional<CompoundFilter> content = contentFilter();
    const std::optional<SectionListViewState> viewState = sectionListViewState();
    return ViewStateSnapshot(selectedSidebarItemIdentifiers(),
                             search ? std::optional<QVariantMap>(search->propertyDictionary()) : std::nullopt,
                             content ? std::optional<QVariantMap>(content->propertyDictionary()) : std::nullopt,
                             viewState ? std::optional<QVariantMap>(viewState->propertyDictionary()) : std::nullopt);
}

void DataSourceStack::restore(const ViewStateSnapshot &snapshot, bool usingTextSelectionAtBeginningOfEdit,
                              const SaveContext &with) {
    // Decoded once, as the last two steps both draw on it.
    const std::optional<SectionListViewState> viewState = snapshot.sectionListViewState();
    applyFilters(snapshot.searchFilter(), snapshot.contentFilter(), with);
    (void)select(snapshot.selectedSidebarItemIdentifiers(), false, with);
    // Without a view state this step and the note selection still run, with no location and an
    // empty list.
    scrollSectionList(viewState ? viewState->scrollLocation() : std::nullopt, with);
    std::optional<SectionTextSelectionState> textSelection;
    if (viewState)
        textSelection = usingTextSelectionAtBeginningOfEdit ? viewState->sectionTextSelectionStateWhenBeginningEdit()
                                                            : viewState->sectionTextSelectionState();
    select(viewState ? viewState->selectedSectionIdentifiers() : QStringList(),
           orvex::Update<SectionTextSelectionState>::forUpdateToOptional(textSelection), with);
}

} // namespace ondrix
