#pragma once
#include "OndrixShareKitExport.h"
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include "Models/Document.h"
#include "OrvexFoundation/Core/Color.h"

namespace ondrix {

class Destination;
class Section;
class SidebarItem;
class StoreManager;

/// Where the share extension finds its destinations: the sidebar tree the
/// main application cached (projects with their categories and headers),
/// loaded once in the background, and the recently edited notes.
///
/// The tree is published on the main thread exactly once; a load that fails
/// publishes an empty list, so nothing ever waits for a tree that will not
/// come. Requests made before that are kept and run when it arrives.
class ONDRIX_SHARE_KIT_EXPORT DestinationSources {
public:
    DestinationSources();
    ~DestinationSources();

    /// None until published.
    [[nodiscard]] const std::optional<QList<std::shared_ptr<SidebarItem>>> &sidebarItems() const { return m_sidebarItems; }
    /// Starts the background load of the cache under the library's shared
    /// root; without a library publishes an empty list at once.
    void fetchSidebarItems(const std::optional<QUrl> &sharedRoot);
    /// The filtered tree, published on the main thread.
    void publishSidebarItems(const QList<std::shared_ptr<SidebarItem>> &items);
    /// A project this window made: listed (and found by the menus' search)
    /// at once, after the cached tree, whether the tree is there yet or not.
    /// The main application's cache only learns of it later.
    void addMadeProject(const Document &project);
    /// Runs now when the tree is there, else once it is published.
    void whenSidebarItemsReady(std::function<void()> work);

    /// Keeps headers and categories that hold a visible project (with their
    /// children filtered alike) and visible projects; drops everything else.
    [[nodiscard]] static std::shared_ptr<SidebarItem> filteredForDestinations(const std::shared_ptr<SidebarItem> &item);
    /// Depth first, the item itself included.
    [[nodiscard]] static std::shared_ptr<SidebarItem> descendant(const std::shared_ptr<SidebarItem> &item, const QString &identifier);
    /// The colour of a project's category: its parent's, else that of the
    /// same project found in the published tree, else category red.
    [[nodiscard]] orvex::Color projectColor(const SidebarItem &item) const;

    /// A stored note (or template) the menus show: neither its "markedDeleted"
    /// nor its "isHidden" is the Boolean true (anything else counts as false).
    [[nodiscard]] static bool isShownRecord(const QVariantMap &dictionary);
    /// The recently edited notes as the shared preference holds them.
    [[nodiscard]] static QList<Section> loadRecentlyEditedSections();
    /// The note and project as their store holds them now; none when the
    /// store, the note or the project is gone, deleted or hidden.
    [[nodiscard]] static std::optional<Destination> destination(const Section &forRecentlyEdited,
                                                                const std::shared_ptr<StoreManager> &storeManager);

private:
    void listMadeProject(const Document &project);

    std::optional<QList<std::shared_ptr<SidebarItem>>> m_sidebarItems;
    QList<Document> m_madeProjects;
    QList<std::function<void()>> m_waiting;
    std::shared_ptr<bool> m_alive;
};

} // namespace ondrix
