/*
 * Tests the records of which mirrored file belongs to which project, both as rows of a database
 * manifest and as items of the in-memory cache loaded from them. The fixture tests send changes
 * through applyMirrorChanges into a manifest in a temporary folder, then load its rows into a
 * fresh cache, as a restart would. The remaining tests use the cache alone or the reading of type
 * names. In both places the pair of mirror and project identifies a record.
 */
#include "LibraryManager/Services/MirrorService/MirrorServiceCache.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

using testsupport::s;

class MirrorServiceCacheTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        const QUrl root = QUrl::fromLocalFile(scratch.path());
        // The manager gets no components and no services; it is needed because the manifest takes
        // it as an argument.
        manager = LibraryManager::create(RootsConfiguration::custom(root, root), QList<LibraryComponentType>{},
                                         QList<LibraryServiceType>{});
        manifest = std::make_unique<Manifest<MirrorServiceManifestEntry>>(
            QUrl::fromLocalFile(QDir(scratch.path()).filePath(QStringLiteral("Mirror Service/Mirrors.db"))), *manager);
    }

    static std::shared_ptr<LibraryMirror> mirror(const char *identifier) {
        auto made = std::make_shared<LibraryMirror>();
        made->setIdentifier(s(identifier));
        return made;
    }

    static MirrorChange change(MirrorChangeType type, const char *document, const std::shared_ptr<LibraryMirror> &in,
                               const char *file, const char *checksum, bool tombstone = false) {
        return {type, s(document), in, {MirrorServiceManifestEntryType::document, QUrl::fromLocalFile(s(file)), s(checksum), tombstone}};
    }

    [[nodiscard]] QList<MirrorServiceManifestEntry> rows() const { return manifest->entries(ManifestQuery()); }

    // Members are destroyed in reverse order, so the manifest goes first, then the manager, and
    // the temporary folder last. Declared after them, scratch would be removed while the database
    // in it is still in use.
    QTemporaryDir scratch;
    std::shared_ptr<LibraryManager> manager;
    std::unique_ptr<Manifest<MirrorServiceManifestEntry>> manifest;
};

} // namespace

// Matching is case-sensitive and has no fallback type: "Document" and the empty string both give
// nothing. The type_identity argument carries no value and only says which enumeration to read.
TEST(MirrorServiceManifestEntryTests, TypesReadOnlyTheirExactRawValues) {
    const struct { const char *text; std::optional<MirrorServiceManifestEntryType> type; } cases[] = {
        {"document", MirrorServiceManifestEntryType::document},
        {"smartOverview", MirrorServiceManifestEntryType::smartOverview},
        {"category", MirrorServiceManifestEntryType::category},
        {"categoryRelationship", MirrorServiceManifestEntryType::categoryRelationship},
        {"Document", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fromRawValue(std::type_identity<MirrorServiceManifestEntryType>(), s(c.text)), c.type) << c.text;
}

// Four changes leave three rows, because the second addition for M1 and D1 puts /m1/b.md in place
// of /m1/a.md. The update for M2 and D1 finds no row and makes one. The deletion for M1 must then
// leave M2's row for the same project alone.
TEST_F(MirrorServiceCacheTests, ChangesReplaceTheRowOfTheirPairAndDeletionsRemoveOnlyIt) {
    const auto m1 = mirror("M1");
    const auto m2 = mirror("M2");
    applyMirrorChanges(*manifest, {change(MirrorChangeType::addition, "D1", m1, "/m1/a.md", "aa"),
                                   change(MirrorChangeType::addition, "D1", m1, "/m1/b.md", "bb"),
                                   change(MirrorChangeType::update, "D1", m2, "/m2/a.md", "cc"),
                                   change(MirrorChangeType::addition, "D2", m1, "/m1/c.md", "dd")});
    ASSERT_EQ(rows().size(), 3);

    // A deletion of a pair without a row is no error.
    applyMirrorChanges(*manifest, {change(MirrorChangeType::deletion, "D1", m1, "/m1/b.md", "bb"),
                                   change(MirrorChangeType::deletion, "D9", m1, "/m1/z.md", "zz")});
    MirrorServiceCache cache;
    cache.load(rows());
    EXPECT_FALSE(cache.cachedItem(s("M1"), s("D1")));
    EXPECT_EQ(cache.cachedItem(s("M2"), s("D1"))->url, QUrl::fromLocalFile(s("/m2/a.md")));
    EXPECT_EQ(cache.cachedItem(s("M1"), s("D2"))->checksum, s("dd"));

    // Plain records carry no extensible properties.
    for (const MirrorServiceManifestEntry &row : rows()) {
        EXPECT_FALSE(row.propertyDictionary().contains(s("extensibleProperties")));
        EXPECT_FALSE(MirrorServiceManifestEntry::withPropertyDictionary(row.propertyDictionary()).extensibleProperties());
    }
}

TEST_F(MirrorServiceCacheTests, TombstonesAndOddRowsSurviveARestartAsTheyShould) {
    const auto m1 = mirror("M1");
    applyMirrorChanges(*manifest, {change(MirrorChangeType::update, "D1", m1, "/m1/Gone Project.md", "aa", true),
                                   change(MirrorChangeType::addition, "D2", m1, "/m1/Kept.md", "bb")});
    // Each odd row fails for one reason of its own: S1 has a type other than document, D3 has the
    // type in the wrong case, and D4 has the right type but a URL that is not a file's. Loading
    // passes over them without giving up on the rest, so D1 and D2 remain.
    MirrorServiceManifestEntry foreign;
    foreign.setMirror(s("M1"));
    foreign.setIdentifier(s("S1"));
    foreign.setType(s("smartOverview"));
    foreign.setPath(s("file:///m1/x"));
    MirrorServiceManifestEntry wrongCase = foreign;
    wrongCase.setIdentifier(s("D3"));
    wrongCase.setType(s("Document"));
    MirrorServiceManifestEntry notAURL = foreign;
    notAURL.setIdentifier(s("D4"));
    notAURL.setType(s("document"));
    notAURL.setPath(s("http://host/x"));
    manifest->insert({foreign, wrongCase, notAURL});

    MirrorServiceCache cache;
    cache.load(rows());
    const MirrorServiceCache::Items items = cache.cachedItems(s("M1"));
    EXPECT_EQ(QSet<QString>(items.keyBegin(), items.keyEnd()), (QSet<QString>{s("D1"), s("D2")}));
    EXPECT_TRUE(items.value(s("D1")).isTombstone);
    EXPECT_EQ(items.value(s("D1")).url.toLocalFile(), s("/m1/Gone Project.md"));
    EXPECT_FALSE(items.value(s("D2")).isTombstone);
}

TEST(MirrorServiceCacheOperationTests, ItemsAreKeptPerMirrorAndProject) {
    MirrorServiceCache cache;
    EXPECT_TRUE(cache.cachedItems(s("M1")).isEmpty());
    cache.cacheItem(s("M1"), QUrl::fromLocalFile(s("/a")), s("1"), s("D1"));
    const MirrorCachedItem second = cache.cacheItem(s("M1"), QUrl::fromLocalFile(s("/b")), s("2"), s("D1"));
    EXPECT_EQ(cache.cachedItems(s("M1")).size(), 1);
    EXPECT_EQ(cache.cachedItem(s("M1"), s("D1")), second);
    // The project comes first and the mirror second here, the reverse of cachedItem. Both are
    // strings, so swapped arguments compile and simply find nothing. An unknown pair gives an
    // empty result, a known one the item that was removed.
    EXPECT_FALSE(cache.removeCachedItem(s("D9"), s("M1")));
    EXPECT_FALSE(cache.removeCachedItem(s("D1"), s("M2")));
    EXPECT_EQ(cache.removeCachedItem(s("D1"), s("M1")), second);
    EXPECT_TRUE(cache.cachedItems(s("M1")).isEmpty());
    cache.cacheItem(s("M2"), QUrl::fromLocalFile(s("/c")), s("3"), s("D1"));
    cache.removeCachedItems(s("M2"));
    EXPECT_FALSE(cache.cachedItem(s("M2"), s("D1")));
}

// The lookup from a file to its projects must follow every operation that changes an item, or it
// would go on naming a project that has moved to another file. It is kept per mirror: D3 of M2 has
// the same URL, yet is not listed under M1 and outlives the clearing of M1.
TEST(MirrorServiceCacheOperationTests, TheOwnersOfAFileFollowEveryChange) {
    MirrorServiceCache cache;
    const QUrl a = QUrl::fromLocalFile(s("/m/a.md"));
    const QUrl b = QUrl::fromLocalFile(s("/m/b.md"));
    cache.cacheItem(s("M1"), a, s("1"), s("D1"));
    cache.cacheItem(s("M1"), a, s("1"), s("D2"));   // one file gave two projects
    cache.cacheItem(s("M2"), a, s("1"), s("D3"));
    EXPECT_EQ(cache.owners(s("M1"), a), (QSet<QString>{s("D1"), s("D2")}));
    cache.cacheItem(s("M1"), b, s("2"), s("D1"));   // D1 moved to another file
    EXPECT_EQ(cache.owners(s("M1"), a), QSet<QString>{s("D2")});
    EXPECT_EQ(cache.owners(s("M1"), b), QSet<QString>{s("D1")});
    cache.setCachedItem(s("M1"), s("D2"), {MirrorServiceManifestEntryType::document, a, s("1"), true});
    EXPECT_EQ(cache.owners(s("M1"), a), QSet<QString>{s("D2")});   // a tombstone still holds its file
    cache.removeCachedItem(s("D2"), s("M1"));
    EXPECT_TRUE(cache.owners(s("M1"), a).isEmpty());
    cache.removeCachedItems(s("M1"));
    EXPECT_TRUE(cache.owners(s("M1"), b).isEmpty());
    EXPECT_EQ(cache.owners(s("M2"), a), QSet<QString>{s("D3")});
}
