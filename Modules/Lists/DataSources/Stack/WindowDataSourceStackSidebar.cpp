// The sidebar selection of a window's stack, what it asks of projects, the
// filters and the grouping, and the notes the selection shows.
#include "DataSources/Stack/WindowDataSourceStack.h"

#include <QSet>
#include <algorithm>
#include "Core/ChangeContext.h"
#include "DataSources/DocumentContent/DocumentContentDataSource.h"
#include "DataSources/History/DataSourceStackHistory.h"
#include "DataSources/SectionList/SectionListDataSource.h"
#include "DataSources/Sidebar/SidebarDataSource.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/Document.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "DataSources/Sidebar/BuiltInSidebarItem.h"

namespace ondrix {

namespace {

using Kind = SidebarItemType::Kind;

/// The same objects at the same positions.
bool sameSidebarItems(const QList<std::shared_ptr<SidebarItem>> &a, const QList<std::shared_ptr<SidebarItem>> &b) {
    // Compares pointers, so a rebuilt item with the same identifier counts as a different one, and
    // [a, b] differs from [b, a]. The sizes must be compared first: this form of `std::equal`
    // takes its length from `a` and would read past the end of a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The item must not be null; it is dereferenced without a check.
bool isOfKind(const std::shared_ptr<SidebarItem> &item, Kind kind) { return item->type().kind() == kind; }

} // namespace

// MARK: sidebar items

QList<std::shared_ptr<SidebarItem>> WindowDataSourceStack::sidebarItems() { return m_sidebarDataSource->sidebarItems(); }

std::shared_ptr<SidebarItem> WindowDataSourceStack::sidebarItem(const QString &withIdentifier) {
    return m_sidebarDataSource->sidebarItem(withIdentifier);
}

// Asks for `sidebarItems()` and drops the result, so that the data source has been asked for its
// items before its header is read. Gives null when there is no overview header or nothing is under
// it.
std::shared_ptr<SidebarItem> WindowDataSourceStack::defaultSidebarItem() {
    (void)sidebarItems();
    const std::shared_ptr<SidebarItem> header = m_sidebarDataSource->overviewHeaderItem();
    if (!header || header->children().isEmpty())
        return nullptr;
    return header->children().front();
}

// Looks at the top level only; a category nested in another is not listed by itself. Besides the
// project checks below, `select` hands this list to the document content.
QList<std::shared_ptr<SidebarItem>> WindowDataSourceStack::categorySidebarItems() {
    QList<std::shared_ptr<SidebarItem>> result;
    for (const std::shared_ptr<SidebarItem> &item : sidebarItems()) {
        if (isOfKind(item, Kind::category))
            result.append(item);
    }
    result.append(m_sidebarDataSource->otherHeaderItem());
    return result;
}

// Keeps the order of the selection, and a repeated item would be repeated here as well.
QStringList WindowDataSourceStack::selectedSidebarItemIdentifiers() const {
    QStringList identifiers;
    identifiers.reserve(m_selectedSidebarItems.size());
    for (const std::shared_ptr<SidebarItem> &item : m_selectedSidebarItems)
        identifiers.append(item->identifier());
    return identifiers;
}

// MARK: selection

bool WindowDataSourceStack::select(const QList<std::shared_ptr<SidebarItem>> &sidebarItems, bool forceDataRefresh,
                                   const Context &with) {
    // Compares objects and not identifiers, so after the sidebar has been rebuilt a selection of
    // the same names goes through as a new one.
    if (!forceDataRefresh && sameSidebarItems(sidebarItems, m_selectedSidebarItems))
        return false;
    // Stored before the signal so that its handlers read the new selection. The document content
    // is replaced further down, so during this signal it still belongs to the old one.
    m_selectedSidebarItems = sidebarItems;
    sidebarSelectionChange.fire(std::cref(with));
    // Equal groups under another selection must still reach the note list.
    setDocumentContentUpdateRequired(!sameSidebarItems(m_documentContentDataSource->selectedSidebarItems(), sidebarItems));
    // Must follow the comparison above, which reads the items that the data source held until now.
    // After this call the two would be equal and the forced update would be lost.
    m_documentContentDataSource->setSidebarItems(sidebarItems, categorySidebarItems(), with);
    // Comes after the content has been replaced, because restored note selections are matched
    // against the groups now shown.
    restoreSectionListViewStates(with);
    history().captureSnapshotSoon(with);

    // A search outlives quick moves through the sidebar, not a pause.
    const std::optional<platform::Date> &changed = selectedSidebarItemsChangedDate();
    // Search-all is exempt from the reset below, as its purpose is to show a search; one such item
    // among several is enough.
    const bool searchesEverything = std::any_of(sidebarItems.begin(), sidebarItems.end(),
                                                [](const auto &item) { return isOfKind(item, Kind::searchAll); });
    // `changed` still holds the time of the previous change, as the new time is set only at the
    // end. With a delay of 60 seconds, a change 10 seconds after the last one keeps the search and
    // one after 90 seconds drops it. Without an earlier change there is no pause to measure and
    // the search stays.
    if (m_documentContentDataSource->searchFilter() && !searchesEverything && changed &&
        platform::Date::now().timeIntervalSince(*changed) > resetFilterDelay()) {
        // The reset is the stack's own change and not the caller's, so it runs under a context of
        // its own.
        const ChangeContext context = ownChangeContext();
        applySearchFilter(std::nullopt, context);
    }
    // Reached only when a selection was stored, so a call that changed nothing does not restart
    // the pause.
    setSelectedSidebarItemsChangedDate(platform::Date::now());
    return true;
}

// Brings the selection in line with a changed sidebar: items that are gone are dropped, and the
// default item steps in when none is left. The change itself goes through `select`, so signals,
// content and history follow as for any other selection.
void WindowDataSourceStack::updateSelectedSidebarItems(const Context &with) {
    // The raw pointers serve only as identities to compare; the items are owned by the shared
    // pointers in the lists.
    QSet<SidebarItem *> existing;
    for (const std::shared_ptr<SidebarItem> &item : sidebarItems()) {
        existing.insert(item.get());
        for (const std::shared_ptr<SidebarItem> &descendant : item->descendants())
            existing.insert(descendant.get());
    }
    // The list keeps the order and the set finds repeats. A selection of c, x, a, c with x gone
    // becomes c, a.
    QList<std::shared_ptr<SidebarItem>> retained;
    QSet<SidebarItem *> retainedSet;
    for (const std::shared_ptr<SidebarItem> &item : std::as_const(m_selectedSidebarItems)) {
        if (existing.contains(item.get()) && !retainedSet.contains(item.get())) {
            retained.append(item);
            retainedSet.insert(item.get());
        }
    }
    if (retained.isEmpty()) {
        // Without a default item the list stays empty, and the call at the end then clears the
        // selection.
        if (std::shared_ptr<SidebarItem> item = defaultSidebarItem()) {
            // The pointer has to be noted before the move on the next line, which leaves `item`
            // null.
            retainedSet.insert(item.get());
            retained.append(std::move(item));
        }
    }
    QSet<SidebarItem *> selectedSet;
    for (const std::shared_ptr<SidebarItem> &item : std::as_const(m_selectedSidebarItems))
        selectedSet.insert(item.get());
    // Compared as sets, so a selection that differs from the survivors only by a repeated item is
    // left alone. It also ends the call when nothing was selected and there is no default.
    if (retainedSet == selectedSet)
        return;
    // The survivors keep their selection order.
    (void)select(retained, false, with);
}

// MARK: projects

bool WindowDataSourceStack::hasDocuments() {
    // Reads the sidebar and not the database, and only the direct children of the categories and
    // the other header.
    for (const std::shared_ptr<SidebarItem> &category : categorySidebarItems()) {
        for (const std::shared_ptr<SidebarItem> &child : category->children()) {
            if (isOfKind(child, Kind::document))
                return true;
        }
    }
    return false;
}

bool WindowDataSourceStack::hasUserCreatedDocuments() {
    for (const std::shared_ptr<SidebarItem> &category : categorySidebarItems()) {
        for (const std::shared_ptr<SidebarItem> &child : category->children()) {
            // The suffix is matched with its case: "WeeklyTemplate" does not count as a user's
            // project, while "weeklytemplate" does.
            if (isOfKind(child, Kind::document) && !child->identifier().endsWith(QStringLiteral("Template")))
                return true;
        }
    }
    return false;
}

bool WindowDataSourceStack::hasHiddenDocumentsOrSections() const {
    // One condition serves both queries. The notes are asked only when no project is hidden, and a
    // hidden note in a visible project is enough for true.
    const orvex::Predicate hidden = orvex::Predicate::withFormat(QStringLiteral("isHidden == TRUE"));
    if (!documents(uiDatabase(), hidden, {}, 1, DocumentParts::document).isEmpty())
        return true;
    return !ondrix::sections(uiDatabase(), hidden, {}, 1, DocumentParts::sections).isEmpty();
}

bool WindowDataSourceStack::isDisplayingSolitaryDocument() const {
    return m_selectedSidebarItems.size() == 1 && isOfKind(m_selectedSidebarItems.front(), Kind::document);
}

std::optional<Document> WindowDataSourceStack::solitaryDocument(DocumentParts including) const {
    // Besides giving the answer, this guarantees exactly one selected item, which `front()` below
    // relies on. A project that is in the sidebar but not in the database still gives none.
    if (!isDisplayingSolitaryDocument())
        return std::nullopt;
    return document(uiDatabase(), m_selectedSidebarItems.front()->identifier(), including);
}

bool WindowDataSourceStack::isDisplayingDocumentsOnly() const {
    // The check for an empty selection is needed because `std::all_of` is true for an empty range.
    return !m_selectedSidebarItems.isEmpty() &&
           std::all_of(m_selectedSidebarItems.begin(), m_selectedSidebarItems.end(),
                       [](const auto &item) { return isOfKind(item, Kind::document); });
}

QList<Document> WindowDataSourceStack::selectedDocuments() const {
    const QStringList identifiers = selectedDocumentIdentifiers();
    // The result is a hash without a useful order, so the loop below goes by the identifiers to
    // restore the sidebar's selection order. A project that was not found is skipped, which can
    // make the list shorter than the selection.
    const QHash<QString, Document> found = documents(uiDatabase(), identifiers, DocumentParts::all);
    QList<Document> result;
    for (const QString &identifier : identifiers) {
        if (const auto document = found.constFind(identifier); document != found.cend())
            result.append(*document);
    }
    return result;
}

// Items of other kinds are passed over, so a mixed selection gives just its projects and a lone
// overview gives an empty list.
QStringList WindowDataSourceStack::selectedDocumentIdentifiers() const {
    QStringList identifiers;
    for (const std::shared_ptr<SidebarItem> &item : m_selectedSidebarItems) {
        if (isOfKind(item, Kind::document))
            identifiers.append(item->identifier());
    }
    return identifiers;
}

// MARK: editing and scope

void WindowDataSourceStack::editSidebarItem(const QString &withIdentifier, const Context &with) {
    editSidebarItem(sidebarItem(withIdentifier), with);
}

void WindowDataSourceStack::expandSearchToAllProjects() {
    // Without a search-all item in the sidebar nothing happens. The search survives the change
    // because `select` does not reset it while this item is selected, however long the pause was.
    if (std::shared_ptr<SidebarItem> searchAll = sidebarItem(identifier(BuiltInSidebarItem::searchAll))) {
        const ChangeContext context = ownChangeContext();
        (void)select(QList<std::shared_ptr<SidebarItem>>{std::move(searchAll)}, false, context);
    }
}

// MARK: filters and grouping

std::optional<CompoundFilter> WindowDataSourceStack::searchFilter() const { return m_documentContentDataSource->searchFilter(); }

std::optional<CompoundFilter> WindowDataSourceStack::contentFilter() const {
    return m_documentContentDataSource->contentFilter();
}

std::optional<CompoundFilter> WindowDataSourceStack::documentContentFilter() const {
    return m_documentContentDataSource->documentContentFilter();
}

// The filter is kept by the document content's data source alone; the stack holds no second copy
// that could differ, and its getters above read it from there.
void WindowDataSourceStack::setSearchFilter(const std::optional<CompoundFilter> &filter, const Context &with) {
    m_documentContentDataSource->setSearchFilter(filter, with);
}

void WindowDataSourceStack::setContentFilter(const std::optional<CompoundFilter> &filter, const Context &with) {
    m_documentContentDataSource->setContentFilter(filter, with);
}

bool WindowDataSourceStack::groupSectionsByDocument() const { return m_documentContentDataSource->groupSectionsByDocument(); }

void WindowDataSourceStack::setGroupSectionsByDocument(bool group) {
    // Setting the current value again neither rebuilds the groups nor fires the signal.
    if (group == m_documentContentDataSource->groupSectionsByDocument())
        return;
    // The data source drops its groups with a context of its own, which runs
    // the update chain; the stack's signal follows.
    m_documentContentDataSource->setGroupSectionsByDocument(group);
    const ChangeContext context = ownChangeContext();
    // Fired last so that handlers find the regrouped notes. `Context` is named explicitly so that
    // the reference has that type and not `ChangeContext`; the local context outlives the call.
    groupSectionsByDocumentChange.fire(std::cref<Context>(context));
}

// MARK: notes shown

QList<SectionIdentifierGroup> WindowDataSourceStack::sectionIdentifierGroups() {
    return m_documentContentDataSource->sectionIdentifierGroups();
}

QList<SectionListItemGroupViewModel> WindowDataSourceStack::groupViewModels() {
    return m_sectionListDataSource->groupViewModels();
}

// Groups [a, b] and [b, c] give a, b, b, c.
QStringList WindowDataSourceStack::sectionIdentifiers() {
    QStringList identifiers;
    for (const SectionIdentifierGroup &group : m_documentContentDataSource->sectionIdentifierGroups())
        identifiers.append(group.identifiers());
    return identifiers;
}

// Searches the groups one by one and stops at the first match. Focus and editing depend on the
// answer, so a note hidden by a filter counts as not displayed.
bool WindowDataSourceStack::sectionIsDisplayed(const QString &identifiedBy) {
    const QList<SectionIdentifierGroup> &groups = m_documentContentDataSource->sectionIdentifierGroups();
    return std::any_of(groups.begin(), groups.end(),
                       [&](const SectionIdentifierGroup &group) { return group.identifiers().contains(identifiedBy); });
}

// Fetches the notes in one query and then puts them in the requested order. Asked for b, a, b, x
// with x not in the database, it returns b, a, b: repeats stay and unknown ones are left out
// without a gap.
QList<Section> WindowDataSourceStack::sections(const QStringList &identifiedAndOrderedBy, DocumentParts including) const {
    if (identifiedAndOrderedBy.isEmpty())
        return {};
    const QHash<QString, Section> found = ondrix::sections(uiDatabase(), identifiedAndOrderedBy, including);
    QList<Section> result;
    result.reserve(identifiedAndOrderedBy.size());
    for (const QString &identifier : identifiedAndOrderedBy) {
        if (const auto section = found.constFind(identifier); section != found.cend())
            result.append(*section);
    }
    return result;
}

QList<Section> WindowDataSourceStack::displayedSections(DocumentParts including) {
    return sections(sectionIdentifiers(), including);
}

// A set, so it carries no order; `displayedSections` gives the notes in the order of the list.
QSet<Section> WindowDataSourceStack::filteredSections() { return m_documentContentDataSource->filteredSections(); }

} // namespace ondrix
