/*
 * Pins down the manifest entry that records one store's state for one device. The tests take an
 * entry through its property dictionary and back, fill in absent keys, compare entries, and fix
 * the columns under which they are stored. Equality covers just a part of the fields, so tests
 * that care about the rest must compare dictionaries or single values.
 */
#include "LibraryManager/Components/BucketManager/StoreManagerManifestEntry.h"

#include <gtest/gtest.h>
#include "LibraryManager/Manifest/Manifest.h"
#include "Platform/Values/Value.h"

using namespace ondrix;

// The kinds matter as well as the values, since the same names are declared as typed manifest
// columns further down.
TEST(StoreManagerManifestEntryTests, DictionaryHoldsAllFiveKeysWithTheirKinds) {
    const StoreManagerManifestEntry entry(QStringLiteral("P1"), QStringLiteral("ondrix-document"), QStringLiteral("D1"),
                                          orvex::Timestamp(694224000000123), true);
    const QVariantMap dictionary = entry.propertyDictionary();
    EXPECT_EQ(dictionary.size(), 5);
    EXPECT_EQ(dictionary.value(QStringLiteral("storeIdentifier")), QVariant(QStringLiteral("P1")));
    EXPECT_EQ(dictionary.value(QStringLiteral("storeTypeValue")), QVariant(QStringLiteral("ondrix-document")));
    EXPECT_EQ(dictionary.value(QStringLiteral("deviceIdentifier")), QVariant(QStringLiteral("D1")));
    // The type is checked separately because toLongLong() would also accept a number held as a
    // string or a double.
    EXPECT_EQ(dictionary.value(QStringLiteral("timestamp")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(dictionary.value(QStringLiteral("timestamp")).toLongLong(), 694224000000123);
    EXPECT_EQ(dictionary.value(QStringLiteral("isDeletedByUser")).typeId(), QMetaType::Bool);

    const StoreManagerManifestEntry back = StoreManagerManifestEntry::withPropertyDictionary(dictionary);
    // Comparing the two entries with == would overlook a lost type, timestamp or deletion flag, so
    // their dictionaries are compared.
    EXPECT_TRUE(platform::dictionariesEqual(back.propertyDictionary(), dictionary));
}

TEST(StoreManagerManifestEntryTests, MissingKeysKeepTheEmptyEntrysValues) {
    // Just the store identifier is given. The other four fields must come from the empty entry,
    // which makes the result count as a placeholder.
    const StoreManagerManifestEntry entry =
        StoreManagerManifestEntry::withPropertyDictionary({{QStringLiteral("storeIdentifier"), QStringLiteral("S")}});
    EXPECT_EQ(entry.storeIdentifier(), QStringLiteral("S"));
    EXPECT_TRUE(entry.storeTypeValue().isEmpty());
    EXPECT_TRUE(entry.deviceIdentifier().isEmpty());
    EXPECT_EQ(entry.timestamp(), orvex::Timestamp::distantPast());
    EXPECT_FALSE(entry.isDeletedByUser());
    EXPECT_TRUE(entry.isPlaceholder());
}

// Store and device together identify an entry. The first case changes type, timestamp and deletion
// flag and stays equal; the other two change the device or the store and do not.
TEST(StoreManagerManifestEntryTests, EntriesAreEqualByStoreAndDeviceAlone) {
    const StoreManagerManifestEntry base(QStringLiteral("S"), QStringLiteral("ondrix-document"), QStringLiteral("D"),
                                         orvex::Timestamp(1), false);
    const struct {
        StoreManagerManifestEntry other;
        bool equal;
    } cases[] = {
        {{QStringLiteral("S"), QStringLiteral("ondrix-settings"), QStringLiteral("D"), orvex::Timestamp(9), true}, true},
        {{QStringLiteral("S"), QStringLiteral("ondrix-document"), QStringLiteral("E"), orvex::Timestamp(1), false}, false},
        {{QStringLiteral("T"), QStringLiteral("ondrix-document"), QStringLiteral("D"), orvex::Timestamp(1), false}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(base == c.other, c.equal) << c.other.debugDescription().toStdString();
        if (c.equal) {
            // Equal entries must hash alike, or a hash-based set or map could hold the same store
            // and device twice.
            EXPECT_EQ(qHash(base), qHash(c.other));
        }
    }
}

TEST(StoreManagerManifestEntryTests, ColumnsAndPrimaryKeyKeepTheStoredSchema) {
    const QList<ManifestKeyProperty> columns = StoreManagerManifestEntry::keyProperties();
    // Lists compare element by element, so changing a column's name, its type or its position
    // fails here.
    const QList<ManifestKeyProperty> expected{{QStringLiteral("storeIdentifier"), ManifestAttributeType::string},
                                              {QStringLiteral("storeTypeValue"), ManifestAttributeType::string},
                                              {QStringLiteral("deviceIdentifier"), ManifestAttributeType::string},
                                              {QStringLiteral("timestamp"), ManifestAttributeType::integer64},
                                              {QStringLiteral("isDeletedByUser"), ManifestAttributeType::boolean}};
    EXPECT_EQ(columns, expected);
    EXPECT_EQ(StoreManagerManifestEntry::primaryKeyProperties(),
              (QStringList{QStringLiteral("storeIdentifier"), QStringLiteral("deviceIdentifier")}));
    // Checked while compiling: the entry type must satisfy the concept that the manifest asks of
    // its entries.
    static_assert(ManifestEntry<StoreManagerManifestEntry>);
}
