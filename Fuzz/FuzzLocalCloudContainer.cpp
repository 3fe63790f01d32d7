// A container folder as another installation or a file-sync tool left it:
// one stored record file of any content beside a whole one. Reading the
// changes never fails on it; a file that is not a whole record is held
// back (its device's position stays before it) and never delivered, and
// the whole record of the other installation still arrives (or a
// newer tombstone of it).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include "FuzzSupport.h"
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/LocalCloudContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    QTemporaryDir folder;
    if (!folder.isValid())
        return 0;
    const platform::CKRecordZoneID zone{QStringLiteral("Z")};
    platform::LocalCloudContainer writer(folder.path(), QStringLiteral("A"), [] { return qint64(1000); });
    writer.saveZones({zone});
    writer.modifyRecords({platform::CKRecord(QStringLiteral("ChangeSet"), platform::CKRecordID{QStringLiteral("whole"), zone})},
                         {});

    // The other installation's only file: the fuzzed bytes as a record.
    const QString other = folder.filePath(QStringLiteral("devices/B/Z"));
    QDir().mkpath(other);
    QFile file(QDir(other).filePath(QStringLiteral("0000000000000001.record")));
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    platform::LocalCloudContainer reader(folder.path(), QStringLiteral("C"));
    try {
        const auto changes = reader.zoneChanges(zone, {});
        bool sawWhole = false;
        for (const platform::CKRecord &record : changes.changedRecords) {
            if (record.recordID().zoneID != zone)
                fuzzsupport::fail("a record of another zone was delivered");
            sawWhole = sawWhole || record.recordID().recordName == QLatin1String("whole");
        }
        for (const platform::CKRecordID &id : changes.deletedRecordIDs)
            sawWhole = sawWhole || id.recordName == QLatin1String("whole");   // a newer tombstone of it
        if (!sawWhole)
            fuzzsupport::fail("the whole record of the other installation was lost");
        if (!changes.heldBack.isEmpty() && changes.changedRecords.size() + changes.deletedRecordIDs.size() > 1)
            fuzzsupport::fail("a held-back file was delivered as well");
        (void)reader.databaseChanges({});
    } catch (const platform::CKError &) {
        fuzzsupport::fail("a damaged file failed the whole read");
    }
    return 0;
}
