/*
 * Answers which notes a window shows through a chain of lazily filled caches: notes of the
 * selection, notes left by the filters, notes by group, and the ordered groups. Reading a later
 * answer pulls the earlier ones it needs, so one call can fill the whole chain. Setters and
 * database saves store or inspect the change, empty the affected caches and then call the update
 * handler, which may read the answers again at once. Nothing is recomputed until somebody asks.
 */
#include "DataSources/DocumentContent/DocumentContentDataSource.h"

#include <QStringList>
#include <algorithm>
#include "DataSources/NoteGroups/NoteGroups.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "Filter/DocumentFilter.h"
#include "Filter/FullTextFilter.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/Document.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace ondrix {

using Kind = SidebarItemType::Kind;

// Defined outside the class because CacheOptions is still incomplete inside its own body. Each
// cache has one bit, and the combinations are sums: 7 is 1 + 2 + 4, and 6 is 2 + 4, which leaves
// the unfiltered notes alone.
const DocumentContentDataSource::CacheOptions DocumentContentDataSource::CacheOptions::sections{1};
const DocumentContentDataSource::CacheOptions DocumentContentDataSource::CacheOptions::filteredSections{2};
const DocumentContentDataSource::CacheOptions DocumentContentDataSource::CacheOptions::groupedSections{4};
const DocumentContentDataSource::CacheOptions DocumentContentDataSource::CacheOptions::all{7};
const DocumentContentDataSource::CacheOptions DocumentContentDataSource::CacheOptions::filteredAndGroupedSections{6};

namespace {

/// The same objects at the same positions.
bool sameItems(const DocumentContentDataSource::SidebarItems &a, const DocumentContentDataSource::SidebarItems &b) {
    // The sizes must be compared first, since this form of std::equal would read past the end of a
    // shorter second list. The elements are shared pointers, so two separate items with equal
    // content count as different.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool sameFilter(const std::optional<CompoundFilter> &a, const std::optional<CompoundFilter> &b) {
    return a && b && orvex::dictionariesEqual(a->propertyDictionary(), b->propertyDictionary());
}

QSet<Section> setOf(const QList<Section> &sections) {
    return QSet<Section>(sections.begin(), sections.end());
}

} // namespace

DocumentContentDataSource::DocumentContentDataSource(std::shared_ptr<LibraryManager> libraryManager)
    : m_libraryManager(std::move(libraryManager)) {
    // The callback captures a bare pointer to this object, so the registration must not outlive
    // it; the destructor removes it.
    m_didSaveObserver = platform::NotificationCenter::defaultCenter().addObserver(
        UIDatabase::didSaveNotification, nullptr,
        [this](const platform::Notification &notification) { databaseDidSave(notification); });
}

DocumentContentDataSource::~DocumentContentDataSource() {
    platform::NotificationCenter::defaultCenter().removeObserver(m_didSaveObserver);
}

UIDatabase &DocumentContentDataSource::uiDatabase() const {
    // The local shared pointer ends with this call, so the returned reference relies on the
    // library manager keeping its database. Use it within one operation and do not store it.
    const std::shared_ptr<UIDatabase> database = m_libraryManager ? m_libraryManager->uiDatabase() : nullptr;
    if (!database)
        orvex::fatalError(QStringLiteral("The document content needs the library's UI database"));
    return *database;
}

ChangeContext DocumentContentDataSource::ownChangeContext() {
    // Locking the weak pointer gives a null source when no shared pointer owns this object, where
    // shared_from_this() would throw.
    return ChangeContext(weak_from_this().lock(), ContextFlags());
}

// MARK: answers

const QSet<Section> &DocumentContentDataSource::sections() {
    // The union holds a note once even if several selected items contain it. An empty selection is
    // cached as an empty set, which differs from the unset optional that means "not computed".
    if (!m_sections) {
        QSet<Section> result;
        for (const auto &item : m_selectedSidebarItems)
            result.unite(sections(*item));
        m_sections = std::move(result);
    }
    return *m_sections;
}

// Fetches the notes of one item afresh. Some kinds are answered by a database predicate alone; the
// rest fetch the visible notes and let the item's own filter choose among them.
QSet<Section> DocumentContentDataSource::sections(const SidebarItem &item) const {
    UIDatabase &database = uiDatabase();
    const auto fetch = [&](const QString &format, const QVariantList &arguments = {}) {
        return setOf(ondrix::sections(database, orvex::Predicate::withFormat(format, arguments), {}, 0,
                                      DocumentParts::sections));
    };
    switch (item.type().kind()) {
    case Kind::overview: {
        const SectionType type = item.type().sectionType().value_or(SectionType::regular);
        return fetch(QStringLiteral("type == %@ && isHidden == FALSE"), {int(qint16(type))});
    }
    case Kind::searchAll:
        return fetch(QStringLiteral("isHidden == FALSE"));
    case Kind::trash: {
        // Notes that are hidden themselves come first, then the notes of hidden projects, which
        // need not carry the hidden flag. The set removes the overlap.
        QSet<Section> result = fetch(QStringLiteral("isHidden == TRUE"));
        const QList<Document> hiddenDocuments =
            documents(database, orvex::Predicate::withFormat(QStringLiteral("isHidden == TRUE")), {}, 0,
                      DocumentParts{DocumentParts::document, DocumentParts::sections});
        for (const Document &document : hiddenDocuments)
            result.unite(setOf(document.sections()));
        return result;
    }
    case Kind::document:
        return fetch(QStringLiteral("storeIdentifier == %@ && isHidden == FALSE"), {item.identifier()});
    // Listed one by one rather than under a default, so that compilers can warn when a new kind is
    // not handled here.
    case Kind::dateOverview:
    case Kind::header:
    case Kind::scratchPad:
    case Kind::toDo:
    case Kind::smartOverview:
    case Kind::category:
    case Kind::archive:
    case Kind::custom:
        break;
    }
    // An item of these kinds without a filter contributes no notes, rather than all of them.
    const FilterPointer filter = item.filter();
    if (!filter)
        return {};
    return filter->apply(fetch(QStringLiteral("isHidden == FALSE")), database);
}

const QSet<Section> &DocumentContentDataSource::filteredSections() {
    if (!m_filteredSections)
        m_filteredSections = computeFilteredSections();
    return *m_filteredSections;
}

QSet<Section> DocumentContentDataSource::computeFilteredSections() {
    // Searching everything for nothing shows nothing.
    if (m_selectedSidebarItems.size() == 1 && m_selectedSidebarItems.front()->type().kind() == Kind::searchAll &&
        !m_searchFilter && !m_contentFilter)
        return {};
    // The content filter runs on the finished search result, so notes added there by their
    // project's title must pass it too.
    QSet<Section> result = searchFilteredSections(sections());
    if (m_contentFilter)
        result = m_contentFilter->apply(result, uiDatabase());
    return result;
}

QSet<Section> DocumentContentDataSource::searchFilteredSections(const QSet<Section> &notes) {
    if (!m_searchFilter)
        return notes;
    UIDatabase &database = uiDatabase();
    // Points into the stored search filter and is used only within this call. Only direct members
    // are examined, and the first full-text filter wins; without one the pointer ends as null.
    const FullTextFilter *fullText = nullptr;
    for (const FilterPointer &member : m_searchFilter->filters()) {
        if ((fullText = dynamic_cast<const FullTextFilter *>(member.get())))
            break;
    }
    const bool showsOverview = std::any_of(m_selectedSidebarItems.begin(), m_selectedSidebarItems.end(),
                                           [](const auto &item) { return item->type().kind() == Kind::overview; });
    // The search and the title filter below both start from the unfiltered notes, so a title match
    // can bring back a note that the search itself dropped.
    QSet<Section> result = m_searchFilter->apply(notes, database);
    // In the overviews a typed search also finds notes by their project's title.
    if (fullText && showsOverview)
        result.unite(DocumentFilter::title(fullText->query(), fullText->condition()).apply(notes, database));
    return result;
}

const QHash<QString, QList<Section>> &DocumentContentDataSource::groupedSections() {
    // Goes through filteredSections(), which fills the earlier caches as needed; after a change to
    // the groups alone, the filtered notes are reused without a query.
    if (!m_groupedSections)
        m_groupedSections = NoteGroups::groupedSections(filteredSections().values());
    return *m_groupedSections;
}

const QList<SectionIdentifierGroup> &DocumentContentDataSource::sectionIdentifierGroups() {
    if (!m_sectionIdentifierGroups) {
        m_sectionIdentifierGroups = NoteGroups::sectionIdentifierGroups(groupedSections(), m_selectedSidebarItems,
                                                                        m_categorySidebarItems, uiDatabase());
    }
    return *m_sectionIdentifierGroups;
}

// The filters are copied, so the result does not follow later setter calls. The search filter
// comes first: descriptions "a" and "b" give the name "a + b", while a single filter is still
// wrapped but keeps its plain name.
std::optional<CompoundFilter> DocumentContentDataSource::documentContentFilter() const {
    QList<FilterPointer> filters;
    QStringList names;
    for (const std::optional<CompoundFilter> *filter : {&m_searchFilter, &m_contentFilter}) {
        if (!*filter)
            continue;
        filters.append(std::make_shared<const CompoundFilter>(**filter));
        names.append((*filter)->minimumDescription());
    }
    if (filters.isEmpty())
        return std::nullopt;
    return CompoundFilter(FilterOperator::and_, filters, names.join(QStringLiteral(" + ")));
}

bool DocumentContentDataSource::isDisplayingDocumentsOnly() const {
    // The emptiness test is needed because all_of is true for an empty selection.
    return !m_selectedSidebarItems.isEmpty() &&
           std::all_of(m_selectedSidebarItems.begin(), m_selectedSidebarItems.end(),
                       [](const auto &item) { return item->type().kind() == Kind::document; });
}

// MARK: changes

void DocumentContentDataSource::setSelectedSidebarItems(const SidebarItems &items) {
    setSelectedSidebarItems(items, ownChangeContext());
}

void DocumentContentDataSource::setSelectedSidebarItems(const SidebarItems &items, const Context &context) {
    if (sameItems(items, m_selectedSidebarItems))
        return;
    // Stored before the invalidation, because the update handler runs inside it and may already
    // read answers for the new selection.
    m_selectedSidebarItems = items;
    invalidateCaches(CacheOptions::all, context);
}

void DocumentContentDataSource::setCategorySidebarItems(const SidebarItems &items) {
    setCategorySidebarItems(items, ownChangeContext());
}

void DocumentContentDataSource::setCategorySidebarItems(const SidebarItems &items, const Context &context) {
    if (sameItems(items, m_categorySidebarItems))
        return;
    m_categorySidebarItems = items;
    // Category items matter only when the groups are formed, so the fetched and filtered notes can
    // stay.
    invalidateCaches(CacheOptions::groupedSections, context);
}

void DocumentContentDataSource::setSidebarItems(const SidebarItems &selectedItems, const SidebarItems &categoryItems,
                                                const Context &context) {
    // Both comparisons are made before either list is replaced. Calling the two single setters
    // instead could run the update handler between them, with a new selection beside old category
    // items.
    const bool selectionChanged = !sameItems(selectedItems, m_selectedSidebarItems);
    const bool categoriesChanged = !sameItems(categoryItems, m_categorySidebarItems);
    if (!selectionChanged && !categoriesChanged)
        return;
    m_selectedSidebarItems = selectedItems;
    m_categorySidebarItems = categoryItems;
    invalidateCaches(selectionChanged ? CacheOptions::all : CacheOptions::groupedSections, context);
}

// Serves both filters: `stored` refers to the member to replace, so the comparison must come
// before the assignment.
void DocumentContentDataSource::setFilterValue(std::optional<CompoundFilter> &stored,
                                               const std::optional<CompoundFilter> &filter, const Context &context) {
    if (sameFilter(stored, filter))
        return;
    stored = filter;
    // The unfiltered notes depend on the selection alone and are kept, so typing a search does not
    // fetch them again.
    invalidateCaches(CacheOptions::filteredAndGroupedSections, context);
}

void DocumentContentDataSource::setSearchFilter(const std::optional<CompoundFilter> &filter) {
    setSearchFilter(filter, ownChangeContext());
}

void DocumentContentDataSource::setSearchFilter(const std::optional<CompoundFilter> &filter, const Context &context) {
    setFilterValue(m_searchFilter, filter, context);
}

void DocumentContentDataSource::setContentFilter(const std::optional<CompoundFilter> &filter) {
    setContentFilter(filter, ownChangeContext());
}

void DocumentContentDataSource::setContentFilter(const std::optional<CompoundFilter> &filter, const Context &context) {
    setFilterValue(m_contentFilter, filter, context);
}

void DocumentContentDataSource::setGroupSectionsByDocument(bool group) {
    if (group == m_groupSectionsByDocument)
        return;
    m_groupSectionsByDocument = group;
    // None of the answers computed here reads the flag; the call lets the update handler learn of
    // the change.
    invalidateCaches(CacheOptions::groupedSections, ownChangeContext());
}

void DocumentContentDataSource::invalidateCaches(CacheOptions options, const Context &context) {
    if (m_isInvalidatingCaches)
        return;
    m_isInvalidatingCaches = true;
    // Resetting ends the life of the sets and lists that the accessors returned by reference, so
    // callers must not hold such a reference across a change. Only the named bits are tested:
    // passing `sections` alone would leave filtered notes computed from the old ones.
    if (options.contains(CacheOptions::sections))
        m_sections.reset();
    if (options.contains(CacheOptions::filteredSections))
        m_filteredSections.reset();
    if (options.contains(CacheOptions::groupedSections)) {
        m_groupedSections.reset();
        m_sectionIdentifierGroups.reset();
    }
    // Called after the resets, so answers read by the handler are computed from the new state and
    // cached again. The guard is still set at this point, which stops a setter called by the
    // handler from recursing.
    if (m_updateHandler)
        m_updateHandler(context);
    m_isInvalidatingCaches = false;
}

void DocumentContentDataSource::databaseDidSave(const platform::Notification &notification) {
    const std::shared_ptr<const SaveInfo> info = saveInfo(notification.userInfo());
    if (!info) {
        // Whoever posted it broke the save's contract; the caches stay.
        ORVEX_LOG_WARNING(QStringLiteral("Database save notification without save info ignored"));
        return;
    }
    const SaveContext &context = info->saveContext;
    // Tested before looking at the changes, so an exempted save neither empties caches nor reaches
    // the update handler.
    if (context.shouldExemptFromCacheInvalidation(this)) {
        ORVEX_LOG_TRACE(QStringLiteral("Database save can be ignored on basis of context ") +
                        context.description());
        return;
    }
    // Any inserted or updated note counts, even one outside the current set, since it may now
    // match the selection or a filter.
    if (!info->section.inserted.isEmpty() || !info->section.updated.isEmpty()) {
        invalidateCaches(CacheOptions::all, context);
        return;
    }
    // A deletion can only take notes away, so it matters only if a held note is among them. If the
    // notes have not been computed there is nothing to compare, and the project changes below
    // still decide.
    if (!info->section.deleted.isEmpty() && m_sections &&
        std::any_of(m_sections->begin(), m_sections->end(),
                    [&](const Section &section) { return info->section.deleted.contains(section.identifier()); })) {
        invalidateCaches(CacheOptions::all, context);
        return;
    }
    // Tested before ordinary updates because hiding a project can change which notes belong to the
    // trash. For a save with both kinds of change, dropping only the groups would keep outdated
    // notes.
    if (!info->document.changedHiddenStatus.isEmpty())
        invalidateCaches(CacheOptions::all, context);
    else if (!info->document.updated.isEmpty())
        invalidateCaches(CacheOptions::groupedSections, context);   // names and order, not the notes
}

} // namespace ondrix
