#include "Platform/CloudKit/LocalCloudContainer.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using namespace platform;

namespace {

const CKRecordZoneID containerZone{QStringLiteral("Z")};

CKRecord record(const QString &name, const QString &title) {
    CKRecord result(QStringLiteral("ChangeSet"), CKRecordID{name, containerZone});
    result.setValue(QStringLiteral("title"), title);
    return result;
}

// Two installations over one container folder, each with a clock the test sets.
class LocalCloudContainerTests : public ::testing::Test {
protected:
    void SetUp() override {
        a = std::make_unique<LocalCloudContainer>(folder.path(), QStringLiteral("A"), [this] { return timeA; });
        b = std::make_unique<LocalCloudContainer>(folder.path(), QStringLiteral("B"), [this] { return timeB; });
    }
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = scratch.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    /// Every file under a device's zone folder whose name matches `suffix`.
    QStringList files(const QString &device, const QString &suffix) {
        QStringList result;
        QDirIterator it(folder.filePath(QStringLiteral("devices/") + device), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(suffix))
                result.append(path);
        }
        result.sort();
        return result;
    }
    static QStringList titles(const LocalCloudContainer::ZoneChanges &changes) {
        QStringList result;
        for (const CKRecord &r : changes.changedRecords)
            result.append(r.recordID().recordName + QLatin1Char('=') + r.valueOfType<QString>(QStringLiteral("title")).value_or(QString()));
        return result;
    }
    static CKError::Code codeOf(const std::function<void()> &call) {
        try {
            call();
        } catch (const CKError &error) {
            return error.errorCode();
        }
        ADD_FAILURE() << "no error";
        return CKError::Code::partialFailure;
    }

    testsupport::ScratchFolder folder;
    testsupport::ScratchFolder scratch;
    qint64 timeA = 1000;
    qint64 timeB = 1000;
    std::unique_ptr<LocalCloudContainer> a;
    std::unique_ptr<LocalCloudContainer> b;
};

} // namespace

TEST_F(LocalCloudContainerTests, TwoInstallationsSeeEachOthersRecordsAssetsAndTombstonesOnce) {
    a->saveZones({containerZone});
    CKRecord withAsset = record(QStringLiteral("r1"), QStringLiteral("one"));
    withAsset.setValue(QStringLiteral("data"), CKAsset{QUrl::fromLocalFile(writeFile(QStringLiteral("x"), "asset bytes"))});
    a->modifyRecords({withAsset, record(QStringLiteral("r2"), QStringLiteral("two"))}, {});

    const auto database = b->databaseChanges({});
    EXPECT_EQ(database.changedZones, QList<CKRecordZoneID>({containerZone}));
    const auto first = b->zoneChanges(containerZone, {});
    EXPECT_EQ(titles(first), QStringList({QStringLiteral("r1=one"), QStringLiteral("r2=two")}));
    QFile asset(first.changedRecords.first().valueOfType<CKAsset>(QStringLiteral("data"))->fileURL.toLocalFile());
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
    EXPECT_EQ(asset.readAll(), QByteArray("asset bytes"));
    // Asking again from the new tokens gives nothing.
    EXPECT_TRUE(b->zoneChanges(containerZone, first.token).changedRecords.isEmpty());
    EXPECT_TRUE(b->databaseChanges(database.token).changedZones.isEmpty());

    // The newest version by (time, device) is the current one, whoever wrote last.
    timeB = 2000;
    b->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("B's"))}, {});
    timeA = 1500;
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("A's older"))}, {{QStringLiteral("r2"), containerZone}});
    const auto second = b->zoneChanges(containerZone, first.token);
    EXPECT_EQ(titles(second), QStringList({QStringLiteral("r1=B's")}));
    EXPECT_EQ(second.deletedRecordIDs, QList<CKRecordID>({CKRecordID{QStringLiteral("r2"), containerZone}}));
    const auto fetched = a->fetchRecords({{QStringLiteral("r1"), containerZone}, {QStringLiteral("r2"), containerZone}});
    EXPECT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched.value({QStringLiteral("r1"), containerZone}).valueOfType<QString>(QStringLiteral("title")), QStringLiteral("B's"));
    // Equal times: the greater device wins, on every reader alike.
    timeA = timeB = 3000;
    a->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("from A"))}, {});
    b->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("from B"))}, {});
    EXPECT_EQ(a->fetchRecords({{QStringLiteral("r3"), containerZone}}).value({QStringLiteral("r3"), containerZone}).valueOfType<QString>(QStringLiteral("title")),
              QStringLiteral("from B"));
}

TEST_F(LocalCloudContainerTests, AnIncompleteOrDamagedRecordHoldsItsDeviceBackAndStrayFilesAreIgnored) {
    a->saveZones({containerZone});
    const auto start = b->zoneChanges(containerZone, {});
    CKRecord withAsset = record(QStringLiteral("r1"), QStringLiteral("one"));
    withAsset.setValue(QStringLiteral("data"), CKAsset{QUrl::fromLocalFile(writeFile(QStringLiteral("x"), "bytes"))});
    a->modifyRecords({withAsset}, {});
    a->modifyRecords({record(QStringLiteral("r2"), QStringLiteral("two"))}, {});

    // A sync tool has carried the record files but not the asset yet.
    const QString assetPath = files(QStringLiteral("A"), QString()).filter(QStringLiteral("/assets/")).first();
    ASSERT_TRUE(QFile::rename(assetPath, assetPath + QStringLiteral(".later")));
    // And left files of its own that are no records.
    writeFile(QStringLiteral("unused"), {});
    for (const QString &stray : {QStringLiteral("0000000000000099.record (conflicted copy)"), QStringLiteral(".0000000000000098.record.tmp"),
                                 QStringLiteral("000000000000097.record"), QStringLiteral("0000000000000096.zone~"),
                                 QStringLiteral("000000000000009\u0665.record"), QStringLiteral("0000000000000094.records")})
        QFile::copy(files(QStringLiteral("A"), QStringLiteral(".record")).first(), folder.filePath(QStringLiteral("devices/A/Z/") + stray));

    const auto waiting = b->zoneChanges(containerZone, start.token);
    EXPECT_TRUE(waiting.changedRecords.isEmpty());   // r2 waits behind r1
    EXPECT_EQ(waiting.heldBack.size(), 1);
    EXPECT_EQ(waiting.token, b->zoneChanges(containerZone, waiting.token).token);
    ASSERT_TRUE(QFile::rename(assetPath + QStringLiteral(".later"), assetPath));
    const auto whole = b->zoneChanges(containerZone, waiting.token);
    EXPECT_EQ(titles(whole), QStringList({QStringLiteral("r1=one"), QStringLiteral("r2=two")}));

    // A damaged record file is reported and held back, never half read.
    a->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("three"))}, {});
    const QString damaged = files(QStringLiteral("A"), QStringLiteral(".record"))
                                .filter(QRegularExpression(QStringLiteral("/[0-9]{16}\\.record$")))
                                .last();
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    file.resize(bytes.size() / 2);
    file.close();
    const auto afterDamage = b->zoneChanges(containerZone, whole.token);
    EXPECT_TRUE(afterDamage.changedRecords.isEmpty());
    EXPECT_EQ(afterDamage.heldBack.size(), 1);
    EXPECT_EQ(afterDamage.token, whole.token);
}

TEST_F(LocalCloudContainerTests, ErrorsComeWithTheCodesCallersTestFor) {
    a->saveZones({containerZone});
    const QByteArray token = a->zoneChanges(containerZone, {}).token;
    const CKRecordZoneID missing{QStringLiteral("Missing")};
    const CKRecordZoneID deleted{QStringLiteral("Gone")};
    a->saveZones({deleted});
    a->deleteZones({deleted});

    EXPECT_EQ(codeOf([&] { (void)a->zoneChanges(missing, {}); }), CKError::Code::zoneNotFound);
    EXPECT_EQ(codeOf([&] { (void)a->zoneChanges(deleted, {}); }), CKError::Code::userDeletedZone);
    EXPECT_EQ(codeOf([&] { (void)a->zoneChanges(containerZone, QByteArray("not a token")); }), CKError::Code::changeTokenExpired);
    a->expireTokens();
    EXPECT_EQ(codeOf([&] { (void)a->zoneChanges(containerZone, token); }), CKError::Code::changeTokenExpired);
    EXPECT_EQ(a->zones(), QList<CKRecordZoneID>({containerZone}));

    // Saving into a missing or deleted zone fails item by item and writes nothing.
    const int before = int(files(QStringLiteral("A"), QStringLiteral(".record")).size());
    try {
        a->modifyRecords({record(QStringLiteral("ok"), QStringLiteral("x")),
                          CKRecord(QStringLiteral("Blob"), CKRecordID{QStringLiteral("in missing"), missing}),
                          CKRecord(QStringLiteral("Blob"), CKRecordID{QStringLiteral("in deleted"), deleted}),
                          CKRecord(QStringLiteral("Blob"), CKRecordID{QStringLiteral("../escape"), containerZone})},
                         {});
        ADD_FAILURE() << "no error";
    } catch (const CKError &error) {
        EXPECT_EQ(error.errorCode(), CKError::Code::partialFailure);
        EXPECT_EQ(error.partialErrorsByItemID().value(QStringLiteral("in missing"))->errorCode(), CKError::Code::zoneNotFound);
        EXPECT_EQ(error.partialErrorsByItemID().value(QStringLiteral("in deleted"))->errorCode(), CKError::Code::userDeletedZone);
        EXPECT_EQ(error.partialErrorsByItemID().value(QStringLiteral("../escape"))->errorCode(), CKError::Code::unknownItem);
        EXPECT_FALSE(error.partialErrorsByItemID().contains(QStringLiteral("ok")));
    }
    EXPECT_EQ(files(QStringLiteral("A"), QStringLiteral(".record")).size(), before);

    // Injected failures come once each, in order, then the call works.
    const CKError::Code injected[] = {CKError::Code::notAuthenticated, CKError::Code::networkFailure,
                                      CKError::Code::partialFailure, CKError::Code::changeTokenExpired};
    for (const CKError::Code code : injected)
        a->injectFailure(code);
    for (const CKError::Code code : injected)
        EXPECT_EQ(codeOf([&] { (void)a->zones(); }), code);
    EXPECT_EQ(a->zones().size(), 1);
}

TEST_F(LocalCloudContainerTests, AStaleLockOfAKilledWriterIsTakenOver) {
    // The lock file a process leaves when it is killed while writing.
    QFile lock(folder.filePath(QStringLiteral("lock")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("2147483000\nkilled\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    a->saveZones({containerZone});
    EXPECT_EQ(b->zones(), QList<CKRecordZoneID>({containerZone}));
}

TEST_F(LocalCloudContainerTests, AFileASyncToolBringsLateHoldsItsDeviceBackUntilItArrives) {
    // A writes into its own folder; a sync tool carries the files to the
    // folder B reads, one of them late.
    testsupport::ScratchFolder there;
    a->saveZones({containerZone});                                                       // position 1
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("one"))}, {});   // 2
    a->modifyRecords({record(QStringLiteral("r2"), QStringLiteral("two"))}, {});   // 3
    a->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("three"))}, {}); // 4
    const QString late = QStringLiteral("devices/A/Z/0000000000000003.record");
    QDirIterator it(folder.filePath(QStringLiteral("devices")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(folder.path()).relativeFilePath(it.next());
        if (relative == late)
            continue;
        QDir().mkpath(QFileInfo(there.filePath(relative)).absolutePath());
        ASSERT_TRUE(QFile::copy(folder.filePath(relative), there.filePath(relative)));
    }
    LocalCloudContainer reader(there.path(), QStringLiteral("B"));

    const auto first = reader.zoneChanges(containerZone, {});
    EXPECT_EQ(titles(first), QStringList{QStringLiteral("r1=one")});
    EXPECT_FALSE(first.heldBack.isEmpty());
    const auto database = reader.databaseChanges({});

    ASSERT_TRUE(QFile::copy(folder.filePath(late), there.filePath(late)));
    EXPECT_EQ(titles(reader.zoneChanges(containerZone, first.token)), (QStringList{QStringLiteral("r2=two"), QStringLiteral("r3=three")}));
    EXPECT_EQ(reader.databaseChanges(database.token).changedZones, QList<CKRecordZoneID>{containerZone});
}

TEST_F(LocalCloudContainerTests, AWriterKilledBeforeCountingItsFileNeverReusesThePosition) {
    a->saveZones({containerZone});
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("one"))}, {});
    // Killed after the record was renamed in, before the count was written.
    QFile::remove(folder.filePath(QStringLiteral("devices/A/position")));
    a->modifyRecords({record(QStringLiteral("r2"), QStringLiteral("two"))}, {});
    EXPECT_EQ(files(QStringLiteral("A"), QStringLiteral(".record")).size(), 2);
    QSet<QString> positions;
    const QStringList written = files(QStringLiteral("A"), QStringLiteral(".record")) + files(QStringLiteral("A"), QStringLiteral(".zone"));
    for (const QString &path : written)
        positions.insert(QFileInfo(path).completeBaseName());
    EXPECT_EQ(positions.size(), written.size()) << "a position was used twice";
    EXPECT_EQ(titles(b->zoneChanges(containerZone, {})), (QStringList{QStringLiteral("r1=one"), QStringLiteral("r2=two")}));
}

TEST_F(LocalCloudContainerTests, OneCallsVersionsOfAZoneShareOneFileAndTheLaterWriteWins) {
    const CKRecordZoneID other{QStringLiteral("Y")};
    a->saveZones({containerZone, other});
    CKRecord withAsset = record(QStringLiteral("r3"), QStringLiteral("three"));
    withAsset.setValue(QStringLiteral("data"), CKAsset{QUrl::fromLocalFile(writeFile(QStringLiteral("x"), "bytes"))});
    CKRecord elsewhere(QStringLiteral("ChangeSet"), CKRecordID{QStringLiteral("y1"), other});
    elsewhere.setValue(QStringLiteral("title"), QStringLiteral("in Y"));
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("first")), elsewhere, record(QStringLiteral("r2"), QStringLiteral("two")),
                      withAsset, record(QStringLiteral("r1"), QStringLiteral("second"))},
                     {});
    // Zone Z's four versions in one batch file, zone Y's lone one in the
    // one-record form: one position each.
    EXPECT_EQ(files(QStringLiteral("A"), QStringLiteral(".batch")).size(), 1);
    EXPECT_EQ(files(QStringLiteral("A"), QStringLiteral(".record")).size(), 1);

    const auto changes = b->zoneChanges(containerZone, {});
    EXPECT_EQ(titles(changes), (QStringList{QStringLiteral("r1=second"), QStringLiteral("r2=two"), QStringLiteral("r3=three")}));
    EXPECT_TRUE(changes.heldBack.isEmpty());
    const auto asset = changes.changedRecords.at(2).valueOfType<CKAsset>(QStringLiteral("data"));
    ASSERT_TRUE(asset);
    QFile assetFile(asset->fileURL.toLocalFile());
    ASSERT_TRUE(assetFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(assetFile.readAll(), QByteArray("bytes"));
    EXPECT_EQ(titles(b->zoneChanges(other, {})), QStringList{QStringLiteral("y1=in Y")});
    EXPECT_EQ(b->fetchRecords({{QStringLiteral("r1"), containerZone}}).value({QStringLiteral("r1"), containerZone}).valueOfType<QString>(QStringLiteral("title")),
              QStringLiteral("second"));

    // Deleting several records of one call: their tombstones share a batch too.
    timeA = 2000;
    a->modifyRecords({}, {{QStringLiteral("r1"), containerZone}, {QStringLiteral("r2"), containerZone}});
    EXPECT_EQ(files(QStringLiteral("A"), QStringLiteral(".batch")).size(), 2);
    const auto deletions = b->zoneChanges(containerZone, changes.token);
    EXPECT_EQ(deletions.deletedRecordIDs, (QList<CKRecordID>{{QStringLiteral("r1"), containerZone}, {QStringLiteral("r2"), containerZone}}));
    EXPECT_TRUE(deletions.changedRecords.isEmpty());
}

TEST_F(LocalCloudContainerTests, AFolderMixingOneRecordFilesAndBatchesResolvesByTimeThenDevice) {
    // A writes one record per call (the one-record form, as older writers
    // did for every record), B writes batches; the newest by (time, device)
    // wins either way, whatever order the files came in.
    a->saveZones({containerZone});
    timeA = 2000;
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("A 2000"))}, {});
    timeB = 1500;
    b->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("B 1500")), record(QStringLiteral("r2"), QStringLiteral("B 1500"))}, {});
    timeA = 1000;
    a->modifyRecords({record(QStringLiteral("r2"), QStringLiteral("A 1000"))}, {});
    timeB = 2000;
    b->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("B 2000")), record(QStringLiteral("r4"), QStringLiteral("B 2000"))}, {});
    timeA = 2000;   // the same time as B's: the greater device wins
    a->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("A 2000"))}, {});
    timeA = 2500;   // a tombstone of a record only a batch holds
    a->modifyRecords({}, {{QStringLiteral("r4"), containerZone}});

    LocalCloudContainer reader(folder.path(), QStringLiteral("C"));
    const auto changes = reader.zoneChanges(containerZone, {});
    EXPECT_EQ(titles(changes), (QStringList{QStringLiteral("r1=A 2000"), QStringLiteral("r2=B 1500"), QStringLiteral("r3=B 2000")}));
    EXPECT_EQ(changes.deletedRecordIDs, (QList<CKRecordID>{CKRecordID{QStringLiteral("r4"), containerZone}}));
    EXPECT_EQ(reader.fetchRecords({{QStringLiteral("r3"), containerZone}, {QStringLiteral("r4"), containerZone}}).keys(),
              (QList<CKRecordID>{CKRecordID{QStringLiteral("r3"), containerZone}}));
}

TEST_F(LocalCloudContainerTests, ABatchMissingAnAssetOrDamagedHoldsBackAllOfIt) {
    a->saveZones({containerZone});
    const auto start = b->zoneChanges(containerZone, {});
    CKRecord withAsset = record(QStringLiteral("r2"), QStringLiteral("two"));
    withAsset.setValue(QStringLiteral("data"), CKAsset{QUrl::fromLocalFile(writeFile(QStringLiteral("x"), "bytes"))});
    a->modifyRecords({record(QStringLiteral("r1"), QStringLiteral("one")), withAsset}, {});
    a->modifyRecords({record(QStringLiteral("r3"), QStringLiteral("three"))}, {});

    const QString assetPath = files(QStringLiteral("A"), QString()).filter(QStringLiteral("/assets/")).first();
    ASSERT_TRUE(QFile::rename(assetPath, assetPath + QStringLiteral(".later")));
    const auto waiting = b->zoneChanges(containerZone, start.token);
    EXPECT_TRUE(waiting.changedRecords.isEmpty()) << titles(waiting).join(u',').toStdString();   // r1 is not delivered half a batch early
    EXPECT_EQ(waiting.heldBack.size(), 1);
    EXPECT_EQ(waiting.token, start.token);
    ASSERT_TRUE(QFile::rename(assetPath + QStringLiteral(".later"), assetPath));
    const auto whole = b->zoneChanges(containerZone, waiting.token);
    EXPECT_EQ(titles(whole), (QStringList{QStringLiteral("r1=one"), QStringLiteral("r2=two"), QStringLiteral("r3=three")}));

    // A batch cut short is reported and held back, never half read.
    a->modifyRecords({record(QStringLiteral("r4"), QStringLiteral("four")), record(QStringLiteral("r5"), QStringLiteral("five"))}, {});
    QFile batch(files(QStringLiteral("A"), QStringLiteral(".batch")).last());
    ASSERT_TRUE(batch.open(QIODevice::ReadWrite));
    batch.resize(batch.size() - 8);
    batch.close();
    const auto afterDamage = b->zoneChanges(containerZone, whole.token);
    EXPECT_TRUE(afterDamage.changedRecords.isEmpty());
    EXPECT_EQ(afterDamage.heldBack.size(), 1);
    EXPECT_EQ(afterDamage.token, whole.token);
    EXPECT_EQ(b->fetchRecords({{QStringLiteral("r4"), containerZone}}).size(), 0);
}
