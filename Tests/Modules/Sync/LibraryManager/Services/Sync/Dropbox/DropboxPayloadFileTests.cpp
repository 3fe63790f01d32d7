// The payload files of the Dropbox tree: gzip-compressed JSON of a payload's
// property dictionary, read back equal, and refused when damaged.
#include "LibraryManager/Services/Sync/Dropbox/DropboxPayloadFile.h"

#include <QProcess>
#include <gtest/gtest.h>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleMetadataPayload.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundlePayload.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetPayload.h"
#include "OrvexFoundation/Compression/Gzip.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"

using namespace ondrix;

namespace {

ChangeSetPayload changeSet(const QString &identifier) {
    ChangeSetPayload payload;
    payload.setStoreIdentifier(QStringLiteral("S1"));
    payload.setDeviceIdentifier(QStringLiteral("D1"));
    payload.setChangeSetIdentifier(identifier);
    payload.setPreviousIdentifierOnSameDevice(QStringLiteral("C0"));
    // Covers the change records below, whose timestamps are 5, 7 and 9.
    payload.setTimestampRange(orvex::TimestampRange(orvex::Timestamp(5), orvex::Timestamp(9)));
    payload.setModelVersion(8);
    // One value of each kind that is easily lost on the way through JSON: text beyond ASCII, bytes
    // that are not valid UTF-8, and no value at all. The explicit length of 2 is needed because
    // the byte array starts with a null byte.
    payload.setChanges({orvex::ChangeRecord(QStringLiteral("Section|A|title"), QStringLiteral("Ünïcödé"), 5),
                        orvex::ChangeRecord(QStringLiteral("Blob|x"), QByteArray("\x00\xff", 2), 7),
                        orvex::ChangeRecord(QStringLiteral("Section|B"), QVariant(), 9)});
    return payload;
}

// Takes a payload through the whole path: property dictionary, compressed JSON, dictionary,
// payload. A failure at either file step gives an empty result, which never equals a payload, so
// comparing the two directly also catches it.
template <typename Payload>
std::optional<Payload> readBack(const Payload &payload) {
    const std::optional<QByteArray> bytes = zippedJSONData(payload.propertyDictionary());
    if (!bytes)
        return std::nullopt;
    const std::optional<QVariantMap> dictionary = dictionaryWithZippedJSONData(*bytes);
    if (!dictionary)
        return std::nullopt;
    return Payload::withPropertyDictionary(*dictionary);
}

} // namespace

TEST(DropboxPayloadFileTests, EachPayloadKindReadsBackEqual) {
    const ChangeSetPayload payload = changeSet(QStringLiteral("C1"));
    EXPECT_EQ(readBack(payload), payload);

    ChangeSetBundlePayload bundle;
    bundle.setStoreIdentifier(QStringLiteral("S1"));
    bundle.setBundleIdentifier(QStringLiteral("K1"));
    // A bundle carries its change sets whole, so this also covers payloads nested inside another
    // one. The metadata further down carries only their identifiers.
    bundle.setChangeSetPayloads({changeSet(QStringLiteral("C1")), changeSet(QStringLiteral("C2"))});
    const auto bundleRead = readBack(bundle);
    ASSERT_TRUE(bundleRead);
    EXPECT_EQ(bundleRead->storeIdentifier(), QStringLiteral("S1"));
    EXPECT_EQ(bundleRead->bundleIdentifier(), QStringLiteral("K1"));
    EXPECT_EQ(bundleRead->changeSetPayloads(), bundle.changeSetPayloads());

    ChangeSetBundleMetadataPayload metadata;
    metadata.setStoreIdentifier(QStringLiteral("S1"));
    metadata.setBundleIdentifier(QStringLiteral("K1"));
    metadata.setChangeSetIdentifiers({QStringLiteral("C1"), QStringLiteral("C2")});
    const auto metadataRead = readBack(metadata);
    ASSERT_TRUE(metadataRead);
    EXPECT_EQ(metadataRead->changeSetIdentifiers(), metadata.changeSetIdentifiers());
}

TEST(DropboxPayloadFileTests, TheFileIsPlainGzipOfAJsonObjectWithThePayloadKeys) {
    const QByteArray bytes = *zippedJSONData(changeSet(QStringLiteral("C1")).propertyDictionary());
    // The gzip tool serves as an independent reader. A round trip through the library's own
    // functions would also pass if both shared the same departure from the format. The test needs
    // the tool on the search path.
    QProcess zcat;
    zcat.start(QStringLiteral("gzip"), {QStringLiteral("-dc")});
    ASSERT_TRUE(zcat.waitForStarted());
    zcat.write(bytes);
    // Tells gzip that its input has ended. Without this it would go on reading and the wait below
    // would run into its time-out.
    zcat.closeWriteChannel();
    ASSERT_TRUE(zcat.waitForFinished());
    const QByteArray json = zcat.readAllStandardOutput();
    ASSERT_TRUE(json.startsWith('{')) << json.left(40).toStdString();
    const auto dictionary = dictionaryWithPayloadJSON(json);
    ASSERT_TRUE(dictionary);
    // The names are part of the stored form, so a key renamed on both the writing and the reading
    // side would pass the round trip but fail here. The timestamp range is stored as two separate
    // keys.
    for (const char *key : {"storeIdentifier", "deviceIdentifier", "changeSetIdentifier", "firstTimestamp",
                            "lastTimestamp", "changeSet", "modelVersion", "previousIdentifierOnSameDevice"})
        EXPECT_TRUE(dictionary->contains(QString::fromLatin1(key))) << key;
}

TEST(DropboxPayloadFileTests, DamagedFilesAreRefusedNotHalfRead) {
    const QByteArray good = *zippedJSONData(changeSet(QStringLiteral("C1")).propertyDictionary());
    // The last row is valid but for its size: spaces may precede a JSON object, yet it inflates to
    // 4098 bytes against a cap of 1024. The compressed bytes are far fewer, so the limit has to
    // apply to what comes out. The array row is valid JSON too, but a payload has to be an object.
    const struct {
        const char *name;
        QByteArray bytes;
        qsizetype cap;
    } cases[] = {
        {"empty", QByteArray(), maximumDropboxPayloadFileSize},
        {"plain JSON, not gzip", QByteArray("{\"a\":1}"), maximumDropboxPayloadFileSize},
        {"truncated", good.left(good.size() / 2), maximumDropboxPayloadFileSize},
        {"gzip of not JSON", orvex::gzipped("not json"), maximumDropboxPayloadFileSize},
        {"gzip of a JSON array", orvex::gzipped("[1,2]"), maximumDropboxPayloadFileSize},
        {"past the inflate cap", orvex::gzipped(QByteArray(4096, ' ') + "{}"), 1024},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dictionaryWithZippedJSONData(c.bytes, c.cap), std::nullopt) << c.name;
}
