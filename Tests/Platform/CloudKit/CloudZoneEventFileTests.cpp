/*
 * Checks the file that records the making or deletion of a zone. A deletion with the positions it
 * covers is held against a fixture in both directions, and a making is read back without such
 * positions. Variants with one key changed must then be refused with the error type that record
 * files use too.
 */
#include "Platform/CloudKit/CloudZoneEventFile.h"

#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <gtest/gtest.h>
#include "Platform/CloudKit/CloudRecordFile.h"

using platform::CloudRecordFileError;
using platform::CloudZoneEventFile;

TEST(CloudZoneEventFileTests, ADeletionSaysWhatItCoversAndTheStoredFormIsPinned) {
    // Written once by an encoder of its own. Readers of versions that do
    // not know "covers" read the event by its time, as they always did.
    QFile fixture(qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") + "/Tests/Platform/CloudKit/Fixtures/deletion.zone");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    const CloudZoneEventFile deletion{true, 1700000000123,
                                      CloudZoneEventFile::Positions{{QStringLiteral("DEVICE-A"), 3}, {QStringLiteral("DEVICE-B"), 9}}};
    EXPECT_EQ(CloudZoneEventFile::read(bytes), deletion);
    EXPECT_EQ(deletion.bytes(), bytes);

    // Without a third value the positions stay unset, and reading must keep them so: an empty map
    // would say something else than no map.
    const CloudZoneEventFile making{false, 5};
    EXPECT_EQ(CloudZoneEventFile::read(making.bytes()), making);
    EXPECT_FALSE(CloudZoneEventFile::read(making.bytes()).covers);
}

TEST(CloudZoneEventFileTests, WhatIsNoWholeZoneEventIsRefused) {
    const QByteArray good = CloudZoneEventFile{true, 7}.bytes();
    // Starts from a valid event and changes a single key, so each case fails for one reason. An
    // undefined value removes the key, as "deleted missing" needs.
    const auto with = [&](const QString &key, const QCborValue &value) {
        QCborMap map = QCborValue::fromCbor(good).toMap();
        if (value.isUndefined())
            map.remove(key);
        else
            map.insert(key, value);
        return map.toCborValue().toCbor();
    };
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() - 2)},
        {"two run together", good + good},
        {"another format", with(QStringLiteral("ondrixCloudZone"), 2)},
        {"deleted missing", with(QStringLiteral("deleted"), QCborValue())},
        {"time as text", with(QStringLiteral("time"), QStringLiteral("7"))},
        {"covers not a map", with(QStringLiteral("covers"), 3)},
    };
    // All the cases expect corrupt; this file holds no name of its own that could give the other
    // error.
    for (const auto &c : cases) {
        try {
            (void)CloudZoneEventFile::read(c.bytes);
            ADD_FAILURE() << c.what << ": read";
        } catch (const CloudRecordFileError &error) {
            EXPECT_EQ(error.errorCase(), CloudRecordFileError::Case::corrupt) << c.what;
        }
    }
    // A key the reader does not know is passed over, which lets later writers add to the event.
    EXPECT_NO_THROW((void)CloudZoneEventFile::read(with(QStringLiteral("laterAddition"), 1)));
}
