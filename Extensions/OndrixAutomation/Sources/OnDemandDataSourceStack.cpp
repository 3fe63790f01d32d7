#include "Sources/OnDemandDataSourceStack.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include "LibraryManager/Services/UIDatabase/ViewStateSnapshot.h"
#include "Models/Section.h"

namespace ondrix {

OnDemandDataSourceStack::OnDemandDataSourceStack(std::shared_ptr<LibraryManager> libraryManager,
                                                 std::function<std::shared_ptr<DataSourceStack>()> makeStack)
    : m_libraryManager(std::move(libraryManager)), m_makeStack(std::move(makeStack)) {}

OnDemandDataSourceStack::~OnDemandDataSourceStack() = default;

DataSourceStack &OnDemandDataSourceStack::stack() const {
    if (!m_stack)
        m_stack = m_makeStack();
    return *m_stack;
}

std::shared_ptr<LibraryManager> OnDemandDataSourceStack::libraryManager() const { return m_libraryManager; }

QList<std::shared_ptr<SidebarItem>> OnDemandDataSourceStack::selectedSidebarItems() const {
    return stack().selectedSidebarItems();
}

QStringList OnDemandDataSourceStack::selectedSidebarItemIdentifiers() const {
    return stack().selectedSidebarItemIdentifiers();
}

std::optional<CompoundFilter> OnDemandDataSourceStack::searchFilter() const { return stack().searchFilter(); }

std::optional<CompoundFilter> OnDemandDataSourceStack::contentFilter() const { return stack().contentFilter(); }

std::optional<SectionListViewState> OnDemandDataSourceStack::sectionListViewState() const {
    return stack().sectionListViewState();
}

bool OnDemandDataSourceStack::select(const QStringList &sidebarItemIdentifiers, bool forceDataRefresh,
                                     const Context &with) {
    return stack().select(sidebarItemIdentifiers, forceDataRefresh, with);
}

void OnDemandDataSourceStack::applyFilters(const std::optional<CompoundFilter> &search,
                                           const std::optional<CompoundFilter> &content, const Context &with) {
    stack().applyFilters(search, content, with);
}

void OnDemandDataSourceStack::scrollSectionList(const std::optional<SectionListScrollLocation> &to, const Context &with) {
    stack().scrollSectionList(to, with);
}

void OnDemandDataSourceStack::select(const QStringList &sectionIdentifiers,
                                     const orvex::Update<SectionTextSelectionState> &textSelectionUpdate,
                                     const Context &with) {
    stack().select(sectionIdentifiers, textSelectionUpdate, with);
}

void OnDemandDataSourceStack::applySearchFilter(const std::optional<CompoundFilter> &filter, const Context &with) {
    stack().applySearchFilter(filter, with);
}

void OnDemandDataSourceStack::focus(const std::optional<QString> &sectionIdentifier, const Context &with) {
    stack().focus(sectionIdentifier, with);
}

QSet<Section> OnDemandDataSourceStack::filteredSections() { return stack().filteredSections(); }

void OnDemandDataSourceStack::restore(const ViewStateSnapshot &snapshot, bool usingTextSelectionAtBeginningOfEdit,
                                      const SaveContext &with) {
    stack().restore(snapshot, usingTextSelectionAtBeginningOfEdit, with);
}

} // namespace ondrix
