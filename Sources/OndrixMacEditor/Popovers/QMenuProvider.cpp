/*
 * Builds menus one level at a time. The populate method fills a menu and gives an item with a
 * child provider an empty submenu, tied to that provider by a random object name. When the submenu
 * is about to show, menuNeedsUpdate looks the name up, asks the provider for items and runs
 * populate on that submenu, so deeper levels follow the same path.
 */
#include "OndrixMacEditor/Popovers/QMenuProvider.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QUuid>
#include "OndrixMacEditor/Popovers/MenuItem.h"

namespace ondrix {

QMenuProvider::QMenuProvider(QList<std::shared_ptr<MenuItem>> menuItems, MenuUpdateHandler delegate, QObject *parent)
    : QObject(parent), m_menuItems(std::move(menuItems)), m_delegate(std::move(delegate)) {}

QMenuProvider::~QMenuProvider() = default;

QMenu *QMenuProvider::menu() {
    // Made without a parent, so the caller has to delete it.
    auto *menu = new QMenu();
    populate(*menu);
    return menu;
}

void QMenuProvider::populate(QMenu &menu, const std::optional<QList<std::shared_ptr<MenuItem>>> &items) {
    const auto actions = menu.actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        menu.removeAction(*it);
        // Actions owned elsewhere are only detached from the menu.
        if ((*it)->parent() == &menu)
            (*it)->deleteLater();
    }
    for (const auto &item : items.value_or(m_menuItems)) {
        QAction *action = MenuBridge::action(*item, &menu, {}, false);
        if (item->image && item->image->size().width() > 16) {
            // A wide image shows at 16 × 16, as menus expect of their icons.
            MenuBridge::setIconSize(*action, QSizeF(16, 16));
        }
        if (item->childItemProvider) {
            auto *submenu = new QMenu(&menu);
            const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            submenu->setObjectName(identifier);
            m_childItemProviders.insert(identifier, item->childItemProvider);
            connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { menuNeedsUpdate(*submenu); });
            action->setMenu(submenu);
        }
        menu.addAction(action);
    }
}

void QMenuProvider::menuNeedsUpdate(QMenu &menu) {
    const auto provider = m_childItemProviders.constFind(menu.objectName());
    if (menu.objectName().isEmpty() || provider == m_childItemProviders.constEnd())
        return;
    // No value leaves the submenu as it was and the delegate uncalled; an empty list clears it.
    const auto items = (*provider)();
    if (!items)
        return;
    populate(menu, items);
    if (m_delegate)
        m_delegate(&menu);
}

} // namespace ondrix
