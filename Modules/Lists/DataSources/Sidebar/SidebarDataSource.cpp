/*
 * Makes and caches the nodes of the sidebar tree and decides when the built tree is stale. A
 * filter change, clearCache and a database save that touches what the tree shows all end in
 * invalidate, which drops the built list and tells the update handler. The node objects outlive
 * this: they stay cached by identifier or in the header members, so a later request gets the same
 * object, refreshed from its model where the node stands for a document, category or smart
 * overview.
 */
#include "DataSources/Sidebar/SidebarDataSource.h"

#include "Core/FoundationBundle.h"
#include "DataSources/Sidebar/BuiltInSidebarItem.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"
#include "Models/Document.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace ondrix {

namespace {

QString sidebarDataSourceLocalized(const char *key) {
    return orvex::localized(QString::fromLatin1(key), foundationBundle());
}

} // namespace

SidebarDataSource::SidebarDataSource() = default;

SidebarDataSource::SidebarDataSource(std::shared_ptr<LibraryManager> libraryManager)
    : m_libraryManager(std::move(libraryManager)) {
    // The handler captures a raw this, so the registration must not outlive the object; the
    // destructor removes it. The default constructor does not register.
    m_didSaveObserver = platform::NotificationCenter::defaultCenter().addObserver(
        UIDatabase::didSaveNotification, nullptr, [this](const platform::Notification &notification) {
            databaseDidSave(notification);
        });
}

SidebarDataSource::~SidebarDataSource() {
    platform::NotificationCenter::defaultCenter().removeObserver(m_didSaveObserver);
}

void SidebarDataSource::setFilter(const std::optional<CompoundFilter> &filter) {
    // The context receives this data source. The pointer is null while no shared_ptr owns the
    // object.
    setFilter(filter, ChangeContext(weak_from_this().lock(), ContextFlags()));
}

void SidebarDataSource::setFilter(const std::optional<CompoundFilter> &filter, const Context &context) {
    // Filters are compared by their stored form, so an equal copy causes no rebuild. The shortcut
    // needs a filter on both sides: going from none to none still invalidates.
    if (m_filter && filter && orvex::dictionariesEqual(m_filter->propertyDictionary(), filter->propertyDictionary()))
        return;
    // A fresh const copy replaces the old one instead of changing it, so a node still holding the
    // earlier pointer keeps the earlier filter until builtInItems hands it the new one.
    m_filter = filter ? std::make_shared<const CompoundFilter>(*filter) : nullptr;
    invalidate(context);
}

void SidebarDataSource::clearCache(const Context &context) { invalidate(context); }

// The list is reset and the count raised before the handler runs, so a handler that reads the data
// source does not meet the stale list. Cached nodes are left in place.
void SidebarDataSource::invalidate(const Context &context) {
    m_builtItems.reset();
    ++m_invalidations;
    if (m_updateHandler)
        m_updateHandler(context);
}

namespace {

// Searches a whole level before going into children, so a match among siblings wins over a deeper
// one with the same identifier. Null when the tree has no match.
std::shared_ptr<SidebarItem> sidebarItemIn(const QString &identifier, const QList<std::shared_ptr<SidebarItem>> &items) {
    for (const auto &item : items) {
        if (item->identifier() == identifier)
            return item;
    }
    for (const auto &item : items) {
        if (auto found = sidebarItemIn(identifier, item->children()))
            return found;
    }
    return nullptr;
}

// Documents, categories, their relationships and smart overviews count with any change. Sections
// count only when inserted, deleted or changed in hidden or onTheOndrix status, so a save with
// other section changes alone does not rebuild the tree.
bool sidebarTreeOutOfDate(const SaveInfo &info) {
    return !info.document.all().isEmpty() || !info.category.all().isEmpty() ||
           !info.categoryRelationship.all().isEmpty() || !info.smartOverview.all().isEmpty() ||
           !info.section.inserted.isEmpty() || !info.section.deleted.isEmpty() ||
           !info.section.changedHiddenStatus.isEmpty() || !info.section.changedOnTheOndrixStatus.isEmpty();
}

} // namespace

std::shared_ptr<SidebarItem> SidebarDataSource::sidebarItem(const QString &withIdentifier,
                                                            const std::optional<QList<std::shared_ptr<SidebarItem>>> &in) {
    // Only an absent list means the whole tree; an empty list finds nothing.
    return sidebarItemIn(withIdentifier, in ? *in : sidebarItems());
}

void SidebarDataSource::databaseDidSave(const platform::Notification &notification) {
    const std::shared_ptr<const SaveInfo> info = saveInfo(notification.userInfo());
    if (!info)
        return;
    // The context can exempt this data source by its pointer. This is asked before looking at the
    // contents, so an exempted save is skipped even if it changed documents.
    if (info->saveContext.shouldExemptFromCacheInvalidation(this)) {
        ORVEX_LOG_TRACE(QStringLiteral("Database save can be ignored on basis of info ") + info->saveContext.description());
        return;
    }
    if (!sidebarTreeOutOfDate(*info))
        return;
    // The repair's own save deletes relationships the shown tree never
    // used; when that is all it changed, the tree is still what it shows.
    if (!m_repairedRelationshipIdentifiers.isEmpty()) {
        // The save info is shared and const, so the known deletions are subtracted from a copy. If
        // the save also inserted a section, for example, the second check still finds the tree out
        // of date.
        SaveInfo others = *info;
        others.categoryRelationship.deleted.subtract(m_repairedRelationshipIdentifiers);
        if (!sidebarTreeOutOfDate(others))
            return;
    }
    invalidate(info->saveContext);
}

// Made on the first request and then kept, so the header stays the same object across rebuilds and
// its title is localized once. The other two headers work the same way.
std::shared_ptr<SidebarItem> SidebarDataSource::overviewHeaderItem() {
    if (!m_overviewHeaderItem)
        m_overviewHeaderItem = SidebarItem::header(sidebarDataSourceLocalized("sidebar.overviewHeaderName"),
                                                   identifier(BuiltInSidebarItem::overviewHeader));
    return m_overviewHeaderItem;
}

std::shared_ptr<SidebarItem> SidebarDataSource::savedHeaderItem() {
    if (!m_savedHeaderItem)
        m_savedHeaderItem = SidebarItem::header(sidebarDataSourceLocalized("sidebar.savedSearchesHeaderName"),
                                                identifier(BuiltInSidebarItem::savedHeaderItem));
    return m_savedHeaderItem;
}

std::shared_ptr<SidebarItem> SidebarDataSource::otherHeaderItem() {
    if (!m_otherHeaderItem)
        m_otherHeaderItem = SidebarItem::header(sidebarDataSourceLocalized("sidebar.projectsHeaderName"),
                                                identifier(BuiltInSidebarItem::otherHeader));
    return m_otherHeaderItem;
}

// make runs only on a miss and before the call returns, which lets callers capture their arguments
// by reference. One map serves all kinds of node, so an identifier must be unique across
// documents, categories, smart overviews and built-in nodes; otherwise a request gets another
// kind's node.
template <typename Make>
std::shared_ptr<SidebarItem> SidebarDataSource::cachedOrMade(const QString &identifier, Make &&make) {
    if (const auto found = m_sidebarItemsByIdentifier.constFind(identifier); found != m_sidebarItemsByIdentifier.constEnd())
        return *found;
    auto item = make();
    m_sidebarItemsByIdentifier.insert(identifier, item);
    return item;
}

std::shared_ptr<SidebarItem> SidebarDataSource::sidebarItem(const Document &document, const QString &identifier) {
    // Looked up here first because cachedOrMade would return a known node unchanged. Updating it
    // in place keeps the object others may hold while its contents follow the document.
    if (const auto found = m_sidebarItemsByIdentifier.value(identifier)) {
        found->updateProperties(document);
        return found;
    }
    return cachedOrMade(identifier, [&] { return SidebarItem::forDocument(document); });
}

std::shared_ptr<SidebarItem> SidebarDataSource::sidebarItem(const Category &category, const QString &identifier) {
    if (const auto found = m_sidebarItemsByIdentifier.value(identifier)) {
        found->updateProperties(category);
        return found;
    }
    return cachedOrMade(identifier, [&] { return SidebarItem::forCategory(category); });
}

std::shared_ptr<SidebarItem> SidebarDataSource::sidebarItem(const SmartOverview &smartOverview, const QString &identifier) {
    if (const auto found = m_sidebarItemsByIdentifier.value(identifier)) {
        found->updateProperties(smartOverview);
        return found;
    }
    return cachedOrMade(identifier, [&] { return SidebarItem::forSmartOverview(smartOverview); });
}

// A known node is returned as it is, with no refresh, since it is made from nothing but the
// section type and the identifier.
std::shared_ptr<SidebarItem> SidebarDataSource::sidebarItem(SectionType sectionType, const QString &identifier) {
    return cachedOrMade(identifier, [&] { return SidebarItem::overviewFor(sectionType, identifier); });
}

// A range passed for a known identifier has no effect; the node keeps the one it was made with.
std::shared_ptr<SidebarItem> SidebarDataSource::sidebarItem(const orvex::DayRange &dayRange, const QString &identifier) {
    return cachedOrMade(identifier, [&] { return SidebarItem::dateOverview(dayRange, identifier); });
}

// The order of the appends is the order of the result: onTheOndrix, today, search-all, the smart
// overviews, then trash.
QList<std::shared_ptr<SidebarItem>> SidebarDataSource::builtInItems(const QList<std::shared_ptr<SidebarItem>> &smartOverviewItems) {
    QList<std::shared_ptr<SidebarItem>> items;
    items.append(sidebarItem(SectionType::onTheOndrix, identifier(BuiltInSidebarItem::onTheOndrix)));
    // Made once: the today node keeps the day it was first built on for the
    // data source's life.
    const orvex::Day today = orvex::Day::relativeDaysFromToday(0);
    items.append(sidebarItem(orvex::DayRange(today, today, sidebarDataSourceLocalized("sidebar.todaySidebarItem")),
                             identifier(BuiltInSidebarItem::today)));
    const QString searchAllIdentifier = identifier(BuiltInSidebarItem::searchAll);
    auto searchAll = cachedOrMade(searchAllIdentifier, [&] { return SidebarItem::searchAll(QString(), searchAllIdentifier); });
    // Title and filter are set on every call, not in the lambda, because a cached node would
    // otherwise keep the values from when it was made. Without a filter, a null pointer is passed
    // on and replaces the earlier one.
    searchAll->setTitle(sidebarDataSourceLocalized("sidebar.searchAllSidebarItem"));
    searchAll->setFilter(m_filter);
    items.append(searchAll);
    items.append(smartOverviewItems);
    const QString trashIdentifier = identifier(BuiltInSidebarItem::trash);
    items.append(cachedOrMade(trashIdentifier, [&] { return SidebarItem::trash(trashIdentifier); }));
    return items;
}

} // namespace ondrix
