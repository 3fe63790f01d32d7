/*
 * These tests cover two ways from MenuItem models to Qt menus. MenuBridge converts a whole tree at
 * once and can read it back, including what QAction has no property for, such as the indentation
 * level and the highlighted image. QMenuProvider builds the top level only and fills a submenu
 * from the item's childItemProvider when that submenu is about to open. In both directions the
 * difference between no child list and an empty one matters.
 */
#include "OndrixMacEditor/Popovers/MenuBridge.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/QMenuProvider.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// Records each action as "action|payload", for example "pick:|N". The cast takes the payload by
// value and throws for anything but a QString, so items sent to this target must carry one.
class MenuBridgeTestTarget final : public MenuActionTarget {
public:
    bool performMenuAction(const QString &action, const MenuItemPtr &sender) override {
        performed.append(action + QLatin1Char('|') + std::any_cast<QString>(sender->representedObject));
        return true;
    }
    QStringList performed;
};

ImagePtr menuBridgeTestImage(double width, double height) {
    return Image::withSize(QSizeF(width, height), false, [](const QRectF &) { return true; });
}

using MenuState = MenuItem::State;
using MenuFlag = MenuItem::StateFlag;

} // namespace

TEST(MenuBridgeTests, StatesSurviveTheRoundTrip) {
    // Each row gives the model state, the two QAction properties it turns into and the state read
    // back. Disabled and selected are independent in Qt and survive together.
    const struct { MenuState state; bool enabled; bool checked; MenuState back; } cases[] = {
        {MenuState(MenuFlag::disabled) | MenuFlag::selected, false, true, MenuState(MenuFlag::disabled) | MenuFlag::selected},
        {MenuFlag::disabled, false, false, MenuFlag::disabled},
        {MenuFlag::selected, true, true, MenuFlag::selected},
        {MenuFlag::highlighted, true, false, MenuFlag::normal},  // Qt has no place for it
        {MenuFlag::normal, true, false, MenuFlag::normal},
    };
    for (const auto &c : cases) {
        auto item = MenuItem::create(QStringLiteral("x"));
        item->state = c.state;
        // The action is made without a parent, so the test owns it and has to delete it.
        std::unique_ptr<QAction> action(MenuBridge::action(*item, nullptr));
        EXPECT_EQ(action->isEnabled(), c.enabled) << int(c.state);
        EXPECT_EQ(action->isChecked(), c.checked) << int(c.state);
        EXPECT_EQ(MenuBridge::menuItem(*action)->state, c.back) << int(c.state);
    }
}

TEST(MenuBridgeTests, TreesRoundTripAndActionsReachTheirTargets) {
    auto target = std::make_shared<MenuBridgeTestTarget>();
    auto parent = MenuItem::create(QStringLiteral("Project"), target, QStringLiteral("open:"), menuBridgeTestImage(16, 16), QStringLiteral("P"));
    parent->toolTip = QStringLiteral("tip");
    parent->indentationLevel = 2;
    parent->highlightedImage = menuBridgeTestImage(16, 16);
    auto child = MenuItem::create(QStringLiteral("Note"), target, QStringLiteral("pick:"), nullptr, QStringLiteral("N"));
    auto separator = MenuItem::separator(false);
    // A title and a child are set on the separator, and it must still arrive as a plain separator
    // action.
    separator->title = QStringLiteral("ignored");
    separator->setChildItems(QList<MenuItemPtr>{MenuItem::create()});
    parent->setChildItems(QList<MenuItemPtr>{child, separator});
    auto emptyParent = MenuItem::create(QStringLiteral("Empty"));
    // An empty list is stored here, which differs from storing none. It produces no submenu, so on
    // the way back it reads as none.
    emptyParent->setChildItems(QList<MenuItemPtr>{});

    QStringList updates;
    std::unique_ptr<QMenu> menu(MenuBridge::menu({parent, emptyParent}, [&updates](QMenu *m) { updates.append(m->title()); }));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_FALSE(menu->actions().at(1)->menu<QMenu *>());  // an empty child list makes no submenu
    const auto *submenu = menu->actions().at(0)->menu<QMenu *>();
    ASSERT_TRUE(submenu);
    EXPECT_TRUE(submenu->actions().at(1)->isSeparator());

    const auto back = MenuBridge::menuItems(*menu);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back.at(0)->title, QStringLiteral("Project"));
    EXPECT_EQ(back.at(0)->toolTip, QStringLiteral("tip"));
    EXPECT_EQ(back.at(0)->indentationLevel, 2);
    // Images are compared by pointer: the very same object comes back, not a redrawn copy.
    EXPECT_EQ(back.at(0)->image, parent->image);
    EXPECT_EQ(back.at(0)->highlightedImage, parent->highlightedImage);
    EXPECT_EQ(std::any_cast<QString>(back.at(0)->representedObject), QStringLiteral("P"));
    const auto children = back.at(0)->storedChildItems();
    ASSERT_TRUE(children);
    ASSERT_EQ(children->size(), 2);
    // The children belong to the newly read item, not to the original parent.
    EXPECT_EQ(children->at(0)->parentItem(), back.at(0));
    EXPECT_TRUE(children->at(1)->isSeparator);
    // The separator was made with false, but a separator read back draws its line: that setting
    // does not make the round trip.
    EXPECT_TRUE(children->at(1)->drawSeparatorLine);
    EXPECT_FALSE(back.at(1)->storedChildItems());

    // Triggering the Qt action must reach the model item's target with the item's own action name
    // and payload.
    submenu->actions().at(0)->trigger();
    EXPECT_EQ(target->performed, QStringList{QStringLiteral("pick:|N")});

    // An action of a menu that was never ours reads back with an empty submenu as an empty list.
    QMenu foreign;
    foreign.addMenu(QStringLiteral("Sub"));
    const auto foreignItems = MenuBridge::menuItems(foreign);
    ASSERT_TRUE(foreignItems.at(0)->storedChildItems());
    EXPECT_TRUE(foreignItems.at(0)->storedChildItems()->isEmpty());
}

TEST(QMenuProviderTests, SubmenusFillWhenTheyOpen) {
    int calls = 0;
    auto lazy = MenuItem::create(QStringLiteral("Lazy"));
    // The provider counts its calls, which shows when the submenu is really filled.
    lazy->childItemProvider = [&calls] {
        ++calls;
        return std::optional<QList<MenuItemPtr>>(QList<MenuItemPtr>{MenuItem::create(QStringLiteral("Child"))});
    };
    auto eager = MenuItem::create(QStringLiteral("Eager"), nullptr, std::nullopt, menuBridgeTestImage(20, 10));
    eager->setChildItems(QList<MenuItemPtr>{MenuItem::create(QStringLiteral("Hidden"))});
    auto tall = MenuItem::create(QStringLiteral("Tall"), nullptr, std::nullopt, menuBridgeTestImage(16, 40));
    int forwarded = 0;
    QMenuProvider provider({lazy, eager, tall}, [&forwarded](QMenu *) { ++forwarded; });
    // The caller owns the returned menu. Being declared after the provider, it is also destroyed
    // before it.
    std::unique_ptr<QMenu> menu(provider.menu());
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(menu->actions().at(1)->menu<QMenu *>());  // stored children without a provider: no submenu
    // The 20 × 10 image becomes a 16 × 16 icon, while the 16 × 40 one keeps its size.
    EXPECT_EQ(menu->actions().at(1)->icon().availableSizes().value(0), QSize(16, 16));
    EXPECT_EQ(menu->actions().at(2)->icon().availableSizes().value(0), QSize(16, 40));

    auto *submenu = menu->actions().at(0)->menu<QMenu *>();
    // The submenu has to exist from the start, although empty, so that there is something to open.
    ASSERT_TRUE(submenu);
    EXPECT_TRUE(submenu->actions().isEmpty());
    // The update is called directly in place of opening the submenu. Two updates run the provider
    // twice but leave a single action, so each one replaces the old content instead of adding to
    // it.
    provider.menuNeedsUpdate(*submenu);
    provider.menuNeedsUpdate(*submenu);  // every opening runs the provider again
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(forwarded, 2);
    ASSERT_EQ(submenu->actions().size(), 1);
    EXPECT_EQ(submenu->actions().at(0)->text(), QStringLiteral("Child"));

    QMenu stranger;
    // A menu this provider did not build is ignored and not forwarded either.
    provider.menuNeedsUpdate(stranger);
    EXPECT_EQ(forwarded, 2);
}
