/*
 * Checks the fixed names of the built-in sidebar items, then a data source built without a library
 * manager. The second test uses one data source throughout and compares nodes from later calls
 * with those from earlier ones, so its steps depend on their order. Asking again for an identifier
 * gives back the same node object, brought up to date with the model passed in.
 */
#include "DataSources/Sidebar/SidebarDataSource.h"

#include <gtest/gtest.h>
#include "DataSources/Sidebar/BuiltInSidebarItem.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "Models/Document.h"
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(BuiltInSidebarItemTests, RawValuesAndIdentifiers) {
    EXPECT_EQ(builtInSidebarItemFromRawValue(QStringLiteral("today")), BuiltInSidebarItem::today);
    // Raw values are matched by exact case, and an unknown one gives no item instead of a default.
    EXPECT_EQ(builtInSidebarItemFromRawValue(QStringLiteral("Today")), std::nullopt);
    EXPECT_EQ(identifier(BuiltInSidebarItem::today), QStringLiteral("todayItemIdentifier"));
    EXPECT_EQ(identifier(BuiltInSidebarItem::savedHeaderItem), QStringLiteral("savedHeaderItemItemIdentifier"));
    EXPECT_EQ(identifier(BuiltInSidebarItem::scratchPad), QStringLiteral("scratchPadItemIdentifier"));
}

TEST(SidebarDataSourceTests, RebuildsReuseNodesAndRefreshThem) {
    SidebarDataSource dataSource;
    const auto first = dataSource.builtInItems({});
    ASSERT_EQ(first.size(), 4);
    EXPECT_EQ(first.at(0)->identifier(), QStringLiteral("onTheOndrixItemIdentifier"));
    EXPECT_EQ(first.at(1)->identifier(), QStringLiteral("todayItemIdentifier"));
    EXPECT_EQ(first.at(2)->identifier(), QStringLiteral("searchAllItemIdentifier"));
    EXPECT_EQ(first.at(3)->identifier(), QStringLiteral("trashItemIdentifier"));
    // The search item takes its filter from setFilter() and has none yet, while the today item
    // brings its own.
    EXPECT_FALSE(first.at(2)->filter());
    EXPECT_EQ(first.at(1)->title(), QStringLiteral("Today"));
    EXPECT_TRUE(first.at(1)->filter());

    dataSource.setFilter(CompoundFilter());
    const auto smart = SidebarItem::create();
    const auto second = dataSource.builtInItems({smart});
    ASSERT_EQ(second.size(), 5);
    // Passed items go in before the trash, so the smart item takes index 3 and the trash moves
    // from 3 to 4.
    EXPECT_EQ(second.at(3), smart);
    for (int i : {0, 1, 2})
        EXPECT_EQ(second.at(i), first.at(i));
    EXPECT_EQ(second.at(4), first.at(3));
    EXPECT_TRUE(second.at(2)->filter());
    dataSource.setFilter(std::nullopt);
    EXPECT_FALSE(dataSource.builtInItems({}).at(2)->filter());

    Document project = Document::withIdentifier(QStringLiteral("P"));
    project.setTitle(QStringLiteral("Old"));
    const auto node = dataSource.sidebarItem(project, project.identifier());
    project.setTitle(QStringLiteral("New"));
    // The node was made with the title "Old". This second call is what copies "New" into it, as
    // changing the project alone does not reach the node.
    EXPECT_EQ(dataSource.sidebarItem(project, project.identifier()), node);
    EXPECT_EQ(node->title(), QStringLiteral("New"));

    Category category(QStringLiteral("C"), QStringLiteral("Red"));
    category.setColor(QStringLiteral("categoryRed"));
    const auto categoryNode = dataSource.sidebarItem(category, category.identifier());
    category.setColor(std::nullopt);
    EXPECT_EQ(dataSource.sidebarItem(category, category.identifier()), categoryNode);
    // A refresh must also clear what the model no longer has, or the reused node would keep its
    // old red.
    EXPECT_EQ(categoryNode->color(), std::nullopt);

    EXPECT_EQ(dataSource.savedHeaderItem()->identifier(), QStringLiteral("savedHeaderItemItemIdentifier"));
    EXPECT_EQ(dataSource.savedHeaderItem(), dataSource.savedHeaderItem());
    // The saved header is one lasting object too, but it is kept apart from the nodes found by
    // identifier.
    EXPECT_FALSE(dataSource.sidebarItemsByIdentifier().contains(QStringLiteral("savedHeaderItemItemIdentifier")));
}
