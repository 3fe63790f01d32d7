#include "Sources/Destinations/DestinationSources.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include "DataSources/Sidebar/SidebarItem.h"
#include "DataSources/Sidebar/SidebarItemCache.h"
#include "LibraryManager/Models/SettingsParts/CategoryColor.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Extensions/OndrixSharingExtension/Sources/Destinations/DestinationsTestSupport.h"
#include "Sources/Destinations/StringMatcher.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using destinationtests::ScratchLibrary;

namespace {

SidebarItemPtr sourcesTestNode(SidebarItemType::Kind kind, const QString &identifier, bool hidden = false,
                               QList<SidebarItemPtr> children = {}) {
    auto item = SidebarItem::withTitle(identifier, identifier, std::nullopt, nullptr);
    item->setType(SidebarItemType::plain(kind));
    item->setIsHidden(hidden);
    item->setChildren(children);
    return item;
}

// One space of indent per depth in the tree.
QStringList sourcesTestOutline(const QList<SidebarItemPtr> &items, int depth = 0) {
    QStringList outline;
    for (const auto &item : items) {
        outline.append(QString(depth, QLatin1Char(' ')) + item->identifier());
        outline.append(sourcesTestOutline(item->children(), depth + 1));
    }
    return outline;
}

using Kind = SidebarItemType::Kind;

} // namespace

TEST(DestinationSourcesTests, OnlyVisibleProjectsAndWhatHoldsThemRemain) {
    const QList<SidebarItemPtr> tree{
        sourcesTestNode(Kind::searchAll, QStringLiteral("search")),
        sourcesTestNode(Kind::header, QStringLiteral("Projects"), false,
                        {sourcesTestNode(Kind::category, QStringLiteral("Work"), false,
                                         {sourcesTestNode(Kind::document, QStringLiteral("Plan")),
                                          sourcesTestNode(Kind::document, QStringLiteral("Secret"), true)}),
                         sourcesTestNode(Kind::category, QStringLiteral("Empty"), false,
                                         {sourcesTestNode(Kind::document, QStringLiteral("Gone"), true)}),
                         sourcesTestNode(Kind::archive, QStringLiteral("archive_other"), false,
                                         {sourcesTestNode(Kind::document, QStringLiteral("Old"))}),
                         sourcesTestNode(Kind::document, QStringLiteral("Loose"))}),
        sourcesTestNode(Kind::header, QStringLiteral("Hidden only"), false,
                        {sourcesTestNode(Kind::category, QStringLiteral("All hidden"), false,
                                         {sourcesTestNode(Kind::document, QStringLiteral("H"), true)})}),
        sourcesTestNode(Kind::document, QStringLiteral("Top")),
    };
    DestinationSources sources;
    sources.publishSidebarItems(tree);
    ASSERT_TRUE(sources.sidebarItems());
    EXPECT_EQ(sourcesTestOutline(*sources.sidebarItems()),
              (QStringList{QStringLiteral("Projects"), QStringLiteral(" Work"), QStringLiteral("  Plan"), QStringLiteral(" Loose"),
                           QStringLiteral("Top")}));
}

TEST(DestinationSourcesTests, AMissingOrBrokenCacheStillPublishesAnEmptyList) {
    ScratchLibrary library;
    for (const bool broken : {false, true}) {
        if (broken) {
            const QString path = SidebarItemCache::cachedSidebarItemInfoURL(library.sharedRoot()).toLocalFile();
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("bplist00 broken");
        }
        DestinationSources sources;
        int ready = 0;
        sources.whenSidebarItemsReady([&ready] { ++ready; });
        sources.fetchSidebarItems(library.sharedRoot());
        EXPECT_FALSE(sources.sidebarItems());  // never blocks: published later on the main thread
        ASSERT_TRUE(QTest::qWaitFor([&] { return sources.sidebarItems().has_value(); }, 5000)) << broken;
        EXPECT_TRUE(sources.sidebarItems()->isEmpty());
        EXPECT_EQ(ready, 1);
    }
    DestinationSources withoutLibrary;
    withoutLibrary.fetchSidebarItems(std::nullopt);
    EXPECT_TRUE(withoutLibrary.sidebarItems() && withoutLibrary.sidebarItems()->isEmpty());
}

TEST(DestinationSourcesTests, CachedTreeArrivesFiltered) {
    ScratchLibrary library;
    SidebarItemCache::storeCachedSidebarItemInfo(
        library.sharedRoot(), {sourcesTestNode(Kind::document, QStringLiteral("B")), sourcesTestNode(Kind::document, QStringLiteral("A")),
                               sourcesTestNode(Kind::smartOverview, QStringLiteral("S"))});
    DestinationSources sources;
    sources.fetchSidebarItems(library.sharedRoot());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sources.sidebarItems().has_value(); }, 5000));
    EXPECT_EQ(sourcesTestOutline(*sources.sidebarItems()), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));  // file order
}

TEST(DestinationSourcesTests, ProjectColourComesFromItsCategory) {
    auto named = sourcesTestNode(Kind::category, QStringLiteral("C1"), false, {sourcesTestNode(Kind::document, QStringLiteral("P1"))});
    named->setColor(QStringLiteral("green"));
    auto hex = sourcesTestNode(Kind::category, QStringLiteral("C2"), false, {sourcesTestNode(Kind::document, QStringLiteral("P2"))});
    hex->setColor(QStringLiteral("#0000ff"));
    auto junk = sourcesTestNode(Kind::category, QStringLiteral("C3"), false, {sourcesTestNode(Kind::document, QStringLiteral("P3"))});
    junk->setColor(QStringLiteral("not a colour"));
    DestinationSources sources;
    sources.publishSidebarItems({named, hex, junk});
    EXPECT_EQ(sources.projectColor(*named->children().at(0)), orvex::Color(50 / 255.0, 187 / 255.0, 46 / 255.0, 1));
    EXPECT_EQ(sources.projectColor(*hex->children().at(0)), orvex::Color(0, 0, 1, 1));
    EXPECT_EQ(sources.projectColor(*junk->children().at(0)), colorValue(CategoryColor::red));
    // A project item made afresh has no parent: its place in the tree tells.
    EXPECT_EQ(sources.projectColor(*sourcesTestNode(Kind::document, QStringLiteral("P2"))), orvex::Color(0, 0, 1, 1));
}

TEST(DestinationSourcesTests, RecentNotesResolveToWhatTheStoreHoldsNow) {
    ScratchLibrary library;
    Document project = Document::withIdentifier(QStringLiteral("PROJECT-1"));
    project.setTitle(QStringLiteral("Garden"));
    Section kept, hidden, deleted;
    kept.setTitle(QStringLiteral("Seeds"));
    hidden.setIsHidden(true);
    deleted.setMarkedDeleted(true);
    project.setSections({kept, hidden, deleted});
    library.store(project);

    Section recentKept = project.sections().at(0);
    recentKept.setTitle(QStringLiteral("Old title"));
    const auto resolved = DestinationSources::destination(recentKept, library.stores());
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->section().title(), QStringLiteral("Seeds"));
    EXPECT_EQ(resolved->document().title(), QStringLiteral("Garden"));
    EXPECT_FALSE(DestinationSources::destination(project.sections().at(1), library.stores()));
    EXPECT_FALSE(DestinationSources::destination(project.sections().at(2), library.stores()));
    Section elsewhere = recentKept;
    elsewhere.setStoreIdentifier(QStringLiteral("NO-SUCH-STORE"));
    EXPECT_FALSE(DestinationSources::destination(elsewhere, library.stores()));
    EXPECT_FALSE(DestinationSources::destination(recentKept, nullptr));

    project.setIsHidden(true);
    library.store(project);
    EXPECT_FALSE(DestinationSources::destination(recentKept, library.stores()));

    EXPECT_TRUE(DestinationSources::loadRecentlyEditedSections().isEmpty());
    Preferences::set(QVariant(QVariantList{recentKept.propertyDictionaryExcludingChildren()}),
                     PreferenceKey(QStringLiteral("recentlyEditedSections"), true));
    ASSERT_EQ(DestinationSources::loadRecentlyEditedSections().size(), 1);
    EXPECT_EQ(DestinationSources::loadRecentlyEditedSections().at(0).identifier(), recentKept.identifier());
}

TEST(StringMatcherTests, EveryWordMustOccurIgnoringCaseAndAccents) {
    const struct { const char *search; const char *title; bool matches; } cases[] = {
        {"cafe", "Café Plans", true}, {"PLANS caf", "Café Plans", true}, {"plans x", "Café Plans", false}, {"", "Anything", true},
        // The rule every search uses: full case folding, full width, decomposed accents.
        {"strasse", "Straße", true}, {"\uFF30\uFF2C\uFF21\uFF2E", "Plan", true}, {"cafe\u0301", "CAFE", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StringMatcher(QString::fromUtf8(c.search)).matches(QString::fromUtf8(c.title)), c.matches) << c.search;
}
