/*
 * Checks manifest entries at three levels: the numbers that stand for the scope, the property
 * dictionary an entry is written to and read from, and the manifest database that stores entries
 * and finds them by query. The levels build on each other, since the scope's number is what
 * appears in the dictionary and what a query asks for. The first two tests work in memory, and the
 * last one writes to a scratch folder.
 */
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleManifestEntry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/RootsConfiguration.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

using ondrix::ChangeSetBundleManifest;
using ondrix::ChangeSetBundleManifestEntry;
using ondrix::ChangeSetBundleScope;
using ondrix::ManifestQuery;

namespace {

const QString bundleStore = QStringLiteral("STORE-1");
const QString bundle = QStringLiteral("0F4E5B8C-2D1A-4C3B-9E7F-112233445566");

} // namespace

// These numbers are written to storage, so changing one would give existing entries another scope.
// A number outside 0 to 2 gives no value instead of a nearby scope.
TEST(ChangeSetBundleManifestEntryTests, ScopeRawValuesAreExact) {
    const struct {
        qint16 raw;
        std::optional<ChangeSetBundleScope> expected;
    } cases[] = {
        {0, ChangeSetBundleScope::local},
        {1, ChangeSetBundleScope::cloud},
        {2, ChangeSetBundleScope::cloudAndLocal},
        {3, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::fromRawValue<ChangeSetBundleScope>(c.raw), c.expected) << c.raw;
}

TEST(ChangeSetBundleManifestEntryTests, DictionaryKeepsEveryFieldAndDefaultsWhatIsMissing) {
    // A default entry is local, and its dictionary states that as the number 0.
    const ChangeSetBundleManifestEntry fresh;
    EXPECT_EQ(fresh.scope(), ChangeSetBundleScope::local);
    EXPECT_EQ(fresh.propertyDictionary().value(QStringLiteral("scope")).toLongLong(), 0);

    // None of these fields has its default value, so a field lost on the way through the
    // dictionary would show up as a difference.
    const ChangeSetBundleManifestEntry full(bundleStore, bundle, {QStringLiteral("b"), QStringLiteral("a")},
                                            ChangeSetBundleScope::cloudAndLocal);
    EXPECT_EQ(ChangeSetBundleManifestEntry::withPropertyDictionary(full.propertyDictionary()), full);

    // Reading does not fail on incomplete data. A missing scope and an unknown one such as 7 both
    // become local, and missing identifiers become an empty set.
    const struct {
        const char *name;
        QVariantMap dictionary;
        ChangeSetBundleScope expectedScope;
        QSet<QString> expectedIdentifiers;
    } cases[] = {
        {"no scope", {{QStringLiteral("storeIdentifier"), bundleStore}}, ChangeSetBundleScope::local, {}},
        {"unknown scope", {{QStringLiteral("scope"), 7}}, ChangeSetBundleScope::local, {}},
        {"cloud scope and identifiers",
         {{QStringLiteral("scope"), 1}, {QStringLiteral("changeSetIdentifiers"), QStringList{QStringLiteral("x")}}},
         ChangeSetBundleScope::cloud,
         {QStringLiteral("x")}},
    };
    for (const auto &c : cases) {
        const auto entry = ChangeSetBundleManifestEntry::withPropertyDictionary(c.dictionary);
        EXPECT_EQ(entry.scope(), c.expectedScope) << c.name;
        EXPECT_EQ(entry.changeSetIdentifiers(), c.expectedIdentifiers) << c.name;
    }
}

TEST(ChangeSetBundleManifestEntryTests, ManifestRecordsBundlesWithTheirScope) {
    testsupport::ScratchFolder folder;
    const QUrl root = QUrl::fromLocalFile(folder.path());
    // The manager gets no components or services, as the manifest is the only part used here. It
    // is declared before both manifests and so outlives them.
    const auto manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                        QList<ondrix::LibraryComponentType>{},
                                                        QList<ondrix::LibraryServiceType>{});
    const QUrl url = QUrl::fromLocalFile(folder.filePath(QStringLiteral("PersistentInfo/Bundles.db")));

    const ChangeSetBundleManifestEntry local(bundleStore, bundle, {QStringLiteral("c1"), QStringLiteral("c2")});
    // The same bundle with the same change sets, differing only in scope, so the two entries share
    // a primary key.
    ChangeSetBundleManifestEntry shared = local;
    shared.setScope(ChangeSetBundleScope::cloudAndLocal);
    // The same bundle identifier under another store. The key query below must leave it out, which
    // shows that the store is part of the key.
    const ChangeSetBundleManifestEntry otherStore(QStringLiteral("STORE-2"), bundle, {}, ChangeSetBundleScope::cloud);
    EXPECT_NE(local, shared);   // the scope counts
    {
        // The inner block destroys the writing manifest before the next one opens the same
        // database, so the entries checked below have to come from the file.
        ChangeSetBundleManifest manifest(url, *manager);
        manifest.insert(QList<ChangeSetBundleManifestEntry>{local, shared, otherStore});
    }

    ChangeSetBundleManifest reopened(url, *manager);
    // The scope is no part of the primary key: both entries of the bundle match.
    const QList<ChangeSetBundleManifestEntry> byKey = reopened.entries(ondrix::primaryKeyQuery(local));
    EXPECT_EQ(byKey.size(), 2);
    EXPECT_TRUE(byKey.contains(local));
    EXPECT_TRUE(byKey.contains(shared));

    // Both conditions must hold. The scope is asked for by its raw value, here 2, and of the two
    // STORE-1 entries only the shared one has it; the local one has 0.
    ManifestQuery byScope;
    byScope.require(ondrix::rawValue(ChangeSetBundleScope::cloudAndLocal), QStringLiteral("scope"));
    byScope.require(bundleStore, QStringLiteral("storeIdentifier"));
    EXPECT_EQ(reopened.entries(byScope), QList<ChangeSetBundleManifestEntry>{shared});
}
