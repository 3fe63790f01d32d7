#include "OndrixMacEditor/Popovers/MenuBridge.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/ThemedDrawing.h"

namespace ondrix {

namespace {

// What an action carries for its menu item beyond Qt's own fields.
class MenuBridgeBinding final : public QObject {
public:
    using QObject::QObject;
    std::weak_ptr<MenuActionTarget> target;
    std::optional<QString> actionName;
    std::any representedObject;
    ImagePtr image;
    ImagePtr highlightedImage;
    std::optional<MenuItemAttributedTitle> attributedTitle;
    std::optional<QString> toolTip;
    qint64 indentationLevel = 0;
};

MenuBridgeBinding *menuBridgeBinding(const QAction &action) {
    return action.findChild<MenuBridgeBinding *>(QString(), Qt::FindDirectChildrenOnly);
}

QIcon menuBridgeIcon(const ImagePtr &image, std::optional<QSizeF> size) {
    if (!image)
        return {};
    const QSizeF drawn = size.value_or(image->size());
    QPixmap pixmap(drawn.toSize());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawImage(painter, image, QRectF(QPointF(0, 0), drawn), std::nullopt);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

std::shared_ptr<MenuItem> MenuBridge::menuItem(const QAction &action) {
    const auto *binding = menuBridgeBinding(action);
    auto item = MenuItem::create(action.text(), binding ? binding->target.lock() : nullptr,
                                 binding ? binding->actionName : std::nullopt,
                                 binding ? binding->image : nullptr,
                                 binding ? binding->representedObject : std::any());
    if (binding) {
        if (binding->attributedTitle)
            item->setAttributedTitle(binding->attributedTitle);
        item->highlightedImage = binding->highlightedImage;
        item->toolTip = binding->toolTip;
        item->indentationLevel = binding->indentationLevel;
    }
    const bool on = action.isCheckable() && action.isChecked();
    if (!action.isEnabled() && on)
        item->state = MenuItem::State(MenuItem::StateFlag::disabled) | MenuItem::StateFlag::selected;
    else if (!action.isEnabled())
        item->state = MenuItem::StateFlag::disabled;
    else if (on)
        item->state = MenuItem::StateFlag::selected;
    else
        item->state = MenuItem::StateFlag::normal;
    item->isSeparator = action.isSeparator();
    if (item->isSeparator)
        item->drawSeparatorLine = true;
    if (const QMenu *submenu = action.menu<QMenu *>())
        item->setChildItems(menuItems(*submenu));
    return item;
}

QList<std::shared_ptr<MenuItem>> MenuBridge::menuItems(const QMenu &menu) {
    QList<std::shared_ptr<MenuItem>> items;
    for (const QAction *action : menu.actions())
        items.append(menuItem(*action));
    return items;
}

QAction *MenuBridge::action(MenuItem &item, QObject *parent, const MenuUpdateHandler &delegate, bool includingSubmenus) {
    auto *action = new QAction(parent);
    if (item.isSeparator) {
        action->setSeparator(true);
        return action;
    }
    action->setText(item.attributedTitle() ? item.attributedTitle()->string : item.title);
    auto *binding = new MenuBridgeBinding(action);
    binding->target = item.target;
    binding->actionName = item.action;
    binding->representedObject = item.representedObject;
    binding->image = item.image;
    binding->highlightedImage = item.highlightedImage;
    binding->attributedTitle = item.attributedTitle();
    binding->toolTip = item.toolTip;
    binding->indentationLevel = item.indentationLevel;
    if (item.attributedTitle() && item.attributedTitle()->font)
        action->setFont(*item.attributedTitle()->font);
    action->setIcon(menuBridgeIcon(item.image, std::nullopt));
    if (item.toolTip)
        action->setToolTip(*item.toolTip);
    action->setEnabled(!item.state.testFlag(MenuItem::StateFlag::disabled));
    const bool on = item.state.testFlag(MenuItem::StateFlag::selected);
    action->setCheckable(on);
    action->setChecked(on);
    QObject::connect(action, &QAction::triggered, action, [action] {
        const auto *bound = menuBridgeBinding(*action);
        const auto target = bound ? bound->target.lock() : nullptr;
        if (target && bound->actionName)
            target->performMenuAction(*bound->actionName, MenuBridge::menuItem(*action));
    });
    if (includingSubmenus) {
        const auto children = item.childItems();
        if (children && !children->isEmpty()) {
            auto *submenu = new QMenu();
            QObject::connect(action, &QObject::destroyed, submenu, &QObject::deleteLater);
            if (delegate)
                QObject::connect(submenu, &QMenu::aboutToShow, submenu, [submenu, delegate] { delegate(submenu); });
            for (const auto &child : *children)
                submenu->addAction(MenuBridge::action(*child, submenu, {}, true));
            action->setMenu(submenu);
        }
    }
    return action;
}

void MenuBridge::setIconSize(QAction &action, const QSizeF &size) {
    if (const auto *binding = menuBridgeBinding(action))
        action.setIcon(menuBridgeIcon(binding->image, size));
}

QMenu *MenuBridge::menu(const QList<std::shared_ptr<MenuItem>> &items, const MenuUpdateHandler &delegate, bool includingSubmenus) {
    auto *menu = new QMenu();
    for (const auto &item : items)
        menu->addAction(action(*item, menu, delegate, includingSubmenus));
    return menu;
}

} // namespace ondrix
