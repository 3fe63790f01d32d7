#include "Sources/Destinations/DestinationSources.h"

#include <QCoreApplication>
#include <QThreadPool>
#include "DataSources/Sidebar/SidebarItem.h"
#include "DataSources/Sidebar/SidebarItemCache.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Models/SettingsParts/CategoryColor.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Models/Document.h"
#include "NSItemProvider/Destination.h"
#include "OndrixMacEditor/SidebarColorName.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {

const PreferenceKey destinationSourcesRecentKey(QStringLiteral("recentlyEditedSections"), true);

bool destinationSourcesIsContainer(const SidebarItem &item) {
    const auto kind = item.type().kind();
    return kind == SidebarItemType::Kind::header || kind == SidebarItemType::Kind::category;
}

bool destinationSourcesIsVisibleProject(const SidebarItem &item) {
    return item.type().kind() == SidebarItemType::Kind::document && !item.isHidden();
}

} // namespace

DestinationSources::DestinationSources() : m_alive(std::make_shared<bool>(true)) {}
DestinationSources::~DestinationSources() = default;

std::shared_ptr<SidebarItem> DestinationSources::filteredForDestinations(const std::shared_ptr<SidebarItem> &item) {
    if (destinationSourcesIsContainer(*item)) {
        QList<std::shared_ptr<SidebarItem>> kept;
        for (const auto &child : item->children())
            if (auto filtered = filteredForDestinations(child))
                kept.append(filtered);
        item->setChildren(kept);
        const auto descendants = item->descendants();
        const bool holdsProject = std::any_of(descendants.begin(), descendants.end(),
                                              [](const auto &descendant) { return destinationSourcesIsVisibleProject(*descendant); });
        return holdsProject ? item : nullptr;
    }
    return destinationSourcesIsVisibleProject(*item) ? item : nullptr;
}

std::shared_ptr<SidebarItem> DestinationSources::descendant(const std::shared_ptr<SidebarItem> &item, const QString &identifier) {
    if (item->identifier() == identifier)
        return item;
    for (const auto &child : item->children())
        if (auto found = descendant(child, identifier))
            return found;
    return nullptr;
}

void DestinationSources::publishSidebarItems(const QList<std::shared_ptr<SidebarItem>> &items) {
    QList<std::shared_ptr<SidebarItem>> kept;
    for (const auto &item : items)
        if (auto filtered = filteredForDestinations(item))
            kept.append(filtered);
    m_sidebarItems = kept;
    for (const Document &project : m_madeProjects)
        listMadeProject(project);
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &work : waiting)
        work();
}

void DestinationSources::fetchSidebarItems(const std::optional<QUrl> &sharedRoot) {
    if (!sharedRoot) {
        publishSidebarItems({});
        return;
    }
    // Read in the background, published on the main thread; the loaded
    // nodes are handed over whole and touched by nobody else meanwhile.
    const std::weak_ptr<bool> alive = m_alive;
    QThreadPool::globalInstance()->start([this, alive, root = *sharedRoot] {
        QList<std::shared_ptr<SidebarItem>> items;
        try {
            items = SidebarItemCache::loadCachedSidebarItemInfo(root);
        } catch (const std::exception &error) {
            ORVEX_LOG_WARNING(QStringLiteral("Failed to load sidebaritem cache due to errror ") + QString::fromUtf8(error.what()));
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, items] {
                if (alive.lock())
                    publishSidebarItems(items);
            },
            Qt::QueuedConnection);
    });
}

void DestinationSources::addMadeProject(const Document &project) {
    m_madeProjects.append(project);
    listMadeProject(project);
}

void DestinationSources::listMadeProject(const Document &project) {
    if (!m_sidebarItems)
        return;
    for (const auto &root : *m_sidebarItems)
        if (descendant(root, project.identifier()))
            return;
    m_sidebarItems->append(SidebarItem::forDocument(project));
}

void DestinationSources::whenSidebarItemsReady(std::function<void()> work) {
    if (m_sidebarItems)
        work();
    else
        m_waiting.append(std::move(work));
}

orvex::Color DestinationSources::projectColor(const SidebarItem &item) const {
    const auto usableColor = [](const std::shared_ptr<SidebarItem> &parent) -> std::optional<orvex::Color> {
        if (!parent || !parent->color())
            return std::nullopt;
        return sidebarColor(*parent->color());
    };
    if (const auto own = usableColor(item.parent()))
        return *own;
    if (m_sidebarItems)
        for (const auto &root : *m_sidebarItems)
            if (const auto found = descendant(root, item.identifier()))
                if (const auto color = usableColor(found->parent()))
                    return *color;
    return colorValue(CategoryColor::red);
}

bool DestinationSources::isShownRecord(const QVariantMap &dictionary) {
    for (const char *key : {"markedDeleted", "isHidden"}) {
        const QVariant value = dictionary.value(QLatin1String(key));
        if (value.typeId() == QMetaType::Bool && value.toBool())
            return false;
    }
    return true;
}

QList<Section> DestinationSources::loadRecentlyEditedSections() {
    QList<Section> sections;
    const auto entries = Preferences::array<QVariantMap>(destinationSourcesRecentKey);
    if (!entries)
        return sections;
    for (const QVariantMap &entry : *entries)
        sections.append(Section::withPropertyDictionary(entry));
    return sections;
}

std::optional<Destination> DestinationSources::destination(const Section &forRecentlyEdited,
                                                           const std::shared_ptr<StoreManager> &storeManager) {
    const auto storeIdentifier = forRecentlyEdited.storeIdentifier();
    if (!storeIdentifier || !storeManager)
        return std::nullopt;
    std::shared_ptr<Store> store;
    try {
        store = storeManager->store(*storeIdentifier, false);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!store)
        return std::nullopt;
    std::optional<Destination> result;
    try {
        const auto fresh = store->fetchSection(forRecentlyEdited.identifier());
        if (fresh && !fresh->markedDeleted() && !fresh->isHidden()) {
            const auto document = store->fetchDocument();
            if (document && !document->isHidden())
                result = Destination(*document, *fresh);
        }
    } catch (const std::exception &) {
        result.reset();
    }
    store->tearDownNow();
    return result;
}

} // namespace ondrix
