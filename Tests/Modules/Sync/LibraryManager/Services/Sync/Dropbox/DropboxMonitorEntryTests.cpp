// What the Dropbox monitor records of one piece of content: its property
// dictionary (the manifest's stored form), read leniently.
#include "LibraryManager/Services/Sync/Dropbox/DropboxMonitorEntry.h"

#include <gtest/gtest.h>

using namespace ondrix;
using Type = DropboxMonitorEntry::ContentType;

TEST(DropboxMonitorEntryTests, TheDictionaryHoldsEachFieldUnderItsNameAndReadsBack) {
    const DropboxMonitorEntry entry(QStringLiteral("S1"), QStringLiteral("C1"), Type::bundleMetadata, true);
    // The content type is stored as text and the downloaded state as a boolean, so the stored form
    // doesn't depend on the numeric values of the enumeration.
    const QVariantMap dictionary{{"storeIdentifier", "S1"},
                                 {"contentIdentifier", "C1"},
                                 {"contentType", "bundleMetadata"},
                                 {"downloaded", true}};
    EXPECT_EQ(entry.propertyDictionary(), dictionary);
    const DropboxMonitorEntry read = DropboxMonitorEntry::withPropertyDictionary(dictionary);
    EXPECT_EQ(read.storeIdentifier(), QStringLiteral("S1"));
    EXPECT_EQ(read.contentType(), Type::bundleMetadata);
    EXPECT_TRUE(read.downloaded());
    EXPECT_EQ(DropboxMonitorEntry::primaryKeyProperties(), (QStringList{"contentIdentifier", "downloaded"}));
}

TEST(DropboxMonitorEntryTests, MissingOrForeignValuesKeepTheDefaults) {
    // Reading gives back an entry in every case and has no way to report a failure. A value counts
    // only if it has the expected type: 3 is not taken for a content type, 7 does not become the
    // text "7", and "yes" does not become true, although QVariant's own conversions would turn the
    // last two into just that.
    const struct {
        const char *name;
        QVariantMap dictionary;
        Type type;
        bool downloaded;
        QString store;
    } cases[] = {
        {"empty", {}, Type::blob, false, QString()},
        {"unknown type", {{"contentType", "folder"}}, Type::blob, false, QString()},
        {"types of another kind", {{"contentType", 3}, {"downloaded", "yes"}, {"storeIdentifier", 7}}, Type::blob, false, QString()},
        {"each type by its text", {{"contentType", "deletedStore"}, {"storeIdentifier", "S"}}, Type::deletedStore, false, "S"},
    };
    for (const auto &c : cases) {
        const DropboxMonitorEntry entry = DropboxMonitorEntry::withPropertyDictionary(c.dictionary);
        EXPECT_EQ(entry.contentType(), c.type) << c.name;
        EXPECT_EQ(entry.downloaded(), c.downloaded) << c.name;
        EXPECT_EQ(entry.storeIdentifier(), c.store) << c.name;
    }
    // One piece of content whatever its store or state.
    EXPECT_EQ(DropboxMonitorEntry(QStringLiteral("S1"), QStringLiteral("C1"), Type::changeSet, false),
              DropboxMonitorEntry(QStringLiteral("s1"), QStringLiteral("C1"), Type::blob, true));
    // Equal entries must hash alike, or a hashed container would keep two of them side by side.
    // Here store, type and downloaded state all differ and only the content identifier "C1" is
    // shared.
    EXPECT_EQ(qHash(DropboxMonitorEntry(QStringLiteral("S1"), QStringLiteral("C1"), Type::changeSet, false)),
              qHash(DropboxMonitorEntry(QStringLiteral("S2"), QStringLiteral("C1"), Type::store, true)));
}
