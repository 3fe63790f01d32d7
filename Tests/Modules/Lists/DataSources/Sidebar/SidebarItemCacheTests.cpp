/*
 * Stores a tree of sidebar items as a binary property list under a shared root folder and reads it
 * back. The helpers place raw values at the path the cache itself reports, so that reading can be
 * tested apart from writing. A missing file or one with an unexpected structure reads as no items,
 * whereas bytes that do not parse raise an exception, so callers have to expect both. Parent links
 * are set up again on reading.
 */
#include "DataSources/Sidebar/SidebarItemCache.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include "DataSources/Sidebar/SidebarItem.h"
#include "Platform/Values/PropertyList.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

class SidebarItemCacheTests : public ::testing::Test {
protected:
    QUrl root() const { return QUrl::fromLocalFile(m_folder.path()); }
    QString filePath() const { return SidebarItemCache::cachedSidebarItemInfoURL(root()).toLocalFile(); }
    void writeRaw(const QVariant &value) const {
        // The scratch folder starts without the subfolders of the cache path, so they are made
        // before the file is written.
        QDir().mkpath(QFileInfo(filePath()).absolutePath());
        platform::writePropertyListFile(filePath(), value, platform::PropertyListFormat::binary);
    }
    testsupport::ScratchFolder m_folder;
};

} // namespace

TEST_F(SidebarItemCacheTests, FileLiesInTheSharedRootsCachedInfo) {
    EXPECT_EQ(filePath(), m_folder.path() + QStringLiteral("/DerivedInfo/CachedInfo/SidebarItems.plist"));
}

TEST_F(SidebarItemCacheTests, MissingWrongShapeAndEmptyFilesReadAsEmpty) {
    // No file has been written yet, so this is the missing case; the loop then overwrites one file
    // with each shape in turn.
    EXPECT_TRUE(SidebarItemCache::loadCachedSidebarItemInfo(root()).isEmpty());
    for (const QVariant &value : {QVariant(QVariantMap{{QStringLiteral("a"), 1}}),
                                  QVariant(QVariantList{QStringLiteral("x"), QStringLiteral("y")}), QVariant(QVariantList())}) {
        writeRaw(value);
        EXPECT_TRUE(SidebarItemCache::loadCachedSidebarItemInfo(root()).isEmpty());
    }
}

TEST_F(SidebarItemCacheTests, GarbageIsAThrownParseError) {
    QDir().mkpath(QFileInfo(filePath()).absolutePath());
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Begins with the signature of a binary property list, so the file looks right at first and
    // fails only when its body is parsed.
    file.write("bplist00 not really");
    // Closing flushes the buffered bytes, so that the load below sees them on disk.
    file.close();
    EXPECT_ANY_THROW((void)SidebarItemCache::loadCachedSidebarItemInfo(root()));
}

TEST_F(SidebarItemCacheTests, ThreeLevelTreeRoundTripsAsBinaryPropertyList) {
    auto header = SidebarItem::header(QStringLiteral("Projects"), QStringLiteral("H"));
    auto category = SidebarItem::withTitle(QStringLiteral("Work"), QStringLiteral("C"), std::nullopt, nullptr);
    category->setType(SidebarItemType::plain(SidebarItemType::Kind::category));
    category->setColor(QStringLiteral("categoryBlue"));
    auto project = SidebarItem::withTitle(QStringLiteral("Plan"), QStringLiteral("P"), QStringLiteral("sidebarIconRibbon"), nullptr);
    project->setType(SidebarItemType::plain(SidebarItemType::Kind::document));
    project->setIconParameter(4);
    // An explicit false must survive the round trip and not come back as an unset flag, which the
    // optional could also hold.
    project->setIconFlag(false);
    // Builds from the inside out: the header holds the category, and the category holds the
    // project.
    category->setChildren({project});
    header->setChildren({category});
    const auto overview = SidebarItem::overviewFor(SectionType::onTheOndrix, QStringLiteral("O"));
    SidebarItemCache::storeCachedSidebarItemInfo(root(), {overview, header});

    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Checks the signature on disk, because a property list in XML form could pass the reading
    // checks as well.
    EXPECT_TRUE(file.readAll().startsWith("bplist00"));

    const auto items = SidebarItemCache::loadCachedSidebarItemInfo(root());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0)->type(), SidebarItemType::overview(SectionType::onTheOndrix));
    EXPECT_EQ(items.at(0)->parent(), nullptr);
    EXPECT_EQ(items.at(1)->propertyDictionary(), header->propertyDictionary());
    const auto readProject = items.at(1)->children().at(0)->children().at(0);
    // The link must lead to the node read from the file, not to the category built above.
    EXPECT_EQ(readProject->parent(), items.at(1)->children().at(0));
    EXPECT_EQ(readProject->iconParameter(), 4.0f);
    EXPECT_EQ(readProject->iconFlag(), false);

    // A second write replaces the whole file.
    SidebarItemCache::storeCachedSidebarItemInfo(root(), {project});
    const auto again = SidebarItemCache::loadCachedSidebarItemInfo(root());
    // The project was nested two levels deep before. Stored alone it becomes the only root, and
    // nothing of the first write is left.
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.at(0)->identifier(), QStringLiteral("P"));
}

// Written by Python's plistlib, an independent writer of binary property lists.
TEST_F(SidebarItemCacheTests, ReadsAFileWrittenByAnotherWriter) {
    // QFile::copy() neither creates folders nor overwrites an existing file, so the target folder
    // is made first and must not hold the file yet.
    QDir().mkpath(QFileInfo(filePath()).absolutePath());
    // The environment variable has to name the source folder. If it is unset the path starts at
    // "/Tests" and the assertion fails.
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") +
                                QStringLiteral("/Tests/Modules/Lists/DataSources/Sidebar/Fixtures/SidebarItems.plist"),
                            filePath()));
    const auto items = SidebarItemCache::loadCachedSidebarItemInfo(root());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0)->type(), SidebarItemType::overview(SectionType::onTheOndrix));
    EXPECT_EQ(items.at(0)->color(), QStringLiteral("accentColor"));
    const auto header = items.at(1);
    ASSERT_EQ(header->children().size(), 3);
    const auto category = header->children().at(0);
    EXPECT_EQ(category->type(), SidebarItemType::plain(SidebarItemType::Kind::category));
    EXPECT_EQ(category->color(), QStringLiteral("#3d7aff"));
    ASSERT_EQ(category->children().size(), 2);
    const auto plans = category->children().at(0);
    EXPECT_EQ(plans->iconParameter(), 12.0f);
    EXPECT_EQ(plans->iconFlag(), true);
    // The file comes from a writer that knows nothing of these classes, so the parent link has to
    // be derived from the nesting.
    EXPECT_EQ(plans->parent(), category);
    EXPECT_TRUE(category->children().at(1)->isHidden());
    // An icon name that is absent reads as no value, not as an empty text.
    EXPECT_EQ(header->children().at(1)->iconName(), std::nullopt);
    // An unknown overview number falls back to the default type, and the other items of the file
    // still load.
    EXPECT_EQ(header->children().at(2)->type(), SidebarItemType());  // "overview:7" reads as custom
}
