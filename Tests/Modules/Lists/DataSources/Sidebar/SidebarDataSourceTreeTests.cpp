/*
 * Runs the sidebar tree over a real UI database: tests write categories, projects, relationships
 * and smart overviews, ask the data source for its roots and compare identifiers level by level.
 * The built tree is kept between calls until clearCache(), a filter change or a save that matters
 * to it drops it. The fixture's update handler records those drops in drops and lastSource, so
 * tests reset the count after their own setup and before the step they measure. After a drop the
 * next request builds the tree again, mostly from the same node objects.
 */
#include "DataSources/Sidebar/SidebarDataSource.h"

#include <gtest/gtest.h>
#include "DataSources/Sidebar/SidebarItem.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCategories.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"
#include "OrvexFoundation/Dates/DatesTestSupport.h"
#include "Platform/Notifications/NotificationCenter.h"

using namespace ondrix;

namespace {

// Covers a single level; children are left out and need a call of their own.
QStringList sidebarIdentifiers(const QList<SidebarItemPtr> &items) {
    QStringList result;
    for (const auto &item : items)
        result.append(item->identifier());
    return result;
}

/// A real library in a scratch folder with a sidebar over its UI database
/// that counts the drops its update handler hears.
class SidebarTreeTests : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    void SetUp() override {
        UIDatabaseQueryFixture::SetUp();
        // Started, so that saves post their did-save notifications.
        manager->awake();
        manager->start(false);
        sidebar = std::make_shared<SidebarDataSource>(manager);
        // The handler captures the fixture itself, so the data source must not live longer than
        // the test. TearDown() lets go of it for that reason too.
        sidebar->setUpdateHandler([this](const Context &context) {
            ++drops;
            lastSource = context.source();
        });
    }
    void TearDown() override {
        // The data source was built on the manager, so the fixture gives up its reference before
        // the base class tears the library down.
        sidebar.reset();
        UIDatabaseQueryFixture::TearDown();
    }

    // Without a parent the category becomes a root of the tree. Tests that depend on the did-save
    // notification call commit() after writing.
    Category writeCategory(const char *identifier, const char *name, std::optional<QString> parent = std::nullopt,
                           float priority = 0) {
        Category result(s(identifier), s(name));
        result.setParentIdentifier(parent);
        result.setPriority(priority);
        ondrix::update(*database, result);
        return result;
    }
    CategoryRelationship place(const char *identifier, const Category &category, const Document &document, float priority = 0) {
        CategoryRelationship result(category, document, priority);
        // Replaces the identifier with a known one, so that a test can tell by name which
        // relationships are left.
        result.setIdentifier(s(identifier));
        ondrix::update(*database, result);
        return result;
    }
    Document writeProject(const char *identifier, const char *title, DocumentStatus status = DocumentStatus::ongoing,
                          bool hidden = false) {
        Document result = project(s(identifier), s(title));
        result.setStatus(status);
        result.setIsHidden(hidden);
        write(result);
        return result;
    }
    // Titles count down as the identifiers count up, and the equal priority leaves the order to
    // the title. With five, S0 is "Plan 25" and S4 is "Plan 5", so S4 comes first. Compared as
    // plain text, "Plan 5" would come after "Plan 25" and S4 would be last.
    void writeOverviews(int count) {
        for (int index = 0; index < count; ++index) {
            SmartOverview overview(QStringLiteral("S%1").arg(index), QStringLiteral("Plan %1").arg((count - index) * 5));
            overview.setPriority(1);
            ondrix::update(*database, overview);
        }
    }
    SidebarItemPtr root(const QString &identifier) { return sidebar->sidebarItem(identifier, sidebar->sidebarItems()); }

    std::shared_ptr<SidebarDataSource> sidebar;
    int drops = 0;
    std::shared_ptr<const void> lastSource;
};

} // namespace

TEST_F(SidebarTreeTests, SmartOverviewsMoveUnderTheirOwnHeaderFromSixOn) {
    // Pins the date, time zone and language, so that titles and sorting do not depend on the
    // machine.
    const datestest::PinnedWorld world(datestest::utc(2026, 5, 1), "UTC", "en_US");
    const struct {
        int count;
        // Children expected under the first root, whereas roots holds the top level itself. With
        // five overviews they stand among the built-in items before the trash; with six they leave
        // that list for a second root.
        QStringList overviewHeader;
        QStringList roots;
    } cases[] = {
        {5,
         {s("onTheOndrixItemIdentifier"), s("todayItemIdentifier"), s("searchAllItemIdentifier"), s("S4"), s("S3"), s("S2"),
          s("S1"), s("S0"), s("trashItemIdentifier")},
         {s("overviewHeaderItemIdentifier")}},
        {6,
         {s("onTheOndrixItemIdentifier"), s("todayItemIdentifier"), s("searchAllItemIdentifier"), s("trashItemIdentifier")},
         {s("overviewHeaderItemIdentifier"), s("savedHeaderItemItemIdentifier")}},
    };
    for (const auto &c : cases) {
        writeOverviews(c.count);   // "Plan 1" … numbers compared as numbers
        // Without this the second round would compare against the tree kept from the first. That
        // round also rewrites S0 to S4 with new titles and adds S5.
        sidebar->clearCache(ChangeContext());
        const QList<SidebarItemPtr> roots = sidebar->sidebarItems();
        EXPECT_EQ(sidebarIdentifiers(roots), c.roots) << c.count;
        EXPECT_EQ(sidebarIdentifiers(roots.front()->children()), c.overviewHeader) << c.count;
        // The saved header exists only in the round of six, so index 1 would be out of range for
        // five.
        if (c.count >= 6) {
            EXPECT_EQ(sidebarIdentifiers(roots.at(1)->children()),
                      (QStringList{s("S5"), s("S4"), s("S3"), s("S2"), s("S1"), s("S0")}));
        }
    }
}

TEST_F(SidebarTreeTests, CategoriesHoldProjectsThenTheirArchiveThenSubcategories) {
    const datestest::PinnedWorld world(datestest::utc(2026, 5, 1), "UTC", "en_US");
    const Category work = writeCategory("C", "Work");
    const Category sub = writeCategory("S", "Sub", s("C"));
    const Document archived = writeProject("A", "Archived", DocumentStatus::archived);
    const Document ongoing = writeProject("B", "Ongoing");
    const Document inner = writeProject("I", "Inner", DocumentStatus::archived);
    // This project is in no category either, but it gets no node at all, as the last check shows.
    // The two "Notes" projects do appear under the other header.
    writeProject("General", "General");
    writeProject("N10", "Notes 10");
    writeProject("N9", "Notes 9");
    place("R1", work, archived);
    place("R2", work, ongoing);
    place("R3", sub, inner);

    const QList<SidebarItemPtr> roots = sidebar->sidebarItems();
    EXPECT_EQ(sidebarIdentifiers(roots), (QStringList{s("overviewHeaderItemIdentifier"), s("C"), s("otherHeaderItemIdentifier")}));
    const SidebarItemPtr category = roots.at(1);
    // The archived project is not listed directly: it moves into the archive_C node, which stands
    // after the ongoing projects and before the subcategories.
    EXPECT_EQ(sidebarIdentifiers(category->children()), (QStringList{s("B"), s("archive_C"), s("S")}));
    EXPECT_EQ(category->parent(), nullptr);
    EXPECT_EQ(sidebarIdentifiers(category->children().at(1)->children()), QStringList{s("A")});
    const SidebarItemPtr subNode = category->children().at(2);
    EXPECT_EQ(subNode->parent(), category);
    const SidebarItemPtr innerNode = sidebar->sidebarItem(s("I"));
    ASSERT_TRUE(innerNode);
    // The only project in the subcategory is archived, so the subcategory gets an archive node of
    // its own, named after its identifier.
    EXPECT_EQ(innerNode->parent()->identifier(), s("archive_S"));
    // The node lies below archive_S, S and C, yet its level is 2, so a level is not the plain
    // count of ancestors.
    EXPECT_EQ(innerNode->level(), 2);
    EXPECT_EQ(roots.at(2)->title(), s("Other Projects"));
    // Written as N10 first and N9 second, but sorted by title with numbers compared by value: 9
    // comes before 10.
    EXPECT_EQ(sidebarIdentifiers(roots.at(2)->children()), (QStringList{s("N9"), s("N10")}));
    EXPECT_FALSE(sidebar->sidebarItem(s("General")));
}

TEST_F(SidebarTreeTests, TheOtherProjectsHeaderShowsOnlyWithAVisibleChild) {
    // The rounds share one database and build on each other. The first leaves a hidden project,
    // the second adds an archived one that makes the header appear, and the third puts everything
    // into a category so that it goes again.
    const struct {
        const char *name;
        bool archivedToo;
        bool categoryHoldsAll;
        bool shown;
    } cases[] = {
        {"all hidden", false, false, false},
        {"all hidden, one archived", true, false, true},
        {"a category holds every project", false, true, false},
    };
    int round = 0;
    for (const auto &c : cases) {
        // Keeps the identifiers of the rounds apart: 1H, then 2H and 2A, then 3H.
        const QString prefix = QString::number(++round);
        const Document hidden = writeProject((prefix + s("H")).toUtf8().constData(), "Hidden", DocumentStatus::ongoing, true);
        if (c.archivedToo)
            writeProject((prefix + s("A")).toUtf8().constData(), "Old", DocumentStatus::archived);
        if (c.categoryHoldsAll) {
            const Category all = writeCategory("ALL", "All");
            // The query also returns projects of earlier rounds. If 2A were left out, its archive
            // would keep the header visible.
            for (const Document &document : documents(*database, std::nullopt, {}, 0, DocumentParts::document))
                place(("R" + document.identifier()).toUtf8().constData(), all, document);
        }
        sidebar->clearCache(ChangeContext());
        const QStringList roots = sidebarIdentifiers(sidebar->sidebarItems());
        EXPECT_EQ(roots.contains(s("otherHeaderItemIdentifier")), c.shown) << c.name;
        if (c.archivedToo) {
            // The archive of projects without a category is called archive_other and comes last,
            // as the one node here that makes the header show.
            EXPECT_EQ(sidebarIdentifiers(sidebar->otherHeaderItem()->children()).last(), s("archive_other")) << c.name;
        }
        // As long as there are no categories the header reads "Projects"; the category test above
        // sees "Other Projects".
        if (!c.categoryHoldsAll) {
            EXPECT_EQ(sidebar->otherHeaderItem()->title(), s("Projects")) << c.name;
        }
    }
}

TEST_F(SidebarTreeTests, ADuplicateRelationshipIsRepairedWhereTheTreeShowsTheProject) {
    // The priorities put First before Second, so Plans is met under First and R2 becomes the
    // duplicate.
    const Category first = writeCategory("C1", "First", std::nullopt, 0);
    const Category second = writeCategory("C2", "Second", std::nullopt, 1);
    const Document plans = writeProject("P", "Plans");
    const Document general = writeProject("General", "General");
    place("R1", first, plans);
    place("R2", second, plans);
    // General is in one category only, yet its relationship is reported in the same words and
    // removed as well.
    place("R3", second, general);
    // Commits the setup before the counter is reset, so any drop counted later must come from the
    // repair.
    commit();
    drops = 0;

    // The repair happens while the tree is being built, so the capture has to start before
    // sidebarItems().
    librarytests::LogCapture log;
    const QList<SidebarItemPtr> roots = sidebar->sidebarItems();
    EXPECT_EQ(sidebarIdentifiers(roots.at(1)->children()), QStringList{s("P")});
    EXPECT_TRUE(roots.at(2)->children().isEmpty());
    EXPECT_TRUE(log.text().contains(s("Encountered a duplicate relationship from Plans (P) to Second, repairing...")))
        << log.text().toStdString();
    EXPECT_TRUE(log.text().contains(s("Encountered a duplicate relationship from General (General) to Second, repairing...")));
    // The project stays where it is shown; only the unused relationships went.
    QStringList kept;
    for (const CategoryRelationship &relationship : categoryRelationships(*database, std::nullopt))
        kept.append(relationship.identifier());
    EXPECT_EQ(kept, QStringList{s("R1")});
    // The repair has saved its deletions itself and leaves nothing pending for a later commit.
    EXPECT_FALSE(hasChanges());
    // The repair's own save leaves the tree as built: nothing dropped, no rebuild.
    EXPECT_EQ(drops, 0);
    EXPECT_EQ(sidebar->sidebarItems(), roots);
}

TEST_F(SidebarTreeTests, SavesDropTheTreeByWhatTheyChanged) {
    using Mutate = void (*)(SaveInfo &);
    // Each case fills one kind of change into an otherwise empty save, so a failure names the
    // exact set that was handled differently.
    const struct {
        const char *name;
        Mutate mutate;
        bool drops;
    } cases[] = {
        {"project updated", [](SaveInfo &i) { i.document.updated.insert(QStringLiteral("D")); }, true},
        {"category renamed", [](SaveInfo &i) { i.category.updated.insert(QStringLiteral("C")); }, true},
        {"relationship deleted", [](SaveInfo &i) { i.categoryRelationship.deleted.insert(QStringLiteral("R")); }, true},
        {"smart overview added", [](SaveInfo &i) { i.smartOverview.inserted.insert(QStringLiteral("S")); }, true},
        {"note added", [](SaveInfo &i) { i.section.inserted.insert(QStringLiteral("N")); }, true},
        {"note deleted", [](SaveInfo &i) { i.section.deleted.insert(QStringLiteral("N")); }, true},
        {"note hidden", [](SaveInfo &i) { i.section.changedHiddenStatus.insert(QStringLiteral("N")); }, true},
        {"note onto the list", [](SaveInfo &i) { i.section.changedOnTheOndrixStatus.insert(QStringLiteral("N")); }, true},
        {"note text edited", [](SaveInfo &i) {
             // An edit of the text marks the note and its paragraph as updated, but no note was
             // added, deleted, hidden or put onto the list, so the tree can stay.
             i.section.updated.insert(QStringLiteral("N"));
             i.section.containingChangedParagraphs.insert(QStringLiteral("N"));
             i.paragraph.updated.insert(QStringLiteral("P"));
         }, false},
        {"tag added", [](SaveInfo &i) { i.tag.inserted.insert(QStringLiteral("T")); }, false},
    };
    // Serves as an identity only: the handler must report this very object, and its number plays
    // no part.
    const auto source = std::make_shared<int>(0);
    for (const auto &c : cases) {
        (void)sidebar->sidebarItems();
        // Reset after the tree is built, so that only the save posted below is counted.
        drops = 0;
        lastSource.reset();
        auto info = std::make_shared<SaveInfo>(SaveContext(source, {}, ContextFlags()));
        c.mutate(*info);
        // Posted by hand with the database as sender and no real save behind it, which gives full
        // control over the contents of the save information.
        platform::NotificationCenter::defaultCenter().post(
            UIDatabase::didSaveNotification, database.get(),
            {{saveInfoKey(), QVariant::fromValue(std::shared_ptr<const SaveInfo>(info))}});
        EXPECT_EQ(drops, c.drops ? 1 : 0) << c.name;
        if (c.drops) {
            EXPECT_EQ(lastSource, source) << c.name;
        }

        // The same save exempting this data source drops nothing.
        (void)sidebar->sidebarItems();
        drops = 0;
        // The second argument names the objects the save exempts. With the data source among them,
        // even changes that dropped the tree a moment ago have no effect.
        auto exempt = std::make_shared<SaveInfo>(SaveContext(source, {sidebar}, ContextFlags()));
        c.mutate(*exempt);
        platform::NotificationCenter::defaultCenter().post(
            UIDatabase::didSaveNotification, database.get(),
            {{saveInfoKey(), QVariant::fromValue(std::shared_ptr<const SaveInfo>(exempt))}});
        EXPECT_EQ(drops, 0) << c.name;
    }
    // No save information at all is ignored.
    platform::NotificationCenter::defaultCenter().post(UIDatabase::didSaveNotification, database.get(), {});
    EXPECT_EQ(drops, 0);
}

TEST_F(SidebarTreeTests, ARealSaveDropsTheTreeAndRebuildsWithTheSameNodes) {
    const Category work = writeCategory("C", "Work");
    const Document archived = writeProject("A", "Old", DocumentStatus::archived);
    const Document plans = writeProject("P", "Plans");
    place("R1", work, archived);
    place("R2", work, plans);
    commit();
    drops = 0;
    const QList<SidebarItemPtr> before = sidebar->sidebarItems();
    // Fetched before the rename, for comparison with the archive node of the rebuilt tree.
    const SidebarItemPtr archiveBefore = sidebar->sidebarItem(s("archive_C"));

    // The copy keeps the identifier "C", so this updates the existing category instead of adding
    // another.
    Category renamed = work;
    renamed.setName(s("Job"));
    ondrix::update(*database, renamed);
    commit();
    EXPECT_EQ(drops, 1);
    const QList<SidebarItemPtr> after = sidebar->sidebarItems();
    // The lists hold shared pointers, so equality means identical objects and not merely equal
    // contents. Nodes held from the earlier tree therefore show the new title.
    EXPECT_EQ(after, before);   // the same node objects
    EXPECT_EQ(after.at(1)->title(), s("Job"));
    // Plans is the ongoing project, so it is the first child and the archive follows it.
    EXPECT_EQ(sidebar->sidebarItem(s("P")), before.at(1)->children().at(0));
    EXPECT_NE(sidebar->sidebarItem(s("archive_C")), archiveBefore);   // archives are made anew
}

TEST_F(SidebarTreeTests, TheFilterDropsTheTreeOnlyWhenItChanges) {
    (void)sidebar->sidebarItems();
    sidebar->setFilter(std::nullopt);   // none to none still drops
    EXPECT_EQ(drops, 1);
    // With no context given, the data source names itself as the source of the drop.
    EXPECT_EQ(lastSource.get(), sidebar.get());
    sidebar->setFilter(CompoundFilter());
    EXPECT_EQ(drops, 2);
    EXPECT_TRUE(sidebar->sidebarItem(s("searchAllItemIdentifier"))->filter());
    // Given a context, setting an equal filter drops nothing. The call without one above drops
    // even when the filter stays none.
    sidebar->setFilter(CompoundFilter(), ChangeContext());
    EXPECT_EQ(drops, 2);
}

TEST_F(SidebarTreeTests, LookupTriesALevelBeforeTheLevelsBelow) {
    // Called with an identifier only, the lookup searches the data source's own tree, here finding
    // a node on the second level.
    const SidebarItemPtr bin = sidebar->sidebarItem(s("trashItemIdentifier"));
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->parent()->identifier(), s("overviewHeaderItemIdentifier"));
    const SidebarItemPtr deep = SidebarItem::withTitle(s("deep"), s("X"), std::nullopt, nullptr);
    const SidebarItemPtr holder = SidebarItem::withTitle(s("holder"), s("H"), std::nullopt, nullptr);
    holder->setChildren({deep});
    const SidebarItemPtr shallow = SidebarItem::withTitle(s("shallow"), s("X"), std::nullopt, nullptr);
    const SidebarItemPtr twin = SidebarItem::withTitle(s("twin"), s("X"), std::nullopt, nullptr);
    // The holder comes first and has an "X" below it, but the whole top level is tried before any
    // children, so shallow wins. It also wins over twin, which has the same identifier but stands
    // later in the list.
    EXPECT_EQ(sidebar->sidebarItem(s("X"), QList<SidebarItemPtr>{holder, shallow, twin}), shallow);
    EXPECT_EQ(sidebar->sidebarItem(s("X"), QList<SidebarItemPtr>{holder}), deep);
    EXPECT_EQ(sidebar->sidebarItem(s("X"), QList<SidebarItemPtr>{}), nullptr);
}
