/*
 * Cuts the change logs of a real store into change sets, once for the store's own device and once
 * for another device whose changes were appended. Each resulting entry is checked by fetching its
 * records back from the store by device and timestamp range. Later calls then show that each
 * device's log continues from its own last change set.
 */
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreType.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManager.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "Support/TestSupport.h"

using ondrix::ChangeSetManager;
using ondrix::ChangeSetManagerManifestEntry;
using ondrix::Store;

namespace {

/// The records of the change set as the sync engine fetches them for its payload.
qsizetype recordCount(Store &store, const ChangeSetManagerManifestEntry &entry) {
    // Both bounds belong to the range: the third own change set begins and ends at the same
    // timestamp and still has to give 1 record.
    return store
        .fetchChangesForDeviceIdentifier(entry.deviceIdentifier(), entry.firstTimestamp().numberValue(),
                                         entry.lastTimestamp().numberValue())
        .size();
}

} // namespace

TEST(ChangeSetManagerStoresTests, AStoresOwnAndForeignLogsAreCutSeparately) {
    testsupport::ScratchFolder folder;
    const QUrl root = QUrl::fromLocalFile(folder.path());
    const auto manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                        QList<ondrix::LibraryComponentType>{},
                                                        QList<ondrix::LibraryServiceType>{});
    ChangeSetManager changeSets(*manager);
    changeSets.setup();
    changeSets.awake();
    changeSets.start(false);

    Store store(QStringLiteral("STORE-1"), ondrix::StoreType::document);
    for (int i = 0; i < 1001; ++i)   // one write each, so each record has its own timestamp
        store.setEntriesFromDictionary({{QStringLiteral("Section:S%1:title").arg(i), QStringLiteral("Title")}});
    const QString foreign = QStringLiteral("FOREIGN-DEVICE");
    // Timestamps 10 and 20 lie far before the local writes, so a cut that mixed the two logs would
    // show in the counts and in the chain.
    store.appendChanges({orvex::ChangeRecord(QStringLiteral("Tag:T1:name"), QStringLiteral("a"), 10),
                         orvex::ChangeRecord(QStringLiteral("Tag:T2:name"), QStringLiteral("b"), 20)},
                        foreign);

    const QList<ChangeSetManagerManifestEntry> own = changeSets.generateNewChangeSets(store, store.deviceIdentifier());
    ASSERT_EQ(own.size(), 3);
    EXPECT_EQ(recordCount(store, own[0]), 500);
    EXPECT_EQ(recordCount(store, own[1]), 500);
    EXPECT_EQ(recordCount(store, own[2]), 1);
    EXPECT_EQ(own[2].previousIdentifierOnSameDevice(), own[1].changeSetIdentifier());

    const QList<ChangeSetManagerManifestEntry> theirs = changeSets.generateNewChangeSets(store, foreign);
    ASSERT_EQ(theirs.size(), 1);
    EXPECT_EQ(recordCount(store, theirs[0]), 2);
    // The store already has three recorded change sets here, but they belong to the other log, so
    // this one starts a chain of its own.
    EXPECT_EQ(theirs[0].previousIdentifierOnSameDevice(), std::nullopt);

    // One more local write after the cut. The last change set holds a single record, yet it is not
    // filled up: the write gets a fourth set chained to it.
    store.setEntriesFromDictionary({{QStringLiteral("Section:S0:title"), QStringLiteral("Renamed")}});
    const QList<ChangeSetManagerManifestEntry> next = changeSets.generateNewChangeSets(store, store.deviceIdentifier());
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(recordCount(store, next[0]), 1);
    EXPECT_EQ(next[0].previousIdentifierOnSameDevice(), own[2].changeSetIdentifier());
    EXPECT_EQ(changeSets.mostRecentEntry(store, store.deviceIdentifier()), next[0]);
    // The rename was local, so the foreign log has nothing past timestamp 20.
    EXPECT_TRUE(changeSets.generateNewChangeSets(store, foreign).isEmpty());
}
