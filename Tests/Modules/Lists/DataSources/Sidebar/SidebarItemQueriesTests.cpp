/*
 * Checks the questions a sidebar node answers from its type, title and place in the tree:
 * visibility, ancestry, archive state, category, level, link, description and user activity. Trees
 * are built from the leaves up with node(), and setChildren() also gives each child the parent
 * that the upward queries follow. Nothing here needs a library or a database.
 */
#include "DataSources/Sidebar/SidebarItem.h"

#include <gtest/gtest.h>
#include "Models/InternalLink.h"
#include "Platform/Values/UserActivity.h"

using namespace ondrix;

namespace {

// Leaving out the title keeps the node untitled, which the fallback cases for links and debug text
// rely on.
SidebarItemPtr node(const char *identifier, SidebarItemType::Kind kind, QList<SidebarItemPtr> children = {},
                    std::optional<QString> title = std::nullopt) {
    auto item = SidebarItem::create();
    item->setIdentifier(QString::fromLatin1(identifier));
    item->setType(SidebarItemType::plain(kind));
    item->setTitle(title);
    item->setChildren(children);
    return item;
}

using K = SidebarItemType::Kind;

} // namespace

TEST(SidebarItemQueriesTests, VisibilityAndAncestry) {
    const SidebarItemPtr a = node("A", K::custom);
    a->setIsHidden(true);
    const SidebarItemPtr b = node("B", K::custom);
    const SidebarItemPtr c = node("C", K::custom);
    const SidebarItemPtr d = node("D", K::custom);
    a->setChildren({c});
    b->setChildren({d});
    const SidebarItemPtr r = node("R", K::custom, {a, b});
    EXPECT_EQ(r->childCount(), 2);
    EXPECT_EQ(r->visibleChildCount(), 1);
    EXPECT_EQ(r->visibleChildren(), QList<SidebarItemPtr>{b});
    // The representation nests identifiers for the whole tree, so hidden A and its child C are in
    // it although visibleChildren() leaves A out.
    EXPECT_EQ(r->identifierRepresentation(),
              (SidebarItemIdentifierRepresentation{"R", {{"A", {{"C", {}}}}, {"B", {{"D", {}}}}}}));
    EXPECT_TRUE(r->contains(d));
    EXPECT_TRUE(r->isAncestor(d));
    EXPECT_TRUE(d->isDescendant(r));
    EXPECT_FALSE(d->isChild({a}));
    // isChild() takes a list, and one match is enough. D is not below A but is below R, two levels
    // up, so {a, r} holds while {a} and the empty list do not.
    EXPECT_TRUE(d->isChild({a, r}));
    EXPECT_FALSE(d->isChild({}));
    EXPECT_FALSE(d->isAncestor(r));
}

TEST(SidebarItemQueriesTests, ArchivesAndCategoriesAbove) {
    const SidebarItemPtr project = node("P", K::document);
    const SidebarItemPtr archive = node("archive_S", K::archive, {project});
    const SidebarItemPtr sub = node("S", K::category, {archive});
    const SidebarItemPtr top = node("C", K::category, {sub});
    const SidebarItemPtr header = node("H", K::header, {top});
    EXPECT_TRUE(project->isArchived());
    // The nearest category above wins and the archive between is passed over: P sits in archive_S,
    // then S, then C, so the answer is S. A category answers with itself, and a header with no
    // category above has none.
    EXPECT_EQ(project->categoryIdentifier(), QStringLiteral("S"));
    // Only the categories S and C count; the archive and the header add nothing.
    EXPECT_EQ(project->level(), 2);
    EXPECT_EQ(top->categoryIdentifier(), QStringLiteral("C"));
    EXPECT_EQ(header->categoryIdentifier(), std::nullopt);
    // Moving the project straight under S must replace its parent, because the archived state is
    // read from where the node is now.
    sub->setChildren({project});
    EXPECT_FALSE(project->isArchived());
}

TEST(SidebarItemQueriesTests, LinksDescriptionsAndActivities) {
    const SidebarItemPtr searchAll = SidebarItem::searchAll(QStringLiteral("Search All Projects"), QStringLiteral("searchAllItemIdentifier"));
    ASSERT_TRUE(searchAll->internalLink());
    EXPECT_EQ(searchAll->internalLink()->urlString(), InternalLink::search(QStringLiteral("Search All Projects"), QString()).urlString());
    EXPECT_EQ(searchAll->internalLink()->propertyDictionary(), InternalLink::search(QStringLiteral("Search All Projects"), QString()).propertyDictionary());
    const SidebarItemPtr untitled = node("P", K::document);
    // A link needs a title, so an untitled document falls back to "Untitled".
    EXPECT_EQ(untitled->internalLink()->propertyDictionary(), InternalLink::document(QStringLiteral("Untitled"), QStringLiteral("P")).propertyDictionary());
    EXPECT_FALSE(node("C", K::category)->internalLink());

    EXPECT_EQ(node("C", K::category, {}, QStringLiteral("Work"))->entityDescription(), QStringLiteral("Category"));
    EXPECT_EQ(node("X", K::custom)->entityDescription(), QStringLiteral("Item"));
    const SidebarItemPtr tree = node("R", K::custom, {node("A", K::custom, {}, QStringLiteral("a"))});
    // Each level indents by two spaces, a missing title prints as nil, and each line ends with a
    // line break.
    EXPECT_EQ(tree->debugDescription(), QStringLiteral("nil - R\n  Optional(\"a\") - A\n"));

    EXPECT_FALSE(SidebarItem::trash(QStringLiteral("trashItemIdentifier"))->userActivity());
    const auto project = node("P", K::document, {}, QStringLiteral("Plans"))->userActivity();
    ASSERT_TRUE(project);
    EXPECT_EQ(project->activityType, QStringLiteral("com.tarvelo.ondrix.activity.openProject"));
    EXPECT_EQ(project->title, QStringLiteral("Show Notes in Plans"));
    EXPECT_EQ(project->userInfo.value(QStringLiteral("documentIdentifier")), QStringLiteral("P"));
    EXPECT_EQ(project->requiredUserInfoKeys, QSet<QString>{QStringLiteral("documentIdentifier")});
    EXPECT_EQ(project->persistentIdentifier, QStringLiteral("P"));
    // The smart overview's activity carries no userInfo, unlike the project's, which must name its
    // document.
    const auto today = node("todayItemIdentifier", K::smartOverview)->userActivity();
    EXPECT_EQ(today->activityType, QStringLiteral("com.tarvelo.ondrix.activity.openTodayOverview"));
    EXPECT_TRUE(today->userInfo.isEmpty());
    EXPECT_TRUE(today->isEligibleForSearch && today->isEligibleForHandoff);
}
