#include "OndrixMacEditor/Popovers/PopoverMenuView.h"

#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "OndrixMacEditor/SearchField.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

class PopoverViewTestTarget final : public MenuActionTarget {
public:
    bool performMenuAction(const QString &, const MenuItemPtr &sender) override {
        chosen.append(sender->title);
        return true;
    }
    QStringList chosen;
};

QList<MenuItemPtr> popoverViewTestMenu(const std::shared_ptr<MenuActionTarget> &target) {
    const auto theme = ThemeManager::shared().theme();
    auto header = MenuItem::create(QStringLiteral("Work"));
    auto garden = MenuItem::create(QStringLiteral("Garden"), target, QStringLiteral("pick:"),
                                   theme->image(StyleKitImage::ribbon, false, Color(0.9, 0.2, 0.2, 1), QSizeF(16, 16)));
    garden->indentationLevel = 1;
    auto plans = MenuItem::create(QStringLiteral("Plans for the whole next year"), target, QStringLiteral("pick:"),
                                  theme->image(StyleKitImage::ribbon, false, Color(0.2, 0.4, 0.9, 1), QSizeF(16, 16)));
    plans->indentationLevel = 1;
    plans->state = MenuItem::StateFlag::selected;
    auto note = MenuItem::create(QStringLiteral("Shopping list"), target, QStringLiteral("pick:"));
    note->toolTip = QStringLiteral("Household");
    note->drawSeparatorLine = true;
    auto label = MenuItem::create();
    label->setAttributedTitle(MenuItemAttributedTitle{QStringLiteral("No more notes"), PopoverMenuRowLayout::systemFont(13, QFont::Normal)});
    label->state = MenuItem::StateFlag::disabled;
    auto unavailable = MenuItem::create(QStringLiteral("Unavailable"), target, QStringLiteral("pick:"));
    unavailable->state = MenuItem::State(MenuItem::StateFlag::disabled) | MenuItem::StateFlag::selected;
    return {header, garden, plans, MenuItem::separator(true), note, label, unavailable};
}

} // namespace

TEST(PopoverMenuViewTests, RendersRowsHighlightAndNavigationBar) {
    auto target = std::make_shared<PopoverViewTestTarget>();
    auto controller = PopoverMenuController::create(popoverViewTestMenu(target), nullptr);
    controller->setTitle(QStringLiteral(" "));
    controller->alwaysShowSearchQuery = true;
    controller->viewWillAppear();
    PopoverMenuView view(controller);
    view.show();
    controller->setHighlightedRowIndex(1);
    const auto theme = ThemeManager::shared().theme();
    QImage image;
    const auto probe = [&](const QRectF &rect) {
        const double ratio = image.devicePixelRatio();
        return image.pixelColor(QPoint(int((rect.left() + 3) * ratio), int(rect.center().y() * ratio)));
    };
    // The highlight reaches the view through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        image = view.grab().toImage();
        return probe(view.rowRect(1)) == toQColor(theme->menuItemHighlightColor());
    }, 5000));
    const QString folder = qEnvironmentVariable("ONDRIX_POPOVER_SHEET");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("PopoverMenu.png"))));
    }
    EXPECT_EQ(probe(view.rowRect(1)), toQColor(theme->menuItemHighlightColor()));          // hovered project
    EXPECT_EQ(probe(view.rowRect(2)), toQColor(theme->menuItemSelectedBackgroundColor())); // current project
    EXPECT_EQ(probe(view.rowRect(0)), toQColor(theme->backgroundColor()));                 // a header has no action
    EXPECT_EQ(probe(view.rowRect(6)), toQColor(theme->backgroundColor()));                 // disabled: never a background
    EXPECT_TRUE(view.searchField()->isVisible());
    EXPECT_FALSE(view.backButton()->isVisible());  // top level
    EXPECT_EQ(view.height(), int(std::ceil(controller->height())));
}

TEST(PopoverMenuViewTests, PointerAndKeysDriveTheModel) {
    auto target = std::make_shared<PopoverViewTestTarget>();
    auto parent = MenuItem::create(QStringLiteral("Projects"));
    parent->setChildItems(popoverViewTestMenu(target));
    auto controller = PopoverMenuController::create(QList<MenuItemPtr>{parent}, nullptr);
    controller->viewWillAppear();
    PopoverMenuView view(controller);
    view.show();
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.rowRect(0).center().toPoint());
    ASSERT_TRUE(controller->submenuController());
    EXPECT_TRUE(view.backButton()->isVisible());
    QTest::mouseMove(&view, view.rowRect(2).center().toPoint());
    EXPECT_EQ(controller->submenuController()->highlightedRowIndex(), 2);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(controller->submenuController()->highlightedRowIndex(), 4);
    QTest::keyClick(&view, Qt::Key_Escape);  // back one level
    EXPECT_FALSE(controller->submenuController());
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.rowRect(0).center().toPoint());
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.rowRect(1).center().toPoint());
    QCoreApplication::processEvents();
    EXPECT_EQ(target->chosen, QStringList{QStringLiteral("Garden")});
    EXPECT_FALSE(controller->isPresented());
}

TEST(PopoverMenuViewTests, PopupPointsAtItsAnchorAndClosingItClosesTheMenu) {
    auto target = std::make_shared<PopoverViewTestTarget>();
    auto controller = PopoverMenuController::create(popoverViewTestMenu(target), nullptr);
    int closes = 0;
    controller->closeHandler = [&closes] { ++closes; };
    QWidget window;
    window.resize(500, 400);
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(100, 20, 120, 30);
    window.show();
    QPointer<PopoverMenuPopup> popup = new PopoverMenuPopup(controller, &window);
    popup->present(anchor, anchor->rect());
    const QImage image = popup->grab().toImage();
    const QString folder = qEnvironmentVariable("ONDRIX_POPOVER_SHEET");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("PopoverPopup.png"))));
    }
    const QPoint anchorBottom = anchor->mapToGlobal(anchor->rect().bottomLeft() + QPoint(60, 0));
    EXPECT_EQ(popup->geometry().top(), anchorBottom.y() + 1);
    // The arrow's tip is drawn right under the anchor's middle, the corners stay clear.
    const double ratio = image.devicePixelRatio();
    const int tipX = anchorBottom.x() - popup->geometry().left();
    EXPECT_GT(image.pixelColor(int(tipX * ratio), int(4 * ratio)).alpha(), 0);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    popup->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(controller->isPresented());
}

TEST(PopoverMenuViewTests, TypingSearchesAndEscapeInTheFieldRestoresTheList) {
    auto target = std::make_shared<PopoverViewTestTarget>();
    auto controller = PopoverMenuController::create(popoverViewTestMenu(target), nullptr);
    controller->searchHandler = [](PopoverMenuController &menu) {
        QList<MenuItemPtr> results;
        for (const auto &item : *menu.menuItems())
            if (item->title.contains(menu.searchText(), Qt::CaseInsensitive))
                results.append(item);
        menu.searchResultMenuItems = results;
        menu.reloadMenu();
    };
    controller->viewWillAppear();
    PopoverMenuView view(controller);
    view.show();
    view.activateWindow();
    QTest::keyClick(&view, Qt::Key_G);  // the first key starts the search with it
    EXPECT_TRUE(view.searchField()->isVisible());
    EXPECT_EQ(view.searchField()->text(), QStringLiteral("g"));
    EXPECT_EQ(controller->displayedItems().size(), 2);  // Garden, Shopping list
    QTest::keyClick(view.searchField(), Qt::Key_Escape);
    EXPECT_EQ(controller->displayedItems().size(), 7);
    EXPECT_TRUE(view.searchField()->text().isEmpty());
    EXPECT_EQ(controller->focus(), PopoverMenuFocus::table);
}

// The navigation bar's buttons take the pointer's clicks on their middle:
// nothing else in the bar (its title) lies over them.
TEST(PopoverMenuViewTests, TheBarsButtonsTakeClicksOnTheirMiddle) {
    auto target = std::make_shared<PopoverViewTestTarget>();
    auto parent = MenuItem::create(QStringLiteral("Projects"));
    parent->setChildItems(popoverViewTestMenu(target));
    const struct {
        QString accessoryTitle;
    } cases[] = {{QStringLiteral("Recent")}, {QStringLiteral("Show all")}, {QStringLiteral("A")}};
    for (const auto &c : cases) {
        auto controller = PopoverMenuController::create(QList<MenuItemPtr>{parent}, nullptr);
        controller->setTitle(QStringLiteral("A long title for the bar"));
        int accessoryClicks = 0;
        int replacementClicks = 0;
        controller->accessoryButton = PopoverMenuNavigationButton{c.accessoryTitle, nullptr, c.accessoryTitle, QString(),
                                                                  [&] { ++accessoryClicks; }};
        controller->backButtonReplacement =
            PopoverMenuNavigationButton{QString(), nullptr, QStringLiteral("New"), QString(), [&] { ++replacementClicks; }};
        controller->viewWillAppear();
        QWidget window;
        auto *view = new PopoverMenuView(controller, &window);
        window.resize(view->size());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (QWidget *button : {static_cast<QWidget *>(view->accessoryButton()), static_cast<QWidget *>(view->backButton())}) {
            ASSERT_TRUE(button->isVisible());
            // As the pointer clicks: through the window, to whatever lies on top.
            const QPoint middle = button->mapTo(&window, button->rect().center());
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, middle);
        }
        EXPECT_EQ(accessoryClicks, 1) << c.accessoryTitle.toStdString();
        EXPECT_EQ(replacementClicks, 1) << c.accessoryTitle.toStdString();
    }
}
