/*
 * Turns sidebar trees into one property list file of nested dictionaries and builds nodes from it
 * again. Storing and loading both take the path from the same function, so callers that pass equal
 * shared roots meet at the same file. The overloads for a library manager only pass on its shared
 * root. No state is kept between calls. Filters are not part of the dictionaries, so a load does
 * not bring them back.
 */
#include "DataSources/Sidebar/SidebarItemCache.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <QVariantList>
#include "DataSources/Sidebar/SidebarItem.h"
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/PropertyList.h"

namespace ondrix {

QUrl SidebarItemCache::cachedSidebarItemInfoURL(const QUrl &sharedRoot) {
    // The shared root stands for both roots: an extension reads the file the
    // main application (whose roots are equal) wrote into its own folder.
    const QUrl folder = url(LibraryDirectory::cachedInfo, sharedRoot, sharedRoot);
    return QUrl::fromLocalFile(folder.toLocalFile() + QStringLiteral("/SidebarItems.plist"));
}

QUrl SidebarItemCache::cachedSidebarItemInfoURL(const LibraryManager &libraryManager) {
    return cachedSidebarItemInfoURL(libraryManager.sharedRoot());
}

void SidebarItemCache::storeCachedSidebarItemInfo(const QUrl &sharedRoot, const QList<SidebarItemPtr> &items) {
    QVariantList dictionaries;
    dictionaries.reserve(items.size());
    for (const auto &item : items)
        dictionaries.append(item->propertyDictionary());
    const QString path = cachedSidebarItemInfoURL(sharedRoot).toLocalFile();
    // The folder has to exist before the write; mkpath also creates missing parent folders and
    // accepts one that is already there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    platform::writePropertyListFile(path, dictionaries,
                                    platform::PropertyListFormat::binary);
}

void SidebarItemCache::storeCachedSidebarItemInfo(const LibraryManager &libraryManager, const QList<SidebarItemPtr> &items) {
    storeCachedSidebarItemInfo(libraryManager.sharedRoot(), items);
}

QList<SidebarItemPtr> SidebarItemCache::loadCachedSidebarItemInfo(const QUrl &sharedRoot) {
    const QUrl fileURL = cachedSidebarItemInfoURL(sharedRoot);
    const QString path = fileURL.toLocalFile();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return {};
    const QVariant value = platform::readPropertyListFile(path);
    const auto warnShape = [&] {
        ORVEX_LOG_WARNING(QStringLiteral("Failed to load convert cache from ") + fileURL.toString() +
                          QStringLiteral(" as property dictionaries"));
    };
    // The exact type is tested because toList gives an empty list for a value it cannot convert,
    // which would pass for an empty sidebar without a warning.
    if (value.typeId() != QMetaType::QVariantList) {
        warnShape();
        return {};
    }
    const QVariantList list = value.toList();
    // Every entry is checked before the first node is built, so one wrong entry rejects the whole
    // file: a dictionary, a string and a dictionary give no nodes, not two.
    for (const QVariant &entry : list)
        if (entry.typeId() != QMetaType::QVariantMap) {
            warnShape();
            return {};
        }
    QList<SidebarItemPtr> items;
    items.reserve(list.size());
    for (const QVariant &entry : list)
        items.append(SidebarItem::withPropertyDictionary(entry.toMap()));
    return items;
}

QList<SidebarItemPtr> SidebarItemCache::loadCachedSidebarItemInfo(const LibraryManager &libraryManager) {
    return loadCachedSidebarItemInfo(libraryManager.sharedRoot());
}

} // namespace ondrix
