#pragma once
#include "OndrixMacEditorExport.h"
#include <QList>
#include <QSizeF>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QObject;

namespace ondrix {

class MenuItem;

/// Told when a submenu is about to show, as a menu delegate is.
using MenuUpdateHandler = std::function<void(QMenu *)>;

/// Conversions between menu-item trees and Qt menus. A `MenuItem` becomes a
/// `QAction` that carries what Qt has no place for (target, action name,
/// represented object, the highlighted image, whether a tool tip was set);
/// choosing the action sends the action to the target with a `MenuItem` made
/// back from it as sender. Separators carry nothing else.
class ONDRIX_MAC_EDITOR_EXPORT MenuBridge {
public:
    MenuBridge() = delete;

    /// Every action of the menu, in order.
    [[nodiscard]] static QList<std::shared_ptr<MenuItem>> menuItems(const QMenu &menu);
    /// The mirror of an action, its submenu included (an empty submenu gives an empty list).
    [[nodiscard]] static std::shared_ptr<MenuItem> menuItem(const QAction &action);
    /// A new action for the item, owned by `parent`. With `includingSubmenus`,
    /// non-empty children become a submenu whose opening is told to
    /// `delegate`; deeper submenus are built at once and tell nobody.
    [[nodiscard]] static QAction *action(MenuItem &item, QObject *parent, const MenuUpdateHandler &delegate = {},
                                         bool includingSubmenus = true);
    /// Re-renders an action's image at a size (the image as the item holds it).
    static void setIconSize(QAction &action, const QSizeF &size);
    /// A new menu with one action per item.
    [[nodiscard]] static QMenu *menu(const QList<std::shared_ptr<MenuItem>> &items, const MenuUpdateHandler &delegate = {},
                                     bool includingSubmenus = true);
};

} // namespace ondrix
