/*
 * These tests follow a text field that opens a popover menu on a click and closes it on cancel or
 * on a second click. The items come either from menuItemProvider, which is also asked for search
 * results, or from a QMenu set on the field, which can only be shown. The controller returned by
 * menuController() exists only while the menu is open, so the field must be clicked before the
 * search is driven through it.
 */
#include "OndrixMacEditor/Popovers/AutosizingPopoverMenuTextField.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "OndrixMacEditor/Popovers/PopoverMenuView.h"
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(AutosizingPopoverMenuTextFieldTests, ProviderFillsTheMenuAndAnswersSearches) {
    QWidget window;
    AutosizingPopoverMenuTextField field(&window);
    field.setText(QStringLiteral("Destination"));
    QList<std::optional<QString>> asked;
    // A missing text asks for the full list and any other text filters it. The match is
    // case-sensitive, so "an" finds only "Banana".
    field.menuItemProvider = [&asked](const std::optional<QString> &text) {
        asked.append(text);
        QList<MenuItemPtr> items;
        for (const char *title : {"Apple", "Banana", "Cherry"})
            if (!text || QString::fromUtf8(title).contains(*text))
                items.append(MenuItem::create(QString::fromUtf8(title), nullptr, QStringLiteral("pick:")));
        return items;
    };
    window.show();
    EXPECT_TRUE(field.shouldShowMenu());
    field.handleMouseDown(1);
    const auto controller = field.menuController();
    ASSERT_TRUE(controller);
    EXPECT_TRUE(field.shouldHighlight());  // stays highlighted while open
    EXPECT_EQ(controller->displayedItems().size(), 3);
    controller->setSearchText(QStringLiteral("an"));
    controller->performSearch();
    EXPECT_EQ(controller->displayedItems().size(), 1);
    // The provider was asked once without text on opening and once for the search.
    EXPECT_EQ(asked, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("an")}));
    controller->setSearchText(QString());
    controller->performSearch();
    EXPECT_EQ(controller->displayedItems().size(), 3);
    EXPECT_EQ(asked.size(), 2);  // the full list comes back without asking

    int cancels = 0;
    field.cancelOperationHandler = [&cancels] { ++cancels; };
    // With the menu open, a cancel is used up by closing it, and the field's own cancel handler is
    // not called.
    field.cancelOperation();
    EXPECT_FALSE(field.menuController());
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(field.shouldHighlight());
}

TEST(AutosizingPopoverMenuTextFieldTests, AMenuOnlyFieldShowsItsMenuAndFindsNothing) {
    QWidget window;
    AutosizingPopoverMenuTextField field(&window);
    QMenu menu;
    int updates = 0;
    // The menu rebuilds itself in aboutToShow, so the field must let that signal run before it
    // reads the actions. Otherwise the list would show "Stale" instead of "Fresh".
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] {
        ++updates;
        menu.clear();
        menu.addAction(QStringLiteral("Fresh"));
    });
    menu.addAction(QStringLiteral("Stale"));
    field.setFieldMenu(&menu);
    field.allowsEditing = true;
    window.show();
    field.handleMouseDown(1);
    auto controller = field.menuController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(updates, 1);
    ASSERT_EQ(controller->displayedItems().size(), 1);
    EXPECT_EQ(controller->displayedItems().at(0)->title, QStringLiteral("Fresh"));
    controller->setSearchText(QStringLiteral("F"));
    controller->performSearch();
    // "F" would match "Fresh", but without a provider nothing answers the search and the list ends
    // up empty.
    EXPECT_TRUE(controller->displayedItems().isEmpty());
    // A second click closes the menu and starts editing.
    field.handleMouseDown(1);
    EXPECT_FALSE(field.menuController());
    EXPECT_TRUE(field.isEditable());
}
