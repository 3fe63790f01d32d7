/*
 * Exercises the cloud manifest over two SQLite-backed manifests in a scratch folder: one row per
 * store for what the cloud holds, and one row per change set bundle. The fixture supplies the
 * recorded change sets through callbacks that read a plain hash, so a test sets the library's
 * contents by editing that hash. Tests then change entries through the cloud manifest and read
 * them back through it or from the underlying manifests. They cover entry encoding, caching and
 * clearing, failed writes, concurrent updates, the threshold for generating bundles and the
 * scoping of bundles found in the cloud.
 */
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"

#include <QUrl>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleMetadataPayload.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "Modules/Library/LibraryManager/Manifest/ManifestTestSupport.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// Counts upwards from the given start, so prefix "c" with count 2 and start 9 gives c9 and c10.
// Ranges made with the same prefix overlap on purpose, which is how tests build covered and partly
// recorded bundles.
QStringList numbered(const QString &prefix, int count, int from = 0) {
    QStringList identifiers;
    for (int index = from; index < from + count; ++index)
        identifiers.append(prefix + QString::number(index));
    return identifiers;
}

// Comparing as sets leaves order and repeats out of the expectations.
QSet<QString> asSet(const QStringList &list) { return QSet<QString>(list.cbegin(), list.cend()); }

// A sync manifest and a bundle manifest in a scratch folder, over a fake
// record of which change sets the library holds.
class CloudServiceManifestTests : public ::testing::Test {
protected:
    // The library manager comes first because both manifests are constructed with it. Each
    // manifest has its own database file in the scratch folder.
    void SetUp() override {
        manager = manifesttests::makeLibraryManager(folder.path());
        sync = std::make_shared<Manifest<CloudServiceManifestEntry>>(url("CloudKitService.db"), *manager);
        bundles = std::make_shared<Manifest<ChangeSetBundleManifestEntry>>(url("Bundles.db"), *manager);
    }

    QUrl url(const char *name) const { return QUrl::fromLocalFile(folder.filePath(QString::fromLatin1(name))); }

    // Both callbacks capture the fixture and look at the hash when they are called, so a test may
    // change the recorded sets after making the manifest. The result must not be used after the
    // fixture is gone.
    CloudServiceManifest make(bool withBundles = true) {
        CloudServiceManifest::RecordedChangeSets recorded;
        recorded.ofStore = [this](const QString &store) { return recordedByStore.value(store); };
        // Collects the asked-for identifiers that some store has recorded, whichever store that
        // is. With S holding a and b, and T holding c, asking for b, c and d gives b and c.
        recorded.among = [this](const QSet<QString> &identifiers) {
            QSet<QString> result;
            for (const QSet<QString> &set : std::as_const(recordedByStore))
                result.unite(set & identifiers);
            return result;
        };
        // A null bundle manifest is a supported setup, in which the bundle calls find nothing to
        // work on.
        return CloudServiceManifest(sync, withBundles ? bundles : nullptr, recorded);
    }

    // Makes every insert into the manifest file fail, as a full disk would.
    void failInserts(const char *name) const {
        // The file must already hold the Entry table, or creating the trigger fails. The trigger
        // is stored in the database itself, so it also applies to connections opened later. A
        // failed assertion here ends this helper only, not the calling test.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(folder.filePath(QString::fromLatin1(name)).toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON Entry BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }

    // Declared first so that it is destroyed last, after the fixture has let go of the manifests
    // whose files lie in it.
    testsupport::ScratchFolder folder;
    std::shared_ptr<LibraryManager> manager;
    std::shared_ptr<Manifest<CloudServiceManifestEntry>> sync;
    std::shared_ptr<Manifest<ChangeSetBundleManifestEntry>> bundles;
    // Maps a store identifier to the change sets it has recorded; a store that is absent counts as
    // having none.
    QHash<QString, QSet<QString>> recordedByStore;
};

// Updates from several threads, as the service's queues and the revision
// manager make them.
class CloudServiceManifestThreadTests : public CloudServiceManifestTests {};

} // namespace

TEST_F(CloudServiceManifestTests, EntryReadsBackFromItsDictionaryAndStageRawValuesAreExact) {
    CloudServiceManifestEntry entry;
    EXPECT_EQ(entry.storeLifeCycleStage(), StoreLifeCycleStage::exists);
    entry.setStoreIdentifier(QStringLiteral("S"));
    // The length is given because the token starts with a zero byte, which would otherwise end the
    // text at once. Two control bytes and the five letters make 7.
    entry.setLatestFetchToken(QByteArray("\x00\x01token", 7));
    entry.setChangeSetIdentifiersInCloud({QStringLiteral("b"), QStringLiteral("a")});
    entry.setBlobIdentifiersInCloud({QStringLiteral("blob")});
    entry.setStoreLifeCycleStage(StoreLifeCycleStage::deleting);
    const QVariantMap dictionary = entry.propertyDictionary();
    // The set is written out as a sorted list: b and a go in, a and b come out. Sorting makes the
    // stored form the same for equal sets.
    EXPECT_EQ(dictionary.value(QStringLiteral("changeSetIdentifiersInCloud")).toStringList(),
              QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(dictionary.value(QStringLiteral("storeLifeCycleStage")).toInt(), 1);
    EXPECT_TRUE(CloudServiceManifestEntry::withPropertyDictionary(dictionary) == entry);
    // An unset token leaves its key out of the dictionary altogether instead of storing an empty
    // value.
    EXPECT_FALSE(CloudServiceManifestEntry().propertyDictionary().contains(QStringLiteral("latestFetchToken")));

    // These numbers are what gets stored, so changing one would alter the meaning of existing
    // rows. The values on either side of the range, 3 and -1, must give no stage.
    const struct { qint16 raw; std::optional<StoreLifeCycleStage> stage; } stages[] = {
        {0, StoreLifeCycleStage::exists}, {1, StoreLifeCycleStage::deleting}, {2, StoreLifeCycleStage::deleted},
        {3, std::nullopt}, {-1, std::nullopt}};
    for (const auto &c : stages)
        EXPECT_EQ(fromRawValue(std::type_identity<StoreLifeCycleStage>(), c.raw), c.stage) << c.raw;
}

TEST_F(CloudServiceManifestTests, CachingCreatesEntriesAddsToSetsAndClearingKeepsTheStage) {
    CloudServiceManifest manifest = make();
    // An empty cache call creates the entry (the download side relies on it).
    manifest.cacheChangeSetIdentifiersFromCloud({}, QStringLiteral("S"));
    ASSERT_TRUE(manifest.manifestEntry(QStringLiteral("S")).has_value());
    EXPECT_EQ(manifest.manifestEntry(QStringLiteral("S"))->storeLifeCycleStage(), StoreLifeCycleStage::exists);

    manifest.cacheChangeSetIdentifiersFromCloud({QStringLiteral("c1"), QStringLiteral("c2")}, QStringLiteral("S"));
    // The same two identifiers in the other order must leave the set at two members, since caching
    // adds to what is there and does not replace it.
    manifest.cacheChangeSetIdentifiersFromCloud({QStringLiteral("c2"), QStringLiteral("c1")}, QStringLiteral("S"));
    manifest.cacheBlobIdentifiersFromCloud({QStringLiteral("b")}, QStringLiteral("S"));
    auto entry = manifest.manifestEntry(QStringLiteral("S"));
    EXPECT_EQ(entry->changeSetIdentifiersInCloud(), asSet({QStringLiteral("c1"), QStringLiteral("c2")}));
    EXPECT_EQ(entry->blobIdentifiersInCloud(), asSet({QStringLiteral("b")}));
    // Every call for S has to find and update the same row; a second row would make later reads
    // ambiguous.
    EXPECT_EQ(sync->entries(ManifestQuery()).size(), 1);

    manifest.updateEntry(QStringLiteral("S"), [](CloudServiceManifestEntry &e) {
        e.setLatestFetchToken(QByteArray("t"));
        e.setStoreLifeCycleStage(StoreLifeCycleStage::deleted);
    });
    // T gets an entry but no token, and U has no entry at all. Both are left out of the token
    // lookup below, so a caller can't tell them apart there.
    manifest.updateEntry(QStringLiteral("T"), [](CloudServiceManifestEntry &) {});
    EXPECT_EQ(manifest.latestFetchTokens({QStringLiteral("S"), QStringLiteral("T"), QStringLiteral("U")}),
              (QHash<QString, QVariant>{{QStringLiteral("S"), QByteArray("t")}}));

    // This row shows that clearing empties the bundle manifest as well as the cached fields of the
    // store entry.
    bundles->insert(ChangeSetBundleManifestEntry(QStringLiteral("S"), QStringLiteral("B"), {}));
    manifest.clearCacheOfCloudContents();
    entry = manifest.manifestEntry(QStringLiteral("S"));
    // The stage survives because it records the store's own life cycle, while the token and both
    // identifier sets are only a cache of the cloud's contents.
    EXPECT_EQ(entry->storeLifeCycleStage(), StoreLifeCycleStage::deleted);
    EXPECT_FALSE(entry->latestFetchToken().isValid());
    EXPECT_TRUE(entry->changeSetIdentifiersInCloud().isEmpty());
    EXPECT_TRUE(entry->blobIdentifiersInCloud().isEmpty());
    EXPECT_TRUE(bundles->entries(ManifestQuery()).isEmpty());
    // T still has the default stage, so it must not be listed here.
    EXPECT_EQ(manifest.storeIdentifiers(StoreLifeCycleStage::deleted), QStringList({QStringLiteral("S")}));
}

TEST_F(CloudServiceManifestTests, AFailedWriteKeepsTheStoredEntry) {
    CloudServiceManifest manifest = make();
    manifest.updateEntry(QStringLiteral("S"), [](CloudServiceManifestEntry &e) {
        e.setStoreLifeCycleStage(StoreLifeCycleStage::deleting);
        e.setChangeSetIdentifiersInCloud({QStringLiteral("c")});
    });
    // A copy of the whole entry, so that the final comparison covers the identifiers as well as
    // the stage.
    const CloudServiceManifestEntry before = *manifest.manifestEntry(QStringLiteral("S"));
    sync.reset();
    // The trigger goes in after the first update, because that update has to succeed and leave a
    // row to protect.
    failInserts("CloudKitService.db");
    // Opened again on the same file, so the new manifest starts from the stored row. It must be
    // assigned before the next call to make, which reads this member.
    sync = std::make_shared<Manifest<CloudServiceManifestEntry>>(url("CloudKitService.db"), *manager);
    CloudServiceManifest reopened = make();
    // The failure is reported through the return value. If an update swaps a row by deleting and
    // inserting, both steps have to be undone together, or the refused insert would leave no entry
    // at all.
    EXPECT_FALSE(reopened.updateEntry(QStringLiteral("S"), [](CloudServiceManifestEntry &e) {
        e.setStoreLifeCycleStage(StoreLifeCycleStage::deleted);
    }));
    ASSERT_TRUE(reopened.manifestEntry(QStringLiteral("S")).has_value());
    EXPECT_TRUE(*reopened.manifestEntry(QStringLiteral("S")) == before);
}

// Three threads read, change and write back the same entry, each touching a different field. If
// two of them could start from the same old entry, the later write would drop the earlier one's
// change, and a set would end below 60 or the stage would fall back.
TEST_F(CloudServiceManifestThreadTests, ConcurrentUpdatesLoseNoChange) {
    CloudServiceManifest manifest = make();
    const QString store = QStringLiteral("S");
    // The threads use locals by reference, so both must be joined before the test returns. An
    // assertion that returns early must not be put before the joins, since destroying a thread
    // that is still joinable ends the process.
    std::thread cacher([&] {
        for (int index = 0; index < 60; ++index)
            manifest.cacheChangeSetIdentifiersFromCloud({QStringLiteral("c%1").arg(index)}, store);
    });
    std::thread blobs([&] {
        for (int index = 0; index < 60; ++index)
            manifest.cacheBlobIdentifiersFromCloud({QStringLiteral("b%1").arg(index)}, store);
    });
    manifest.updateEntry(store, [](CloudServiceManifestEntry &e) { e.setStoreLifeCycleStage(StoreLifeCycleStage::deleting); });
    cacher.join();
    blobs.join();
    // Read only after both joins, when no writer is left.
    const auto entry = manifest.manifestEntry(store);
    EXPECT_EQ(entry->storeLifeCycleStage(), StoreLifeCycleStage::deleting);
    EXPECT_EQ(entry->changeSetIdentifiersInCloud().size(), 60);
    EXPECT_EQ(entry->blobIdentifiersInCloud().size(), 60);
    // Any of the three threads may be the first to find no entry for the store, yet only one row
    // may be created.
    EXPECT_EQ(sync->entries(ManifestQuery()).size(), 1);
}

// What counts is the recorded change sets minus those already in a cloud bundle, and the limit is
// strict: 80 - 30 = 50 generates nothing, while 81 - 30 = 51 generates a bundle.
TEST_F(CloudServiceManifestTests, BundleGenerationNeedsMoreThanFiftyUncoveredChangeSets) {
    const struct {
        const char *what;
        int recorded;
        int coveredInCloud;
        bool generates;
    } cases[] = {
        {"50 recorded", 50, 0, false},
        {"51 recorded", 51, 0, true},
        {"80 recorded, 30 in a cloud bundle", 80, 30, false},
        {"81 recorded, 30 in a cloud bundle", 81, 30, true},
    };
    for (const auto &c : cases) {
        // The manifest file is shared by all rows of the table, so bundles left by the previous
        // row would cover change sets or block a new bundle.
        bundles->deleteEntries(ManifestQuery());
        CloudServiceManifest manifest = make();
        // Assignment replaces the set, which also drops the d identifiers that a previous row may
        // have added.
        recordedByStore[QStringLiteral("S")] = asSet(numbered(QStringLiteral("c"), c.recorded));
        if (c.coveredInCloud > 0)
            bundles->insert(ChangeSetBundleManifestEntry(QStringLiteral("S"), QStringLiteral("cloud"),
                                                         asSet(numbered(QStringLiteral("c"), c.coveredInCloud)),
                                                         ChangeSetBundleScope::cloud));
        manifest.generateBundleIfNeeded(QStringLiteral("S"));
        const auto local = manifest.bundleManifestEntries(ChangeSetBundleScope::local, QStringLiteral("S"));
        EXPECT_EQ(local.size(), c.generates ? 1 : 0) << c.what;
        if (local.size() == 1) {
            // The new bundle holds only what no cloud bundle covers: with 81 recorded and c0 to
            // c29 covered, it holds the 51 from c30 to c80.
            EXPECT_EQ(local.first().changeSetIdentifiers().size(), c.recorded - c.coveredInCloud) << c.what;
            // A waiting local bundle stops the next one.
            recordedByStore[QStringLiteral("S")].unite(asSet(numbered(QStringLiteral("d"), 100)));
            // The 100 added identifiers exceed the limit on their own, so only the waiting bundle
            // can be what holds back another.
            manifest.generateBundleIfNeeded(QStringLiteral("S"));
            EXPECT_EQ(manifest.bundleManifestEntries(ChangeSetBundleScope::local, QStringLiteral("S")).size(), 1);
        }
    }
}

TEST_F(CloudServiceManifestTests, BundlesFoundInTheCloudAreScopedByWhatIsRecordedHere) {
    CloudServiceManifest manifest = make();
    recordedByStore[QStringLiteral("S")] = asSet(numbered(QStringLiteral("c"), 10));
    // Already waiting locally under the identifier that the cloud will report, so the update has
    // to change this row and not add a second one.
    bundles->insert(ChangeSetBundleManifestEntry(QStringLiteral("S"), QStringLiteral("whole"), {}, ChangeSetBundleScope::local));
    // Builds the payload from a dictionary, the form in which metadata is read back.
    const auto metadata = [](const char *bundle, const QStringList &identifiers) {
        QVariantMap dictionary;
        dictionary.insert(QStringLiteral("storeIdentifier"), QStringLiteral("S"));
        dictionary.insert(QStringLiteral("bundleIdentifier"), QString::fromLatin1(bundle));
        dictionary.insert(QStringLiteral("changeSetIdentifiers"), identifiers);
        return ChangeSetBundleMetadataPayload::withPropertyDictionary(dictionary);
    };
    // The library records c0 to c9. The first bundle lists just those, so its contents count as
    // present here; the second lists c9 and c10, and the lack of c10 is enough to make it missing
    // locally.
    manifest.updateBundleManifest({metadata("whole", numbered(QStringLiteral("c"), 10)),
                                   metadata("partial", numbered(QStringLiteral("c"), 2, 9))});
    EXPECT_EQ(manifest.bundleManifestEntries(ChangeSetBundleScope::cloudAndLocal, QStringLiteral("S")).size(), 1);
    // The waiting row has moved to the wider scope, so it no longer counts as local only.
    EXPECT_TRUE(manifest.bundleManifestEntries(ChangeSetBundleScope::local, QStringLiteral("S")).isEmpty());
    EXPECT_EQ(manifest.bundlesMissingLocally(),
              (QList<std::pair<QString, QString>>{{QStringLiteral("S"), QStringLiteral("partial")}}));

    // Widening the scope is how a bundle is marked as present here, and it then leaves the missing
    // list without its row being removed.
    manifest.updateBundleManifestEntry(QStringLiteral("partial"),
                                       [](ChangeSetBundleManifestEntry &e) { e.setScope(ChangeSetBundleScope::cloudAndLocal); });
    EXPECT_TRUE(manifest.bundlesMissingLocally().isEmpty());
    EXPECT_EQ(bundles->entries(ManifestQuery()).size(), 2);

    // Without a bundle manifest, generating does nothing and the queries return empty results, so
    // callers need no check of their own.
    CloudServiceManifest withoutBundles = make(false);
    withoutBundles.generateBundleIfNeeded(QStringLiteral("S"));
    EXPECT_TRUE(withoutBundles.bundlesMissingLocally().isEmpty());
    EXPECT_FALSE(withoutBundles.largestBundleManifestEntry(ChangeSetBundleScope::cloudAndLocal, QStringLiteral("S")));
}
