/*
 * Pins how a revision entry is stored and identified. An entry goes to a property dictionary and
 * back, with defaults for missing keys, and its identity is store, device and service, while store
 * type and timestamp are mere content. The last test carries that rule into a real manifest
 * database: a query built from an entry's primary key finds the row to replace, whatever timestamp
 * the entry carries. Deletion markers are ordinary entries with a reserved device identifier, so
 * they take part in all of this.
 */
#include "LibraryManager/Components/RevisionManager/RevisionManagerManifestEntry.h"

#include <gtest/gtest.h>
#include <QUrl>
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/RootsConfiguration.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

using Entry = RevisionManagerManifestEntry;

// Passing std::nullopt as the type gives an entry without a store type, which is not the same as
// leaving the argument out: that gives a document.
Entry entry(const char *store, const char *device, LibraryServiceType service, qint64 timestamp,
            std::optional<StoreType> type = StoreType::document) {
    return {QString::fromUtf8(store), type, QString::fromUtf8(device), service, orvex::Timestamp(timestamp)};
}

} // namespace

TEST(RevisionManagerManifestEntryTests, DictionaryHoldsAllFiveKeysWithTheirKinds) {
    const Entry original = entry("S1", "D1", LibraryServiceType::fullTextSearchService, 694224000000123);
    const QVariantMap dictionary = original.propertyDictionary();
    EXPECT_EQ(dictionary.size(), 5);
    EXPECT_EQ(dictionary.value(QStringLiteral("storeIdentifier")), QVariant(QStringLiteral("S1")));
    EXPECT_EQ(dictionary.value(QStringLiteral("storeTypeValue")), QVariant(rawValue(StoreType::document)));
    EXPECT_EQ(dictionary.value(QStringLiteral("deviceIdentifier")), QVariant(QStringLiteral("D1")));
    // The plain number is compared, not the enumerator, because the number is what the dictionary
    // carries; renumbering the enum would otherwise pass unnoticed.
    EXPECT_EQ(dictionary.value(QStringLiteral("libraryServiceTypeValue")).toInt(), 30);
    // The kind is checked apart from the value, since toLongLong() would also convert other kinds.
    // The sample timestamp does not fit in 32 bits, so a narrowed value would show in the next
    // check.
    EXPECT_EQ(dictionary.value(QStringLiteral("timestamp")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(dictionary.value(QStringLiteral("timestamp")).toLongLong(), 694224000000123);

    const Entry back = Entry::withPropertyDictionary(dictionary);
    EXPECT_TRUE(platform::dictionariesEqual(back.propertyDictionary(), dictionary));
    // Timestamp and store type are compared one by one because operator== on entries ignores both.
    EXPECT_EQ(back.timestamp(), original.timestamp());
    EXPECT_EQ(back.storeTypeValue(), original.storeTypeValue());
    EXPECT_EQ(back.libraryServiceType(), LibraryServiceType::fullTextSearchService);
}

TEST(RevisionManagerManifestEntryTests, StoreTypeValueIsThePathExtensionOrEmpty) {
    EXPECT_TRUE(entry("S", "D", LibraryServiceType::uiDatabase, 1, std::nullopt).storeTypeValue().isEmpty());
    EXPECT_EQ(entry("S", "D", LibraryServiceType::uiDatabase, 1, StoreType::settings).storeTypeValue(),
              pathExtension(StoreType::settings));
}

TEST(RevisionManagerManifestEntryTests, MissingKeysKeepTheEmptyEntrysValues) {
    // The empty entry sets the baseline: service value -1 and a timestamp in the distant past, so
    // a missing timestamp sorts before real ones.
    const Entry empty;
    EXPECT_TRUE(empty.storeIdentifier().isEmpty());
    EXPECT_EQ(empty.libraryServiceTypeValue(), -1);
    EXPECT_EQ(empty.timestamp(), orvex::Timestamp::distantPast());

    const Entry partial = Entry::withPropertyDictionary({{QStringLiteral("storeIdentifier"), QStringLiteral("S")},
                                                         {QStringLiteral("deviceIdentifier"), QStringLiteral("D")}});
    EXPECT_EQ(partial.storeIdentifier(), QStringLiteral("S"));
    EXPECT_EQ(partial.deviceIdentifier(), QStringLiteral("D"));
    EXPECT_TRUE(partial.storeTypeValue().isEmpty());
    EXPECT_EQ(partial.libraryServiceTypeValue(), -1);
    // The default -1 maps to the enumerator none, unlike an unknown number, which gives no value
    // at all.
    EXPECT_EQ(partial.libraryServiceType(), LibraryServiceType::none);
    EXPECT_EQ(partial.timestamp(), orvex::Timestamp::distantPast());
}

TEST(RevisionManagerManifestEntryTests, UnknownServiceValueNamesNoService) {
    Entry unknown = entry("S", "D", LibraryServiceType::uiDatabase, 1);
    // 7 belongs to no service. The setter takes it as it is, and only the typed getter answers
    // with an empty optional, so callers have to handle that case.
    unknown.setLibraryServiceTypeValue(7);
    EXPECT_EQ(unknown.libraryServiceType(), std::nullopt);
}

TEST(RevisionManagerManifestEntryTests, DeletionMarkerSurvivesTheRoundTrip) {
    // A marker names no real device and no store type, and its timestamp lies in the distant
    // future. All of that has to come back from the dictionary, since isDeletionMarker() is asked
    // of the restored entry.
    const Entry marker = Entry::deletionMarker(QStringLiteral("S"), LibraryServiceType::mirrorService);
    const Entry back = Entry::withPropertyDictionary(marker.propertyDictionary());
    EXPECT_EQ(back.deviceIdentifier(), QStringLiteral("deletion_marker"));
    EXPECT_TRUE(back.isDeletionMarker());
    EXPECT_EQ(back.timestamp(), orvex::Timestamp::distantFuture());
    EXPECT_TRUE(back.storeTypeValue().isEmpty());
    EXPECT_EQ(back.libraryServiceType(), LibraryServiceType::mirrorService);
}

TEST(RevisionManagerManifestEntryTests, EntriesAreEqualByStoreDeviceAndServiceAlone) {
    const Entry base = entry("S", "D", LibraryServiceType::uiDatabase, 1);
    const struct {
        Entry other;
        bool equal;
    } cases[] = {
        {entry("S", "D", LibraryServiceType::uiDatabase, 99, StoreType::settings), true},
        {entry("S", "D", LibraryServiceType::cloudKitService, 1), false},
        {entry("S", "E", LibraryServiceType::uiDatabase, 1), false},
        {entry("T", "D", LibraryServiceType::uiDatabase, 1), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(base == c.other, c.equal) << c.other.debugDescription().toStdString();
        // Equal entries must hash alike to work in a QSet or QHash. Unequal ones may collide, so
        // nothing is asked of their hashes.
        if (c.equal) {
            EXPECT_EQ(qHash(base), qHash(c.other));
        }
    }
}

TEST(RevisionManagerManifestEntryTests, ColumnsAndPrimaryKeyKeepTheStoredSchema) {
    // The list is compared in order, so moving a column fails the test just as renaming one or
    // changing its type does.
    const QList<ManifestKeyProperty> expected{{QStringLiteral("storeIdentifier"), ManifestAttributeType::string},
                                              {QStringLiteral("storeTypeValue"), ManifestAttributeType::string},
                                              {QStringLiteral("deviceIdentifier"), ManifestAttributeType::string},
                                              {QStringLiteral("libraryServiceTypeValue"), ManifestAttributeType::integer16},
                                              {QStringLiteral("timestamp"), ManifestAttributeType::integer64}};
    EXPECT_EQ(Entry::keyProperties(), expected);
    EXPECT_EQ(Entry::primaryKeyProperties(),
              (QStringList{QStringLiteral("storeIdentifier"), QStringLiteral("deviceIdentifier"),
                           QStringLiteral("libraryServiceTypeValue")}));
    // Checked at compile time: Manifest<Entry> depends on the entry type meeting this concept.
    static_assert(ManifestEntry<Entry>);
}

TEST(RevisionManagerManifestEntryTests, PrimaryKeyQuerySelectsOneRowPerStoreDeviceAndService) {
    testsupport::ScratchFolder folder;
    const QUrl root = QUrl::fromLocalFile(folder.path());
    const auto manager = LibraryManager::create(RootsConfiguration::custom(root, root), QList<LibraryComponentType>{},
                                                QList<LibraryServiceType>{});
    Manifest<Entry> manifest(QUrl::fromLocalFile(folder.filePath(QStringLiteral("Revisions.db"))), *manager);
    manifest.setup();

    // Five rows that differ in at least one key part. The marker shares store and service with the
    // first row and is kept apart by its device identifier alone.
    manifest.insert({entry("S", "D", LibraryServiceType::uiDatabase, 1),
                     entry("S", "D", LibraryServiceType::cloudKitService, 2),
                     entry("S", "E", LibraryServiceType::uiDatabase, 3),
                     entry("T", "D", LibraryServiceType::uiDatabase, 4),
                     Entry::deletionMarker(QStringLiteral("S"), LibraryServiceType::uiDatabase)});

    // Writing a newer timestamp: delete what the primary key matches, insert the new row.
    const Entry newer = entry("S", "D", LibraryServiceType::uiDatabase, 10);
    EXPECT_EQ(manifest.entries(primaryKeyQuery(newer)).size(), 1);
    // The key leaves out the timestamp, so a query made from the new entry (10) removes the old
    // row (1). Without this step the insert would meet a row with the same key.
    manifest.deleteEntries(primaryKeyQuery(newer));
    manifest.insert(newer);

    const QList<Entry> matched = manifest.entries(primaryKeyQuery(newer));
    ASSERT_EQ(matched.size(), 1);
    EXPECT_EQ(matched.first().timestamp(), orvex::Timestamp(10));
    // Still five: one row was removed and one added, and the other four were not touched.
    EXPECT_EQ(manifest.entries(ManifestQuery()).size(), 5);

    const QList<Entry> markers =
        manifest.entries(primaryKeyQuery(Entry::deletionMarker(QStringLiteral("S"), LibraryServiceType::uiDatabase)));
    ASSERT_EQ(markers.size(), 1);
    EXPECT_EQ(markers.first().timestamp(), orvex::Timestamp::distantFuture());
    // The timestamp 0 given here plays no part in the lookup; the stored row with timestamp 2 is
    // found.
    EXPECT_EQ(manifest.entries(primaryKeyQuery(entry("S", "D", LibraryServiceType::cloudKitService, 0)))
                  .first()
                  .timestamp(),
              orvex::Timestamp(2));
    manifest.tearDown();
}
