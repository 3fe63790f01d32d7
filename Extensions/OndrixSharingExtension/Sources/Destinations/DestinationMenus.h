#pragma once
#include "OndrixShareKitExport.h"
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ondrix {

class DestinationHost;
class DestinationSources;
class MenuActionTarget;
class MenuItem;
class PopoverMenuController;
class SidebarItem;

/// The destination chooser's menus as menu-item trees: the projects with
/// their categories, a project's notes (read from its store when its
/// submenu opens), the recently edited notes, and the searches over them.
/// Built afresh every time a menu opens; nothing is cached.
class ONDRIX_SHARE_KIT_EXPORT DestinationMenus {
public:
    /// Actions go to `target` ("selectDestination:", "selectRecentlyEditedSection:",
    /// "createNewNote:"); `showTemplates` runs when the new-note button is held.
    DestinationMenus(DestinationHost &host, DestinationSources &sources, std::weak_ptr<MenuActionTarget> target,
                     std::function<void(QWidget *)> showTemplates = {});

    /// The top level: the projects, or the first-run item when there are none.
    [[nodiscard]] QList<std::shared_ptr<MenuItem>> destinationMenuItems();
    [[nodiscard]] QList<std::shared_ptr<MenuItem>> menuItems(const std::shared_ptr<SidebarItem> &item);
    [[nodiscard]] QList<std::shared_ptr<MenuItem>> menuItems(const QList<std::shared_ptr<SidebarItem>> &items);
    /// The project's own item with its new-note button, then its notes in display order.
    [[nodiscard]] QList<std::shared_ptr<MenuItem>> noteMenuItems(const SidebarItem &project);
    [[nodiscard]] QList<std::shared_ptr<MenuItem>> recentlyEditedMenuItems(const std::optional<QString> &matching);

    /// The searches the chooser installs on its levels; they read the
    /// level's search text and set its results.
    void searchProjects(PopoverMenuController &menu, const QList<std::shared_ptr<MenuItem>> &items);
    void searchNotes(PopoverMenuController &menu, const QList<std::shared_ptr<MenuItem>> &items);

private:
    void search(PopoverMenuController &menu, const QList<std::shared_ptr<MenuItem>> &items, bool notes);

    DestinationHost &m_host;
    DestinationSources &m_sources;
    std::weak_ptr<MenuActionTarget> m_target;
    std::function<void(QWidget *)> m_showTemplates;
};

} // namespace ondrix
