#include "OndrixMacEditor/Popovers/MenuItem.h"

#include <QWidget>

namespace ondrix {

MenuActionTarget::~MenuActionTarget() = default;

MenuItem::MenuItem(Private) {}

MenuItem::~MenuItem() {
    if (accessoryView && !accessoryView->parent())
        accessoryView->deleteLater();
}

MenuItemPtr MenuItem::create(const std::optional<QString> &title, std::shared_ptr<MenuActionTarget> target,
                             const std::optional<QString> &action, ImagePtr image, std::any representedObject) {
    auto item = std::make_shared<MenuItem>(Private{});
    item->title = title.value_or(QString());
    item->target = std::move(target);
    item->action = action;
    item->image = std::move(image);
    item->representedObject = std::move(representedObject);
    return item;
}

MenuItemPtr MenuItem::separator(bool drawingLine) {
    auto item = create();
    item->isSeparator = true;
    item->drawSeparatorLine = drawingLine;
    return item;
}

void MenuItem::setAttributedTitle(const std::optional<MenuItemAttributedTitle> &attributedTitle) {
    m_attributedTitle = attributedTitle;
    if (attributedTitle)
        title = attributedTitle->string;
}

std::optional<QList<MenuItemPtr>> MenuItem::childItems() {
    if (!m_childItems && childItemProvider) {
        m_childItems = childItemProvider();
        if (m_childItems) {
            const auto self = shared_from_this();
            for (const auto &child : *m_childItems)
                child->m_parentItem = self;
        }
    }
    return m_childItems;
}

void MenuItem::setChildItems(const std::optional<QList<MenuItemPtr>> &childItems) {
    if (m_childItems)
        for (const auto &child : *m_childItems)
            child->m_parentItem.reset();
    m_childItems = childItems;
    if (m_childItems) {
        const auto self = shared_from_this();
        for (const auto &child : *m_childItems)
            child->m_parentItem = self;
    }
}

bool MenuItem::hasChildItems() const {
    if (m_childItems)
        return !m_childItems->isEmpty();
    return bool(childItemProvider);
}

std::any MenuItem::representedObjectFor(const MenuItemPtr &sender) {
    return sender ? sender->representedObject : std::any();
}

} // namespace ondrix
