#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <QUrl>
#include <memory>

namespace ondrix {

class LibraryManager;
class SidebarItem;

/// The sidebar tree the main application leaves for the extensions, which
/// do not open the UI database: "SidebarItems.plist" in "DerivedInfo" /
/// "CachedInfo" of the library's shared root, a binary property list whose
/// top level is the list of root nodes' property dictionaries.
class ONDRIX_LISTS_EXPORT SidebarItemCache {
public:
    SidebarItemCache() = delete;

    /// The file's location for a library's shared root.
    [[nodiscard]] static QUrl cachedSidebarItemInfoURL(const QUrl &sharedRoot);
    [[nodiscard]] static QUrl cachedSidebarItemInfoURL(const LibraryManager &libraryManager);

    /// Writes the trees atomically: a reader in another process sees the
    /// previous file or the new one, and a failed write (thrown) leaves the
    /// previous file in place.
    static void storeCachedSidebarItemInfo(const QUrl &sharedRoot, const QList<std::shared_ptr<SidebarItem>> &items);
    static void storeCachedSidebarItemInfo(const LibraryManager &libraryManager,
                                           const QList<std::shared_ptr<SidebarItem>> &items);

    /// The root nodes, with their children. A missing or unreadable file is
    /// no error (empty list); a file of another shape is logged and read as
    /// empty; read and parse errors are thrown.
    [[nodiscard]] static QList<std::shared_ptr<SidebarItem>> loadCachedSidebarItemInfo(const QUrl &sharedRoot);
    [[nodiscard]] static QList<std::shared_ptr<SidebarItem>> loadCachedSidebarItemInfo(const LibraryManager &libraryManager);
};

} // namespace ondrix
