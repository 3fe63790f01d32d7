#include "OndrixMacEditor/Popovers/AutosizingPopoverMenuTextField.h"

#include <QMenu>
#include "OndrixMacEditor/Popovers/MenuBridge.h"
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "OndrixMacEditor/Popovers/PopoverMenuView.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

AutosizingPopoverMenuTextField::AutosizingPopoverMenuTextField(QWidget *parent) : AutosizingMenuTextField(parent) {}

AutosizingPopoverMenuTextField::~AutosizingPopoverMenuTextField() {
    if (m_popup)
        m_popup->close();
}

void AutosizingPopoverMenuTextField::showMenu(const QPoint &) {
    if (const auto open = m_menuController.lock()) {
        open->closeMenu();
        if (allowsEditing)
            startEditing();
        return;
    }
    QList<MenuItemPtr> items;
    bool haveSource = false;
    if (menuItemProvider) {
        items = menuItemProvider(std::nullopt);
        haveSource = true;
    } else if (QMenu *menu = fieldMenu()) {
        emit menu->aboutToShow();  // lets the menu's owner bring it up to date first
        items = MenuBridge::menuItems(*menu);
        haveSource = true;
    }
    if (!haveSource || !window()) {
        ORVEX_LOG_ERROR(QStringLiteral("Missing view controller, menu, or menuItemProvider for AutosizingPopoverMenuTextField"));
        return;
    }
    auto controller = PopoverMenuController::create(items, nullptr);
    m_menuController = controller;
    refreshAppearance();
    controller->metrics = metrics;
    controller->backgroundColor = fromQColor(popoverBackgroundColor);
    controller->maximumNumberOfVisibleItems = maximumNumberOfVisibleItems;
    controller->dimDisabledItems = dimDisabledItems;
    QPointer<AutosizingPopoverMenuTextField> weakField(this);
    controller->closeHandler = [weakField] {
        if (!weakField)
            return;
        weakField->m_menuController.reset();
        weakField->refreshAppearance();
        weakField->setMouseIsInside(false);
        weakField->refreshAppearance();
    };
    controller->searchHandler = [weakField](PopoverMenuController &menu) {
        if (weakField && weakField->menuItemProvider)
            menu.searchResultMenuItems = weakField->menuItemProvider(menu.searchText());
        else
            menu.searchResultMenuItems = QList<MenuItemPtr>{};
        menu.reloadMenu();
    };
    m_popup = new PopoverMenuPopup(controller, this);
    m_popup->present(this, rect());
}

void AutosizingPopoverMenuTextField::hideMenu() {
    if (const auto open = m_menuController.lock())
        open->closeMenu();
}

bool AutosizingPopoverMenuTextField::shouldShowMenu() const {
    if (menuItemProvider)
        return true;
    return AutosizingMenuTextField::shouldShowMenu();
}

bool AutosizingPopoverMenuTextField::shouldHighlight() const {
    if (!m_menuController.expired())
        return true;
    if (isEditing())
        return false;
    return mouseIsInside();
}

void AutosizingPopoverMenuTextField::cancelOperation() {
    if (const auto open = m_menuController.lock())
        open->closeMenu();
}

} // namespace ondrix
