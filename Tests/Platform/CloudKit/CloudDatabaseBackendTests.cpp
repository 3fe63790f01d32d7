// The rules every cloud database behind the cloud operations keeps, checked
// on the folder container and on the one in memory the unit tests use, so
// that what the operations' tests show holds for the folder as well.
#include "Platform/CloudKit/CloudDatabaseBackend.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/LocalCloudContainer.h"
#include "Support/Platform/MemoryCloudDatabase.h"
#include "Support/TestSupport.h"

using namespace platform;

namespace {

// What a test needs to know of one implementation: how to make it and how to make its tokens
// expire, which the common interface does not offer. A new backend joins all the tests by one more
// entry in the list below.
struct Backend {
    const char *name;
    std::function<std::shared_ptr<CloudDatabaseBackend>(const QString &folder, qint64 *clock)> make;
    std::function<void(CloudDatabaseBackend &)> expireTokens;
};

const Backend backends[] = {
    {"Folder",
     [](const QString &folder, qint64 *clock) {
         // The clock moves on with each reading, 1001, 1002 and so on from the fixture's 1000, so
         // no two readings are equal and the tests do not depend on real time.
         return std::make_shared<LocalCloudContainer>(folder, QStringLiteral("A"), [clock] { return ++*clock; });
     },
     [](CloudDatabaseBackend &backend) { dynamic_cast<LocalCloudContainer &>(backend).expireTokens(); }},
    {"Memory", [](const QString &, qint64 *) { return std::make_shared<testdoubles::MemoryCloudDatabase>(); },
     [](CloudDatabaseBackend &backend) { dynamic_cast<testdoubles::MemoryCloudDatabase &>(backend).expireTokens(); }},
};

const CKRecordZoneID zone{QStringLiteral("Store-1")};

// The number tells two versions of a record with the same name apart.
CKRecord changeSet(const QString &name, qint64 first) {
    CKRecord record(QStringLiteral("ChangeSet"), CKRecordID{name, zone});
    record.setValue(QStringLiteral("firstTimestamp"), first);
    return record;
}

// Sorted, because the tests check which records arrive and not in what order.
QStringList names(const QList<CKRecord> &records) {
    QStringList result;
    for (const CKRecord &record : records)
        result.append(record.recordID().recordName);
    result.sort();
    return result;
}

CKError errorOf(const std::function<void()> &call) {
    try {
        call();
    } catch (const CKError &error) {
        return error;
    }
    ADD_FAILURE() << "no error";
    // Needed as a return value after the failure is recorded. No test here expects networkFailure,
    // so the comparison at the call fails as well.
    return CKError(CKError::Code::networkFailure);
}

// The members' order matters: db is destroyed first, before the clock it may point to and the
// folder it may keep its records in.
class CloudDatabaseBackendTests : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { db = GetParam().make(folder.path(), &clock); }

    testsupport::ScratchFolder folder;
    qint64 clock = 1000;
    std::shared_ptr<CloudDatabaseBackend> db;
};

} // namespace

TEST_P(CloudDatabaseBackendTests, ChangesSinceATokenAreDeliveredOnceWithTombstonesAndTheLatestVersion) {
    db->saveZones({zone});
    EXPECT_EQ(db->zones(), QList<CKRecordZoneID>{zone});
    db->modifyRecords({changeSet(QStringLiteral("a"), 1), changeSet(QStringLiteral("b"), 2)}, {});

    // An empty token asks for everything from the start. The token returned marks the point
    // reached, so asking again with it brings nothing until something changes.
    const auto first = db->zoneChanges(zone, {});
    EXPECT_EQ(names(first.changedRecords), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(db->zoneChanges(zone, first.token).changedRecords.isEmpty());

    db->modifyRecords({changeSet(QStringLiteral("a"), 7)}, {CKRecordID{QStringLiteral("b"), zone}});
    // Asked with the first token, the zone reports only what happened since: a with its new value,
    // and b as a deleted ID instead of a record.
    const auto second = db->zoneChanges(zone, first.token);
    ASSERT_EQ(names(second.changedRecords), QStringList{QStringLiteral("a")});
    EXPECT_EQ(second.changedRecords[0].valueOfType<qint64>(QStringLiteral("firstTimestamp")), 7);
    EXPECT_EQ(second.deletedRecordIDs, (QList<CKRecordID>{CKRecordID{QStringLiteral("b"), zone}}));

    const auto fetched = db->fetchRecords({CKRecordID{QStringLiteral("a"), zone}, CKRecordID{QStringLiteral("b"), zone}});
    // Fetching a deleted record is no error; it is simply absent from the result, which is why the
    // keys are compared.
    EXPECT_EQ(fetched.keys(), QList<CKRecordID>{(CKRecordID{QStringLiteral("a"), zone})});
}

TEST_P(CloudDatabaseBackendTests, RecordsOutsideAnExistingZoneFailEveryItemAndWriteNothing) {
    const CKRecordZoneID other{QStringLiteral("Store-2")};
    // Store-2 is made and then deleted, so it has a history, unlike the zone None used further
    // down. The list of changes names it as deleted only, not as changed too.
    db->saveZones({zone, other});
    db->deleteZones({other});
    const auto token = db->databaseChanges({});
    EXPECT_EQ(token.changedZones, QList<CKRecordZoneID>{zone});
    EXPECT_EQ(token.deletedZones, QList<CKRecordZoneID>{other});

    CKRecord inDeleted(QStringLiteral("Blob"), CKRecordID{QStringLiteral("d"), other});
    CKRecord inMissing(QStringLiteral("Blob"), CKRecordID{QStringLiteral("m"), CKRecordZoneID{QStringLiteral("None")}});
    // One good record travels with two bad ones in a single call. The errors are keyed by record
    // name and keep the causes apart: a zone that was deleted and a zone that never existed.
    const CKError error = errorOf([&] { db->modifyRecords({changeSet(QStringLiteral("ok"), 1), inDeleted, inMissing}, {}); });
    EXPECT_EQ(error.errorCode(), CKError::Code::partialFailure);
    ASSERT_TRUE(error.partialErrorsByItemID().value(QStringLiteral("d")));
    EXPECT_EQ(error.partialErrorsByItemID().value(QStringLiteral("d"))->errorCode(), CKError::Code::userDeletedZone);
    ASSERT_TRUE(error.partialErrorsByItemID().value(QStringLiteral("m")));
    EXPECT_EQ(error.partialErrorsByItemID().value(QStringLiteral("m"))->errorCode(), CKError::Code::zoneNotFound);
    // The good record must be missing too: the call is carried out as a whole or not at all.
    EXPECT_TRUE(db->zoneChanges(zone, {}).changedRecords.isEmpty());

    EXPECT_EQ(errorOf([&] { (void)db->zoneChanges(other, {}); }).errorCode(), CKError::Code::userDeletedZone);
    EXPECT_EQ(errorOf([&] { (void)db->zoneChanges(CKRecordZoneID{QStringLiteral("None")}, {}); }).errorCode(),
              CKError::Code::zoneNotFound);
}

TEST_P(CloudDatabaseBackendTests, AnExpiredTokenIsRefusedAndAnEmptyOneStartsOver) {
    db->saveZones({zone});
    db->modifyRecords({changeSet(QStringLiteral("a"), 1)}, {});
    // Both kinds of token are taken while still valid, since the zone and the database each keep
    // their own and both have to be refused after expiry.
    const QByteArray zoneToken = db->zoneChanges(zone, {}).token;
    const QByteArray databaseToken = db->databaseChanges({}).token;
    GetParam().expireTokens(*db);
    EXPECT_EQ(errorOf([&] { (void)db->zoneChanges(zone, zoneToken); }).errorCode(), CKError::Code::changeTokenExpired);
    EXPECT_EQ(errorOf([&] { (void)db->databaseChanges(databaseToken); }).errorCode(), CKError::Code::changeTokenExpired);
    // After a refusal the caller starts again with an empty token and gets the full contents;
    // expiry loses no records.
    EXPECT_EQ(names(db->zoneChanges(zone, {}).changedRecords), QStringList{QStringLiteral("a")});
}

TEST_P(CloudDatabaseBackendTests, AZoneMadeWithItsRecordsInOneCallHoldsThemAsIfMadeFirst) {
    db->saveZonesAndModifyRecords({zone}, {changeSet(QStringLiteral("a"), 1), changeSet(QStringLiteral("b"), 2)}, {});
    EXPECT_EQ(db->zones(), QList<CKRecordZoneID>{zone});
    EXPECT_EQ(db->databaseChanges({}).changedZones, QList<CKRecordZoneID>{zone});
    const auto changes = db->zoneChanges(zone, {});
    EXPECT_EQ(names(changes.changedRecords), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Without zones it is the modification alone, deletions included.
    db->saveZonesAndModifyRecords({}, {changeSet(QStringLiteral("c"), 3)}, {CKRecordID{QStringLiteral("a"), zone}});
    // The token from before the second call shows exactly its effect: c added and a deleted, with
    // b not repeated.
    const auto later = db->zoneChanges(zone, changes.token);
    EXPECT_EQ(names(later.changedRecords), QStringList{QStringLiteral("c")});
    EXPECT_EQ(later.deletedRecordIDs, (QList<CKRecordID>{CKRecordID{QStringLiteral("a"), zone}}));
}

// Runs each test once for each backend and puts its name at the end of the test's name. GoogleTest
// requires these names to be unique and made of letters and digits, so a new entry's name must be
// too.
INSTANTIATE_TEST_SUITE_P(Backends, CloudDatabaseBackendTests, ::testing::ValuesIn(backends),
                         [](const ::testing::TestParamInfo<Backend> &info) { return std::string(info.param.name); });
