/*
 * Takes one sample record file through writing and reading, and then through many ways of being
 * damaged. The sample is compared whole with what is read back and with fixtures, so a change of
 * the stored form shows even when writer and reader change together. The damaged variants are made
 * by decoding the sample's bytes, changing one key and encoding them again; the class of error
 * tells unreadable content from names that may not be used in a path. The batch tests then wrap
 * the same one-record bytes in an outer map.
 */
#include "Platform/CloudKit/CloudRecordFile.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

using platform::CKAsset;
using platform::CKRecord;
using platform::CKRecordID;
using platform::CKRecordZoneID;
using platform::CloudRecordFile;
using platform::CloudRecordFileError;

namespace {

// The values here must stay as they are: the fixtures are compared with this record byte for byte,
// so a changed name, number or field breaks the pinned tests without any change to the format.
CloudRecordFile changeSetFile() {
    const CKRecordZoneID zone{QStringLiteral("Settings")};
    CKRecord record(QStringLiteral("ChangeSet"), CKRecordID{QStringLiteral("7E1C-CS"), zone});
    record.setParent(CKRecordID{QStringLiteral("Settings"), zone});
    record.setValue(QStringLiteral("deviceIdentifier"), QStringLiteral("DEVICE-A"));
    record.setValue(QStringLiteral("firstTimestamp"), qint64(1700000000000000));
    // The length is given because the third byte is zero. Without it the array would end there and
    // hold two bytes instead of four, and zero bytes inside a field would go untested.
    record.setValue(QStringLiteral("changesData"), QByteArray("\x1f\x8b\x00\xff", 4));
    // The asset lies directly in the folder the tests pass to read; with another folder there, the
    // record read back would not equal this one.
    record.setValue(QStringLiteral("data"), CKAsset{QUrl::fromLocalFile(QStringLiteral("/container/DEVICE-A/Assets/0A1B"))});
    return CloudRecordFile{record, false, QStringLiteral("DEVICE-A"), 1700000000123};
}

// Gives the case of the error, or nothing when the bytes were read. An exception of another type
// is not caught and fails the calling test.
std::optional<CloudRecordFileError::Case> readError(const QByteArray &bytes) {
    try {
        (void)CloudRecordFile::read(bytes, QStringLiteral("/container/DEVICE-A/Assets"));
    } catch (const CloudRecordFileError &error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// Changes one top-level key of the sample and leaves the rest intact, so an error can be traced to
// that key. A default QCborValue is undefined and stands for removing the key: "type" with
// QCborValue() gives a file with no type at all.
QByteArray with(const QString &key, const QCborValue &value) {
    QCborMap map = QCborValue::fromCbor(changeSetFile().bytes()).toMap();
    if (value.isUndefined())
        map.remove(key);
    else
        map.insert(key, value);
    return map.toCborValue().toCbor();
}

} // namespace

TEST(CloudRecordFileTests, RecordsAndTombstonesReadBackWhole) {
    const CloudRecordFile file = changeSetFile();
    EXPECT_EQ(CloudRecordFile::read(file.bytes(), QStringLiteral("/container/DEVICE-A/Assets")), file);

    CloudRecordFile tombstone{CKRecord(file.record.recordType(), file.record.recordID()), true, QStringLiteral("DEVICE-B"), 5};
    // The tombstone has no asset, so no assets folder is needed to rebuild it and an empty one is
    // passed.
    EXPECT_EQ(CloudRecordFile::read(tombstone.bytes(), QString()), tombstone);
    // Names that are no file names are fine where they never name a file.
    CloudRecordFile blob = file;
    // The record name contains slashes, dots, a space and a letter outside ASCII. It must come
    // back unchanged, unlike the zone and device names in the next test, which are refused for
    // such parts.
    blob.record = CKRecord(QStringLiteral("Blob"), CKRecordID{QStringLiteral("attachments/../ä b.png"), CKRecordZoneID{QStringLiteral("S")}});
    EXPECT_EQ(CloudRecordFile::read(blob.bytes(), QString()).record.recordID().recordName, QStringLiteral("attachments/../ä b.png"));
}

TEST(CloudRecordFileTests, DamagedFilesAndUnsafeNamesAreRefused) {
    const QByteArray good = changeSetFile().bytes();
    QCborMap badField;
    // The field's inner key says what kind of value follows, so text under "int" contradicts
    // itself. The map as a whole is still valid CBOR, which makes this a test of the field check
    // and not of the decoder.
    badField.insert(QStringLiteral("deviceIdentifier"), QCborMap{{QStringLiteral("int"), QStringLiteral("text")}});
    QCborMap twoKinds;
    // Each of the two kinds would be fine alone. Together they leave no single value for the
    // field, so the file is refused instead of one of them being picked.
    twoKinds.insert(QStringLiteral("x"), QCborMap{{QStringLiteral("int"), 1}, {QStringLiteral("string"), QStringLiteral("s")}});
    QCborMap unsafeAsset;
    unsafeAsset.insert(QStringLiteral("data"), QCborMap{{QStringLiteral("asset"), QStringLiteral("../../etc/passwd")}});
    const struct {
        const char *what;
        QByteArray bytes;
        CloudRecordFileError::Case expected;
    } cases[] = {
        {"empty (a file being written by a sync tool)", QByteArray(), CloudRecordFileError::Case::corrupt},
        {"truncated", good.left(good.size() - 5), CloudRecordFileError::Case::corrupt},
        {"two records run together", good + good, CloudRecordFileError::Case::corrupt},
        {"a CBOR array", QCborValue(QCborArray::fromVariantList({1, 2})).toCbor(), CloudRecordFileError::Case::corrupt},
        {"JSON text", QByteArray("{\"type\":\"ChangeSet\"}"), CloudRecordFileError::Case::corrupt},
        {"unknown format version", with(QStringLiteral("ondrixCloudRecord"), 2), CloudRecordFileError::Case::corrupt},
        {"no type", with(QStringLiteral("type"), QCborValue()), CloudRecordFileError::Case::corrupt},
        {"record name as number", with(QStringLiteral("name"), 5), CloudRecordFileError::Case::corrupt},
        {"time as text", with(QStringLiteral("time"), QStringLiteral("5")), CloudRecordFileError::Case::corrupt},
        {"deleted as number", with(QStringLiteral("deleted"), 1), CloudRecordFileError::Case::corrupt},
        {"empty parent", with(QStringLiteral("parent"), QString()), CloudRecordFileError::Case::corrupt},
        {"fields not a map", with(QStringLiteral("fields"), 1), CloudRecordFileError::Case::corrupt},
        {"field of the wrong kind", with(QStringLiteral("fields"), badField), CloudRecordFileError::Case::corrupt},
        {"field of two kinds", with(QStringLiteral("fields"), twoKinds), CloudRecordFileError::Case::corrupt},
        {"zone leaving the folder", with(QStringLiteral("zone"), QStringLiteral("..")), CloudRecordFileError::Case::unsafeName},
        {"zone with a slash", with(QStringLiteral("zone"), QStringLiteral("a/b")), CloudRecordFileError::Case::unsafeName},
        {"empty zone", with(QStringLiteral("zone"), QString()), CloudRecordFileError::Case::unsafeName},
        {"device with NUL", with(QStringLiteral("device"), QStringLiteral("a") + QChar(0)), CloudRecordFileError::Case::unsafeName},
        {"asset leaving the folder", with(QStringLiteral("fields"), unsafeAsset), CloudRecordFileError::Case::unsafeName},
    };
    // Bad structure or a wrong type is corrupt; a zone, device or asset name that does not fit a
    // path is unsafeName, although its CBOR is whole. An empty parent counts as corrupt, while an
    // empty zone counts as unsafeName.
    for (const auto &c : cases)
        EXPECT_EQ(readError(c.bytes), c.expected) << c.what;
    // An unknown key is no error. New keys can therefore be added without older readers refusing
    // the file, whereas a changed format number, as in the table above, shuts them out.
    EXPECT_EQ(readError(with(QStringLiteral("laterAddition"), 1)), std::nullopt);
}

TEST(CloudRecordFileTests, TheStoredFormIsPinned) {
    // Written once by an encoder of its own, not by this code.
    QFile fixture(qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") + "/Tests/Platform/CloudKit/Fixtures/changeset.record");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    // Both directions are needed: reading alone would miss a writer that puts out other bytes with
    // the same meaning, and writing alone would miss a reader that no longer takes them.
    const CloudRecordFile file = CloudRecordFile::read(bytes, QStringLiteral("/container/DEVICE-A/Assets"));
    EXPECT_EQ(file, changeSetFile());
    EXPECT_EQ(file.bytes(), bytes);
}

TEST(CloudRecordFileTests, WhatTheWriterHadSeenIsPinnedAndReadBack) {
    // Written once by an encoder of its own: the version of the fixture
    // above with the positions its writer had seen of the zone. Readers of
    // versions that do not know the key pass it over.
    QFile fixture(qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") + "/Tests/Platform/CloudKit/Fixtures/changeset-seen.record");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    CloudRecordFile expected = changeSetFile();
    // Only this member differs from the sample: position 12 for one device and 7 for the other.
    // The sample itself leaves it unset, and that is how the older fixture reads back.
    expected.seen = CloudRecordFile::Positions{{QStringLiteral("DEVICE-A"), 12}, {QStringLiteral("DEVICE-B"), 7}};
    EXPECT_EQ(CloudRecordFile::read(bytes, QStringLiteral("/container/DEVICE-A/Assets")), expected);
    EXPECT_EQ(expected.bytes(), bytes);

    QCborMap unsafe;
    unsafe.insert(QStringLiteral("../DEVICE"), 1);
    QCborMap negative;
    negative.insert(QStringLiteral("DEVICE-A"), -1);
    // A number in place of the map, a device name with a path in it and a position below zero are
    // all corrupt. Even the bad name does not count as unsafeName here, unlike one in the zone or
    // device key.
    for (const QCborValue &seen : {QCborValue(5), QCborValue(unsafe), QCborValue(negative)})
        EXPECT_EQ(readError(with(QStringLiteral("seen"), seen)), CloudRecordFileError::Case::corrupt);
}

TEST(CloudRecordFileTests, ABatchReadsBackInOrderOrIsRefusedWhole) {
    const QString assets = QStringLiteral("/container/DEVICE-A/Assets");
    const CloudRecordFile first = changeSetFile();
    CloudRecordFile second = first;
    // The second version has the same record ID as the first and differs in one number, so the
    // comparison below fails if a batch merges versions of a record or changes their order.
    second.record.setValue(QStringLiteral("firstTimestamp"), qint64(2));
    const CloudRecordFile tombstone{CKRecord(first.record.recordType(), first.record.recordID()), true,
                                    QStringLiteral("DEVICE-A"), 9};
    const QList<CloudRecordFile> versions{first, second, tombstone};
    const QByteArray batch = CloudRecordFile::batchBytes(versions);
    EXPECT_EQ(CloudRecordFile::readBatch(batch, assets), versions);

    // Builds the outer map by hand, because the cases need contents for "records" that a list of
    // versions could not produce, such as no elements, a byte string or a number among the
    // elements.
    const auto batchOf = [](const QCborValue &records) {
        QCborMap map;
        map.insert(QStringLiteral("ondrixCloudRecordBatch"), 1);
        map.insert(QStringLiteral("records"), records);
        return map.toCborValue().toCbor();
    };
    // The damage sits inside an element while the outer map stays well formed. Reading must
    // therefore decode each element fully and not stop at the outer layer.
    QByteArray damagedElement = first.bytes();
    damagedElement.chop(3);
    QByteArray unsafeElement = with(QStringLiteral("zone"), QStringLiteral("../Z"));
    QCborMap newerFormat = QCborValue::fromCbor(batch).toMap();
    newerFormat.insert(QStringLiteral("ondrixCloudRecordBatch"), 2);
    const struct {
        const char *what;
        QByteArray bytes;
        CloudRecordFileError::Case expected;
    } refused[] = {
        {"truncated", batch.left(batch.size() - 5), CloudRecordFileError::Case::corrupt},
        {"bytes after it", batch + batch, CloudRecordFileError::Case::corrupt},
        {"a one-record file", first.bytes(), CloudRecordFileError::Case::corrupt},
        {"a newer format", newerFormat.toCborValue().toCbor(), CloudRecordFileError::Case::corrupt},
        {"no records", batchOf(QCborArray()), CloudRecordFileError::Case::corrupt},
        {"records not a list", batchOf(QCborValue(first.bytes())), CloudRecordFileError::Case::corrupt},
        {"an element not bytes", batchOf(QCborArray{first.bytes(), 5}), CloudRecordFileError::Case::corrupt},
        {"one element damaged", batchOf(QCborArray{first.bytes(), damagedElement}), CloudRecordFileError::Case::corrupt},
        {"one element names a file unsafely", batchOf(QCborArray{first.bytes(), unsafeElement}),
         CloudRecordFileError::Case::unsafeName},
    };
    for (const auto &c : refused) {
        try {
            (void)CloudRecordFile::readBatch(c.bytes, assets);
            // Reached only when the bytes were read. The good first element in the later cases
            // shows that one bad element refuses the whole batch, and that the error keeps the
            // element's own case.
            ADD_FAILURE() << c.what << ": read";
        } catch (const CloudRecordFileError &error) {
            EXPECT_EQ(error.errorCase(), c.expected) << c.what;
        }
    }
    // Neither form is taken for the other.
    EXPECT_EQ(readError(batch), CloudRecordFileError::Case::corrupt);
}
