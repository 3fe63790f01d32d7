#include "Sources/Destinations/DestinationMenus.h"

#include <QWidget>
#include <gtest/gtest.h>
#include "DataSources/Sidebar/SidebarItem.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "Sources/Destinations/DestinationSources.h"
#include "Extensions/OndrixSharingExtension/Sources/Destinations/DestinationsTestSupport.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using destinationtests::FakeHost;
using destinationtests::ScratchLibrary;

namespace {

class MenusTestTarget final : public MenuActionTarget {
public:
    bool performMenuAction(const QString &, const MenuItemPtr &) override { return true; }
};

SidebarItemPtr menusTestProject(const Document &project, const QString &title) {
    auto item = SidebarItem::forDocument(project);
    item->setTitle(title);
    return item;
}

SidebarItemPtr menusTestCategory(const QString &title, const QList<SidebarItemPtr> &children) {
    auto item = SidebarItem::withTitle(title, title, std::nullopt, nullptr);
    item->setType(SidebarItemType::plain(SidebarItemType::Kind::category));
    item->setColor(QStringLiteral("blue"));
    item->setChildren(children);
    return item;
}

// One line per item: indentation, title, state and what it can do.
QStringList menusTestOutline(const QList<MenuItemPtr> &items) {
    QStringList outline;
    for (const auto &item : items) {
        QString line = QString(int(item->indentationLevel), QLatin1Char(' ')) + (item->isSeparator ? QStringLiteral("---")
                                                                                  : item->attributedTitle() ? item->attributedTitle()->string
                                                                                                            : item->title);
        if (item->state.testFlag(MenuItem::StateFlag::highlighted))
            line += QStringLiteral(" [current]");
        if (item->state.testFlag(MenuItem::StateFlag::disabled))
            line += QStringLiteral(" [label]");
        if (item->childItemProvider)
            line += QStringLiteral(" >");
        outline.append(line);
    }
    return outline;
}

class DestinationMenusTests : public ::testing::Test {
protected:
    void SetUp() override {
        host.stores = library.stores();
        garden = Document::withIdentifier(QStringLiteral("GARDEN"));
        garden.setTitle(QStringLiteral("Garden"));
        garden.setDisplaySortOrder(DisplaySortOrder::oldestFirst);
        Section second, first, hidden, deleted;
        second.setTitle(QStringLiteral("Second"));
        second.setPriority(2);
        first.setTitle(QStringLiteral("First"));
        first.setPriority(1);
        hidden.setTitle(QStringLiteral("Hidden"));
        hidden.setIsHidden(true);
        deleted.setTitle(QStringLiteral("Deleted"));
        deleted.setMarkedDeleted(true);
        garden.setSections({second, first, hidden, deleted});
        library.store(garden);
        work = Document::withIdentifier(QStringLiteral("WORK"));
        work.setTitle(QStringLiteral("Work plans"));
        library.store(work);
    }

    ScratchLibrary library;
    FakeHost host;
    DestinationSources sources;
    std::shared_ptr<MenusTestTarget> target = std::make_shared<MenusTestTarget>();
    DestinationMenus menus{host, sources, target};
    Document garden;
    Document work;
};

} // namespace

TEST_F(DestinationMenusTests, TopLevelListsProjectsWithCategoriesOrTheFirstRunItem) {
    EXPECT_TRUE(menus.destinationMenuItems().isEmpty());  // nothing published yet
    sources.publishSidebarItems({});
    const auto firstRun = menus.destinationMenuItems();
    ASSERT_EQ(firstRun.size(), 1);
    EXPECT_TRUE(firstRun.at(0)->toolTip);
    EXPECT_FALSE(firstRun.at(0)->action);

    DestinationSources loose;
    loose.publishSidebarItems({menusTestProject(garden, QStringLiteral("Garden")), menusTestCategory(QStringLiteral("Office"), {menusTestProject(work, QStringLiteral("Work plans"))})});
    host.current = Destination(work, std::nullopt);
    DestinationMenus looseMenus(host, loose, target);
    EXPECT_EQ(menusTestOutline(looseMenus.destinationMenuItems()),
              (QStringList{QStringLiteral(" Garden >"), QStringLiteral("Office [label]"), QStringLiteral(" Work plans [current] >")}));
}

TEST_F(DestinationMenusTests, ProjectSubmenuListsVisibleNotesInDisplayOrder) {
    auto projectItem = menusTestProject(garden, QStringLiteral("Garden"));
    sources.publishSidebarItems({projectItem});
    host.current = Destination(garden, garden.sections().at(1));
    const auto items = menus.noteMenuItems(*projectItem);
    EXPECT_EQ(menusTestOutline(items),
              (QStringList{QStringLiteral("Garden"), QStringLiteral("First [current]"), QStringLiteral("Second")}));
    EXPECT_TRUE(items.at(0)->accessoryView);  // the new-note button
    EXPECT_EQ(std::any_cast<QString>(items.at(0)->representedObject), QStringLiteral("GARDEN"));
    const auto *destination = std::any_cast<Destination>(&items.at(2)->representedObject);
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->section().title(), QStringLiteral("Second"));
    EXPECT_EQ(items.at(2)->action, QStringLiteral("selectDestination:"));

    const auto empty = menus.noteMenuItems(*menusTestProject(work, QStringLiteral("Work plans")));
    EXPECT_EQ(menusTestOutline(empty).mid(1), QStringList{QStringLiteral("No notes [label]")});
    auto missing = menusTestProject(Document::withIdentifier(QStringLiteral("NOWHERE")), QStringLiteral("Nowhere"));
    EXPECT_EQ(menusTestOutline(menus.noteMenuItems(*missing)).size(), 1);  // the unavailable label only
}

TEST_F(DestinationMenusTests, SearchesListGroupsOnceAndRecentNotesWithoutRepeats) {
    auto office = menusTestCategory(QStringLiteral("Office"), {menusTestProject(work, QStringLiteral("Work plans")),
                                                               menusTestProject(garden, QStringLiteral("Work garden"))});
    sources.publishSidebarItems({office});
    Section recent = garden.sections().at(0);  // "Second", stamped with its store
    Preferences::set(QVariant(QVariantList{recent.propertyDictionaryExcludingChildren()}),
                     PreferenceKey(QStringLiteral("recentlyEditedSections"), true));
    const auto items = menus.destinationMenuItems();
    auto menu = PopoverMenuController::create(items, nullptr);
    menu->viewWillAppear();

    menu->setSearchText(QStringLiteral("work"));
    menus.searchProjects(*menu, items);
    EXPECT_EQ(menusTestOutline(menu->displayedItems()),
              (QStringList{QStringLiteral("Office [label]"), QStringLiteral(" Work plans >"), QStringLiteral(" Work garden >")}));

    menu->setSearchText(QStringLiteral("second"));
    menus.searchProjects(*menu, items);
    const QStringList noProject = menusTestOutline(menu->displayedItems());
    ASSERT_EQ(noProject.size(), 4);
    EXPECT_TRUE(noProject.at(0).endsWith(QStringLiteral("[label]")));
    EXPECT_EQ(noProject.at(1), QStringLiteral("---"));
    EXPECT_EQ(noProject.at(2), QStringLiteral("Recent [label]"));
    EXPECT_EQ(noProject.at(3), QStringLiteral("Second"));
    EXPECT_EQ(menu->displayedItems().at(3)->toolTip, QStringLiteral("Work garden"));  // the project's title

    // In the project's own submenu the recent note is already listed once.
    const auto notes = menus.noteMenuItems(*office->children().at(1));
    auto submenu = PopoverMenuController::create(notes, nullptr);
    submenu->viewWillAppear();
    submenu->setSearchText(QStringLiteral("second"));
    menus.searchNotes(*submenu, notes);
    EXPECT_EQ(menusTestOutline(submenu->displayedItems()), QStringList{QStringLiteral("Second")});
}

TEST_F(DestinationMenusTests, RecentNotesSkipProjectsThatAreNotOffered) {
    sources.publishSidebarItems({menusTestProject(work, QStringLiteral("Work plans"))});
    EXPECT_EQ(menusTestOutline(menus.recentlyEditedMenuItems(std::nullopt)), QStringList{QStringLiteral("No recently edited notes [label]")});
    Preferences::set(QVariant(QVariantList{garden.sections().at(0).propertyDictionaryExcludingChildren()}),
                     PreferenceKey(QStringLiteral("recentlyEditedSections"), true));
    EXPECT_EQ(menus.recentlyEditedMenuItems(std::nullopt).size(), 1);  // still the placeholder: Garden is not offered
    EXPECT_TRUE(menus.recentlyEditedMenuItems(QStringLiteral("x")).isEmpty());
}
