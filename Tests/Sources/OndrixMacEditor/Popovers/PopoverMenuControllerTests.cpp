#include "OndrixMacEditor/Popovers/PopoverMenuController.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// Records actions; answers true.
class PopoverTestTarget final : public MenuActionTarget {
public:
    bool performMenuAction(const QString &action, const MenuItemPtr &sender) override {
        performed.append(action + QLatin1Char('|') + sender->title);
        return true;
    }
    QStringList performed;
};

// A search timer the test fires by hand.
class PopoverTestTimer final : public PopoverMenuSearchTimer {
public:
    void schedule(const QString &, int milliseconds, std::function<void()> handler) override {
        delays.append(milliseconds);
        pending = std::move(handler);
    }
    void fire() {
        auto handler = std::move(pending);
        pending = nullptr;
        if (handler)
            handler();
    }
    QList<int> delays;
    std::function<void()> pending;
};

MenuItemPtr popoverTestAction(const QString &title, const std::shared_ptr<MenuActionTarget> &target = nullptr) {
    return MenuItem::create(title, target, QStringLiteral("pick:"));
}

QList<MenuItemPtr> popoverTestItems(int count) {
    QList<MenuItemPtr> items;
    for (int i = 0; i < count; ++i)
        items.append(popoverTestAction(QStringLiteral("Item %1").arg(i)));
    return items;
}

} // namespace

TEST(PopoverMenuControllerTests, HeightShowsWholeListsThatWouldHideOnlyOneOrTwoRows) {
    const struct { int items; std::optional<int> maximum; int shown; bool scrolls; } cases[] = {
        {13, 10, 10, true}, {12, 10, 12, false}, {11, 10, 11, false}, {3, 10, 3, false}, {40, std::nullopt, 40, false},
    };
    for (const auto &c : cases) {
        auto menu = PopoverMenuController::create(popoverTestItems(c.items), nullptr);
        menu->maximumNumberOfVisibleItems = c.maximum;
        menu->viewWillAppear();
        EXPECT_EQ(menu->shownRowCount(), c.shown) << c.items;
        EXPECT_EQ(menu->isScrollingEnabled(), c.scrolls) << c.items;
        EXPECT_DOUBLE_EQ(menu->height(), 26.0 * c.shown) << c.items;  // no bar without title
    }
    // A title of one space shows the navigation bar with a blank title.
    auto titled = PopoverMenuController::create(QList<MenuItemPtr>{popoverTestAction(QStringLiteral("a")), MenuItem::separator(true)}, nullptr);
    titled->setTitle(QStringLiteral(" "));
    titled->viewWillAppear();
    EXPECT_TRUE(titled->isNavigationBarVisible());
    EXPECT_DOUBLE_EQ(titled->height(), PopoverMenuController::navigationBarHeight + 26 + 14);
}

TEST(PopoverMenuControllerTests, RowHeightsMeasureOnlyLongOrTwoLineRows) {
    auto plain = popoverTestAction(QStringLiteral("Short"));
    auto emptyStyled = popoverTestAction(QStringLiteral("Short"));
    emptyStyled->setAttributedTitle(MenuItemAttributedTitle{QString(), std::nullopt});
    emptyStyled->title = QStringLiteral("Short");
    auto bigLabel = MenuItem::create();
    bigLabel->setAttributedTitle(MenuItemAttributedTitle{QStringLiteral("Recent"), PopoverMenuRowLayout::systemFont(16, QFont::Normal)});
    auto withMessage = popoverTestAction(QStringLiteral("Note"));
    withMessage->toolTip = QStringLiteral("Project");
    auto menu = PopoverMenuController::create(QList<MenuItemPtr>{plain, emptyStyled, bigLabel, withMessage}, nullptr);
    menu->viewWillAppear();
    EXPECT_DOUBLE_EQ(menu->rowHeight(0), 26);
    EXPECT_DOUBLE_EQ(menu->rowHeight(1), 26);
    EXPECT_NE(menu->rowHeight(2), 26);
    EXPECT_GT(menu->rowHeight(3), menu->rowHeight(0));  // a second line and 5 + 5 more points
}

TEST(PopoverMenuControllerTests, RowLayoutIndentsIconsAndTexts) {
    auto item = MenuItem::create(QStringLiteral("x"));
    item->indentationLevel = 2;
    const PopoverMenuMetrics metrics;
    EXPECT_DOUBLE_EQ(PopoverMenuRowLayout(*item, metrics).textLeft(), 48);
    item->image = Image::withSize(QSizeF(16, 16), false, [](const QRectF &) { return true; });
    EXPECT_DOUBLE_EQ(PopoverMenuRowLayout(*item, metrics).imageLeft(), 38);
    EXPECT_DOUBLE_EQ(PopoverMenuRowLayout(*item, metrics).textLeft(), 73);
    EXPECT_DOUBLE_EQ(PopoverMenuRowLayout(*item, metrics, 40).textRightInset(), 65);
}

TEST(PopoverMenuControllerTests, SubmenusLoadOnceStackAndGoBack) {
    int calls = 0;
    auto project = MenuItem::create(QStringLiteral("Garden"));
    project->headerItem = MenuItem::create(QStringLiteral(" "));
    project->childItemProvider = [&calls] {
        ++calls;
        return std::optional<QList<MenuItemPtr>>(popoverTestItems(2));
    };
    QList<std::pair<QString, QString>> shown;
    auto menu = PopoverMenuController::create(QList<MenuItemPtr>{project, popoverTestAction(QStringLiteral("Other"))}, nullptr);
    menu->submenuWillShowHandler = [&shown](PopoverMenuController &child, const MenuItemPtr &item) { shown.append({child.title(), item->title}); };
    menu->viewWillAppear();
    menu->chooseRow(0);
    ASSERT_TRUE(menu->submenuController());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shown, (QList<std::pair<QString, QString>>{{QStringLiteral(" "), QStringLiteral("Garden")}}));
    EXPECT_EQ(menu->tableAlpha(), 0);
    EXPECT_EQ(menu->height(), menu->submenuController()->height());  // every level shows the deepest height
    EXPECT_TRUE(menu->submenuController()->isNavigationBarVisible());
    menu->chooseRow(1);  // covered level: ignored
    EXPECT_EQ(menu->deepestController(), menu->submenuController());

    menu->submenuController()->handleKeyDown({QString(QChar(0xF702))});  // Left goes back
    EXPECT_FALSE(menu->submenuController());
    EXPECT_EQ(menu->tableAlpha(), 1);
    menu->chooseRow(0);
    EXPECT_EQ(calls, 1);  // the stored list is reused

    // An empty child list opens nothing and performs nothing.
    auto empty = MenuItem::create(QStringLiteral("Empty"), nullptr, QStringLiteral("pick:"));
    empty->setChildItems(QList<MenuItemPtr>{});
    auto plain = PopoverMenuController::create(QList<MenuItemPtr>{empty}, nullptr);
    bool dismissed = false;
    plain->dismissHandler = [&dismissed] { dismissed = true; };
    plain->viewWillAppear();
    plain->chooseRow(0);
    EXPECT_FALSE(plain->submenuController());
    EXPECT_FALSE(dismissed);
}

TEST(PopoverMenuControllerTests, ChoosingSendsTargetActionsAfterClosingAndChainActionsBefore) {
    auto target = std::make_shared<PopoverTestTarget>();
    auto chain = std::make_shared<PopoverTestTarget>();
    QStringList order;
    auto menu = PopoverMenuController::create(
        QList<MenuItemPtr>{popoverTestAction(QStringLiteral("A"), target), popoverTestAction(QStringLiteral("B"))}, nullptr);
    menu->responder = chain;
    menu->closeHandler = [&] { order.append(QStringLiteral("closed with %1 sent").arg(target->performed.size() + chain->performed.size())); };
    menu->viewWillAppear();
    menu->chooseRow(0);
    EXPECT_TRUE(target->performed.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(target->performed, QStringList{QStringLiteral("pick:|A")});
    EXPECT_EQ(order, QStringList{QStringLiteral("closed with 0 sent")});

    order.clear();
    menu->viewWillAppear();
    menu->chooseRow(1);
    EXPECT_EQ(chain->performed, QStringList{QStringLiteral("pick:|B")});
    EXPECT_EQ(order, QStringList{QStringLiteral("closed with 2 sent")});
}

TEST(PopoverMenuControllerTests, ArrowKeysWalkSelectableRowsWithoutWrapping) {
    auto label = MenuItem::create(QStringLiteral("label"));
    auto selected = popoverTestAction(QStringLiteral("current"));
    selected->state = MenuItem::StateFlag::selected;
    auto disabled = popoverTestAction(QStringLiteral("disabled"));
    disabled->state = MenuItem::StateFlag::disabled;
    const QList<MenuItemPtr> items{label, popoverTestAction(QStringLiteral("a")), selected, MenuItem::separator(false), disabled};
    const QString up(QChar(0xF700)), down(QChar(0xF701));
    const struct { QList<QString> keys; bool markSelected; std::optional<int> expected; } cases[] = {
        {{down}, false, 1},               // first selectable row
        {{up}, false, 4},                 // last selectable row; disabled items are selectable
        {{down}, true, 4},                // from the selected row on, over the separator
        {{down, down, down, down}, false, 4},
        {{up, up, up, up}, false, 1},     // no wrapping
    };
    for (const auto &c : cases) {
        selected->state = c.markSelected ? MenuItem::State(MenuItem::StateFlag::selected) : MenuItem::State(MenuItem::StateFlag::normal);
        auto menu = PopoverMenuController::create(items, nullptr);
        menu->viewWillAppear();
        for (const auto &key : c.keys)
            EXPECT_FALSE(menu->handleKeyDown({key}));
        EXPECT_EQ(menu->highlightedRowIndex(), c.expected);
    }
}

TEST(PopoverMenuControllerTests, KeyRules) {
    auto child = popoverTestAction(QStringLiteral("child"));
    auto parent = MenuItem::create(QStringLiteral("parent"));
    parent->setChildItems(QList<MenuItemPtr>{MenuItem::create(QStringLiteral("label")), child});
    auto menu = PopoverMenuController::create(QList<MenuItemPtr>{parent, popoverTestAction(QStringLiteral("leaf"))}, nullptr);
    int beeps = 0;
    menu->beep = [&beeps] { ++beeps; };
    menu->viewWillAppear();

    EXPECT_TRUE(menu->handleKeyDown({QStringLiteral("\x1b"), true}));  // Escape takes its standard way
    EXPECT_FALSE(menu->handleKeyDown({QString()}));
    EXPECT_FALSE(menu->handleKeyDown({QStringLiteral("\r")}));
    EXPECT_EQ(beeps, 1);                                                // nothing highlighted
    EXPECT_TRUE(menu->handleKeyDown({QStringLiteral("p")}));            // no search handler: the table's
    menu->setHighlightedRowIndex(1);
    EXPECT_FALSE(menu->handleKeyDown({QString(QChar(0xF703))}));        // Right on a leaf does nothing
    EXPECT_FALSE(menu->submenuController());
    menu->setHighlightedRowIndex(0);
    EXPECT_FALSE(menu->handleKeyDown({QString(QChar(0xF703))}));
    ASSERT_TRUE(menu->submenuController());
    EXPECT_EQ(menu->submenuController()->highlightedRowIndex(), 1);     // its first selectable row
    EXPECT_FALSE(menu->handleKeyDown({QString(QChar(0xF702))}));        // handed to the deepest level
    EXPECT_FALSE(menu->submenuController());

    menu->allowKeyboardNavigation = false;
    EXPECT_FALSE(menu->handleKeyDown({QStringLiteral("\x1b"), true}));
}

TEST(PopoverMenuControllerTests, TypingSearchesAtOnceThenAfterItsDelay) {
    auto timer = std::make_shared<PopoverTestTimer>();
    auto menu = PopoverMenuController::create(popoverTestItems(5), nullptr);
    menu->setSearchTimer(timer);
    QStringList searched;
    menu->searchHandler = [&searched](PopoverMenuController &controller) {
        searched.append(controller.searchText());
        QList<MenuItemPtr> results;
        for (const auto &item : *controller.menuItems())
            if (item->title.endsWith(controller.searchText()))
                results.append(item);
        controller.searchResultMenuItems = results;
        controller.reloadMenu();
    };
    menu->viewWillAppear();
    EXPECT_FALSE(menu->isSearchBoxVisible());
    EXPECT_FALSE(menu->handleKeyDown({QStringLiteral("3")}));
    EXPECT_EQ(searched, QStringList{QStringLiteral("3")});
    EXPECT_EQ(menu->focus(), PopoverMenuFocus::searchField);
    EXPECT_TRUE(menu->isSearchBoxVisible());
    EXPECT_EQ(menu->highlightedRowIndex(), 0);  // the only result
    EXPECT_EQ(menu->displayedItems().size(), 1);

    // Up on the first row moves to the visible search box.
    menu->setFocus(PopoverMenuFocus::table);
    menu->handleKeyDown({QString(QChar(0xF700))});
    EXPECT_EQ(menu->focus(), PopoverMenuFocus::searchField);

    menu->setSearchText(QStringLiteral("m 1"));
    menu->setSearchText(QStringLiteral("m"));
    menu->setSearchText(QString());
    EXPECT_EQ(timer->delays, (QList<int>{100, 200, 0}));
    EXPECT_EQ(searched.size(), 1);  // nothing ran yet
    timer->fire();                  // only the last text counts
    EXPECT_EQ(searched.size(), 1);
    EXPECT_EQ(menu->displayedItems().size(), 5);
    EXPECT_EQ(menu->highlightedRowIndex(), std::nullopt);
    EXPECT_EQ(menu->focus(), PopoverMenuFocus::table);
    EXPECT_EQ(PopoverMenuController::searchDelay(QStringLiteral("abc")), 100);
}

TEST(PopoverMenuControllerTests, ReturnInTheSearchFieldChoosesTheOnlyResult) {
    auto target = std::make_shared<PopoverTestTarget>();
    auto menu = PopoverMenuController::create(QList<MenuItemPtr>{popoverTestAction(QStringLiteral("x"), target),
                                                                 popoverTestAction(QStringLiteral("y"), target)},
                                              nullptr);
    menu->viewWillAppear();
    EXPECT_TRUE(menu->doCommandBy(QStringLiteral("insertNewline:")));
    EXPECT_EQ(menu->highlightedRowIndex(), 0);  // two results: only the focus moves
    EXPECT_TRUE(menu->isPresented());
    menu->searchResultMenuItems = QList<MenuItemPtr>{menu->menuItems()->at(1)};
    menu->reloadMenu();
    EXPECT_TRUE(menu->doCommandBy(QStringLiteral("insertNewline:")));
    EXPECT_FALSE(menu->isPresented());
    QCoreApplication::processEvents();
    EXPECT_EQ(target->performed, QStringList{QStringLiteral("pick:|y")});
    EXPECT_FALSE(menu->doCommandBy(QStringLiteral("deleteBackward:")));
}

TEST(PopoverMenuControllerTests, EscapeGoesBackThenCloses) {
    auto parent = MenuItem::create(QStringLiteral("parent"));
    parent->setChildItems(popoverTestItems(2));
    auto menu = PopoverMenuController::create(QList<MenuItemPtr>{parent}, nullptr);
    int closes = 0;
    menu->closeHandler = [&closes] { ++closes; };
    menu->viewWillAppear();
    menu->chooseRow(0);
    menu->deepestController()->cancelOperation();
    EXPECT_FALSE(menu->submenuController());
    EXPECT_EQ(closes, 0);
    menu->chooseRow(0);
    menu->deepestController()->closeMenu();  // from any level the whole menu closes
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(menu->submenuController());
}

TEST(MenuItemTests, ChildItemsLoadLazilyAndKeepParents) {
    int calls = 0;
    std::optional<QList<MenuItemPtr>> answer;
    auto item = MenuItem::create();
    item->childItemProvider = [&] { ++calls; return answer; };
    EXPECT_TRUE(item->hasChildItems());
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(item->childItems());
    EXPECT_FALSE(item->childItems());
    EXPECT_EQ(calls, 2);  // none: asked again
    auto child = MenuItem::create(QStringLiteral("c"));
    answer = QList<MenuItemPtr>{child};
    EXPECT_EQ(item->childItems()->size(), 1);
    EXPECT_EQ(child->parentItem(), item);
    EXPECT_EQ(item->childItems()->size(), 1);
    EXPECT_EQ(calls, 3);
    item->setChildItems(std::nullopt);
    EXPECT_EQ(child->parentItem(), nullptr);
    answer = QList<MenuItemPtr>{};
    EXPECT_TRUE(item->childItems()->isEmpty());
    EXPECT_FALSE(item->hasChildItems());
    EXPECT_EQ(MenuItem::create()->state, MenuItem::State(MenuItem::StateFlag::normal));
    auto styled = MenuItem::create(QStringLiteral("old"));
    styled->setAttributedTitle(MenuItemAttributedTitle{QStringLiteral("new"), std::nullopt});
    styled->setAttributedTitle(std::nullopt);
    EXPECT_EQ(styled->title, QStringLiteral("new"));
}

TEST(PopoverMenuControllerTests, SeparatorLinesShowOnlyBetweenRows) {
    auto lined = [] {
        auto item = popoverTestAction(QStringLiteral("x"));
        item->drawSeparatorLine = true;
        return item;
    };
    auto unlined = popoverTestAction(QStringLiteral("y"));
    auto menu = PopoverMenuController::create(QList<MenuItemPtr>{lined(), lined(), MenuItem::separator(true), unlined, lined()}, nullptr);
    menu->viewWillAppear();
    const bool expected[] = {false, true, false, true, true};  // shown, before a separator, (separator), unlined, last
    for (int row : {0, 1, 3, 4}) {
        EXPECT_EQ(menu->hidesSeparatorLine(row), expected[row]) << row;
    }
}
