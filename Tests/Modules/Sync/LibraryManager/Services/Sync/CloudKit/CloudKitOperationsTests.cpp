// The cloud operations of the service, each run on a database in memory
// that notes what it was asked.
#include <QFile>
#include <gtest/gtest.h>
#include <thread>
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"
#include "LibraryManager/Services/Sync/CloudKit/DeleteStoreOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"
#include "LibraryManager/Services/Sync/CloudKit/DownloadChangedZonesOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/DownloadChangesOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/UnpackedChangeSets.h"
#include "LibraryManager/Services/Sync/CloudKit/PendingStoreRecords.h"
#include "LibraryManager/Services/Sync/CloudKit/PrepareStoreRecordOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/PrepareStoreZoneOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/RemoveAllStoresOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/UploadChangesOperation.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "Platform/CloudKit/CKError.h"
#include "Support/Platform/MemoryCloudDatabase.h"

using namespace ondrix;
using platform::CKError;
using platform::CKRecord;
using platform::CKRecordID;
using platform::CKRecordZoneID;

namespace {

// Serves as the store identifier, the name of the store's zone and the name of its "Store" record,
// which is why the expected calls and the record lookups below use the same text.
const QString store = QStringLiteral("Store-1");

// Null both when there is no error and when the error is not a CKError, so one ASSERT_TRUE on it
// checks for a failure and for its kind. The pointer is borrowed and is valid only while the error
// is held elsewhere.
const CKError *cloudError(const platform::ErrorPointer &error) { return dynamic_cast<const CKError *>(error.get()); }

// GoogleTest builds a new fixture for each test, so every TEST_F starts with an empty database of
// its own.
class CloudKitOperationsTests : public ::testing::Test {
protected:
    // Starts the operation on the calling thread and expects it to have ended when start returns.
    // Nothing here waits, so an operation that finished later would fail the expectation and have
    // its error read too early.
    platform::ErrorPointer run(const std::shared_ptr<orvex::AsynchronousOperation> &operation) {
        operation->start();
        EXPECT_TRUE(operation->hasEnded());
        return operation->error();
    }
    /// The zone and "Store" record of the store, as the preparation leaves them.
    orvex::Provider<CKRecord> prepared() {
        // The zone comes first because the record is saved into it. The notes are cleared at the
        // end, so a test that starts from here sees just the calls of the operation it runs
        // itself.
        orvex::Provider<CKRecord> provider;
        EXPECT_EQ(run(std::make_shared<PrepareStoreZoneOperation>(db, store)), nullptr);
        EXPECT_EQ(run(std::make_shared<PrepareStoreRecordOperation>(db, store, storeZoneID(store), provider)), nullptr);
        db->clearCalls();
        return provider;
    }
    // A bare record with no fields and no parent, for tests in which just the type and the name
    // matter.
    CKRecord content(const QString &type, const QString &name) { return CKRecord(type, CKRecordID{name, storeZoneID(store)}); }

    std::shared_ptr<testdoubles::MemoryCloudDatabase> db = std::make_shared<testdoubles::MemoryCloudDatabase>();
};

// A change set whose range runs from `start` to `start + 5`. Its device differs from the
// "uploader" given to the operations, so a test can tell which of the two reached the cloud, and
// its one change carries the identifier as its value, so the packed bytes differ between sets.
ChangeSetPayload payload(const QString &identifier, qint64 start, std::optional<QString> previous = std::nullopt) {
    ChangeSetPayload result;
    result.setStoreIdentifier(store);
    result.setChangeSetIdentifier(identifier);
    result.setDeviceIdentifier(QStringLiteral("payload-device"));
    result.setPreviousIdentifierOnSameDevice(std::move(previous));
    result.setTimestampRange(orvex::TimestampRange(orvex::Timestamp(start), orvex::Timestamp(start + 5)));
    result.setChanges({orvex::ChangeRecord(QStringLiteral("Section:S:title"), identifier, start)});
    return result;
}

/// The zones of `stores` in `db`, each holding one change set, in order.
QList<CKRecordZoneID> zonesOfOneChangeSet(testdoubles::MemoryCloudDatabase &db, const QStringList &stores) {
    // Record names are derived from the zone, as in "A-cs" for zone A. The returned identifiers
    // keep the order of `stores`, which the download tests use as the expected order of
    // processing.
    QList<CKRecordZoneID> ids;
    for (const QString &zone : stores) {
        db.saveZones({storeZoneID(zone)});
        db.modifyRecords({CKRecord(QStringLiteral("ChangeSet"), CKRecordID{zone + QStringLiteral("-cs"), storeZoneID(zone)})}, {});
        ids.append(storeZoneID(zone));
    }
    return ids;
}

} // namespace

TEST_F(CloudKitOperationsTests, PreparationMakesOnlyWhatIsMissingAndLeavesTheStoreRecordNotItsShareInTheProvider) {
    orvex::Provider<CKRecord> provider;
    ASSERT_EQ(run(std::make_shared<PrepareStoreZoneOperation>(db, store)), nullptr);
    ASSERT_EQ(run(std::make_shared<PrepareStoreRecordOperation>(db, store, storeZoneID(store), provider)), nullptr);
    // In the notes, "modify 2 0" means two records saved and none deleted: the store record and
    // its share go out in a single write, after the zone that holds them has been saved.
    EXPECT_EQ(db->calls(), (QStringList{QStringLiteral("zones"), QStringLiteral("saveZones Store-1"),
                                        QStringLiteral("fetch 1"), QStringLiteral("modify 2 0")}));
    ASSERT_TRUE(provider.value());
    EXPECT_EQ(provider.value()->recordType(), QStringLiteral("Store"));
    EXPECT_EQ(provider.value()->valueOfType<qint64>(QStringLiteral("isDeleted")), 0);
    EXPECT_EQ(provider.value()->valueOfType<qint64>(QStringLiteral("modelVersion")), 8);
    const auto stored = db->recordsInZone(store);
    // The share is looked up under its own derived name, since the provider holds the store record
    // alone.
    EXPECT_EQ(stored.value(PrepareStoreRecordOperation::shareRecordName(store)).record.recordType(),
              QStringLiteral("cloudkit.share"));

    // A second preparation fetches both and makes nothing.
    db->clearCalls();
    // A new, empty provider, so that the record found in it afterwards can only have come from the
    // second preparation's fetch.
    orvex::Provider<CKRecord> again;
    ASSERT_EQ(run(std::make_shared<PrepareStoreZoneOperation>(db, store)), nullptr);
    ASSERT_EQ(run(std::make_shared<PrepareStoreRecordOperation>(db, store, storeZoneID(store), again)), nullptr);
    EXPECT_EQ(db->calls(), (QStringList{QStringLiteral("zones"), QStringLiteral("fetch 1")}));
    EXPECT_EQ(again.value(), provider.value());
}

TEST_F(CloudKitOperationsTests, APreparationThatFailsOtherwiseEndsWithTheCloudsErrorAndMakesNothing) {
    // The call that is made to fail and the code it fails with. "zones" and "saveZones" belong to
    // the zone step and "fetch" to the record step.
    const struct {
        const char *call;
        CKError::Code code;
    } cases[] = {{"zones", CKError::Code::networkFailure}, {"zones", CKError::Code::notAuthenticated},
                 {"fetch", CKError::Code::networkFailure}, {"saveZones", CKError::Code::networkFailure}};
    for (const auto &failing : cases) {
        SCOPED_TRACE(failing.call);
        // A new database for each case, so that a zone made in one case is not found in the next.
        db = std::make_shared<testdoubles::MemoryCloudDatabase>();
        // Here the zone is made beforehand, so the zone step has nothing to save and the failure
        // meets the record step's fetch.
        if (QLatin1String(failing.call) == QLatin1String("fetch")) {
            ASSERT_EQ(run(std::make_shared<PrepareStoreZoneOperation>(db, store)), nullptr);
        }
        db->injectFailure(failing.code, 1, QLatin1String(failing.call));
        // The provider starts with a record of another name, so the last check of the loop can
        // tell an old content left in place from the store record having been put there.
        orvex::Provider<CKRecord> provider(CKRecord(QStringLiteral("Store"), CKRecordID{QStringLiteral("stale"), {}}));
        const auto zone = std::make_shared<PrepareStoreZoneOperation>(db, store);
        const auto record = std::make_shared<PrepareStoreRecordOperation>(db, store, storeZoneID(store), provider);
        // The record step learns of the zone step's failure through this dependency. In three of
        // the four cases the failing call is made by the zone step, yet the error is read from the
        // record step, so the zone step has to run first.
        record->require(zone);
        run(zone);
        const platform::ErrorPointer error = run(record);
        ASSERT_TRUE(cloudError(error));
        EXPECT_EQ(cloudError(error)->errorCode(), failing.code);
        EXPECT_FALSE(db->calls().contains(QStringLiteral("modify 2 0")));
        // An empty provider and the old record are both acceptable; what must not be there is a
        // store record that was never prepared.
        EXPECT_FALSE(provider.value() && provider.value()->recordID().recordName == store);
    }
}

TEST_F(CloudKitOperationsTests, WithPendingRecordsTheUploadsFirstWriteMakesWhatThePreparationFoundMissing) {
    // One object shared by both preparation steps and the upload: the preparation leaves in it
    // what the cloud lacks, and the upload writes that before its change sets.
    const auto pending = std::make_shared<PendingStoreRecords>();
    orvex::Provider<CKRecord> provider;
    // Operations are built anew on each call and share `pending` and `provider`, so a second call
    // repeats the whole preparation against the database as it then stands.
    const auto prepare = [&] {
        auto zone = std::make_shared<PrepareStoreZoneOperation>(db, store);
        zone->setPendingStoreRecords(pending);
        auto record = std::make_shared<PrepareStoreRecordOperation>(db, store, storeZoneID(store), provider);
        record->setPendingStoreRecords(pending);
        EXPECT_EQ(run(zone), nullptr);
        EXPECT_EQ(run(record), nullptr);
    };
    // Two change sets, starting at 10 and 20, which count towards the size of the write expected
    // below.
    const auto upload = [&] {
        auto operation = std::make_shared<UploadChangesOperation>(
            db, QStringLiteral("uploader"), provider, QList<ChangeSetPayload>{payload(QStringLiteral("cs0"), 10), payload(QStringLiteral("cs1"), 20)});
        operation->setPendingStoreRecords(pending);
        return run(operation);
    };

    // The preparation writes nothing: the zone is missing, so the record is
    // not even asked for.
    prepare();
    EXPECT_EQ(db->calls(), QStringList{QStringLiteral("zones")});
    EXPECT_TRUE(db->zones().isEmpty());
    // The provider is filled although nothing is in the cloud yet, because the upload needs the
    // store record as the parent of its change sets.
    ASSERT_TRUE(provider.value());
    EXPECT_EQ(provider.value()->recordID().recordName, store);

    // A first write that fails leaves nothing in the cloud, and the next
    // preparation finds it all missing again.
    db->injectFailure(CKError::Code::networkFailure, 1, QStringLiteral("saveZones"));
    ASSERT_TRUE(cloudError(upload()));
    EXPECT_TRUE(db->zones().isEmpty());
    db->clearCalls();
    prepare();
    // The injected failure was for one call and is used up, so this upload goes through. Its four
    // records are the store record, its share and the two change sets, all in one modify once the
    // zone is saved.
    ASSERT_EQ(upload(), nullptr);
    EXPECT_EQ(db->calls(), (QStringList{QStringLiteral("zones"), QStringLiteral("saveZones Store-1"), QStringLiteral("modify 4 0")}));
    const auto stored = db->recordsInZone(store);
    EXPECT_EQ(stored.value(store).record.recordType(), QStringLiteral("Store"));
    EXPECT_EQ(stored.value(PrepareStoreRecordOperation::shareRecordName(store)).record.parent(), provider.value()->recordID());
    EXPECT_EQ(stored.value(QStringLiteral("cs0")).record.parent(), provider.value()->recordID());
    // The store record went before the change sets that name it.
    EXPECT_LT(stored.value(store).position, stored.value(QStringLiteral("cs0")).position);

    // Once there, a preparation finds both and leaves nothing pending.
    db->clearCalls();
    prepare();
    EXPECT_EQ(db->calls(), (QStringList{QStringLiteral("zones"), QStringLiteral("fetch 1")}));
    // Anything still held here would be written again by the next upload, although the cloud
    // already has it.
    const PendingStoreRecords::Writes left = pending->take();
    EXPECT_TRUE(left.zones.isEmpty() && left.records.isEmpty());
}

TEST_F(CloudKitOperationsTests, ChangeSetsGoOutSortedByTheirStartInBatchesWithTheUploadersDeviceAndNoEmptyPrevious) {
    const orvex::Provider<CKRecord> provider = prepared();
    // The starts run backwards, from 1000 for cs0 down to 600 for cs400, so payload order is the
    // reverse of the order expected in the cloud. With "tie" there are 402 sets, which makes
    // batches of 200, 200 and 2.
    QList<ChangeSetPayload> payloads;
    for (int i = 0; i < 401; ++i)
        payloads.append(payload(QStringLiteral("cs%1").arg(i), 1000 - i, i ? std::optional(QStringLiteral("cs%1").arg(i - 1))
                                                                           : std::nullopt));
    payloads.append(payload(QStringLiteral("tie"), 600));   // equal start to cs400: keeps payload order
    auto operation = std::make_shared<UploadChangesOperation>(db, QStringLiteral("uploader"), provider, payloads);
    // Starts as an error the operation would not produce, so finding null afterwards proves that
    // the handler was called and not merely that nothing went wrong.
    platform::ErrorPointer told = std::make_shared<platform::Error>(QStringLiteral("never told"), 1);
    operation->setUploadChangesCompletionHandler([&](const platform::ErrorPointer &error) { told = error; });
    ASSERT_EQ(run(operation), nullptr);
    EXPECT_EQ(told, nullptr);
    EXPECT_EQ(db->calls(), (QStringList{QStringLiteral("modify 200 0"), QStringLiteral("modify 200 0"),
                                        QStringLiteral("modify 2 0")}));

    const auto stored = db->recordsInZone(store);
    const CKRecord first = stored.value(QStringLiteral("cs0")).record;
    // The operation's device identifier wins over the "payload-device" that the payload carries.
    EXPECT_EQ(first.valueOfType<QString>(QStringLiteral("deviceIdentifier")), QStringLiteral("uploader"));
    EXPECT_EQ(first.valueOfType<qint64>(QStringLiteral("firstTimestamp")), 1000);
    EXPECT_EQ(first.valueOfType<qint64>(QStringLiteral("lastTimestamp")), 1005);
    // A set without a predecessor leaves the field out altogether and does not store an empty
    // string; cs1, which has one, stores its name.
    EXPECT_FALSE(first.value(QStringLiteral("previousIdentifierOnSameDevice")));
    EXPECT_EQ(first.parent(), provider.value()->recordID());
    EXPECT_EQ(stored.value(QStringLiteral("cs1")).record.valueOfType<QString>(QStringLiteral("previousIdentifierOnSameDevice")),
              QStringLiteral("cs0"));
    // Sorted by start: the earliest went in the first batch.
    EXPECT_LT(stored.value(QStringLiteral("cs400")).position, stored.value(QStringLiteral("tie")).position);
    EXPECT_LT(stored.value(QStringLiteral("tie")).position, stored.value(QStringLiteral("cs399")).position);
    // Sorted, cs201 stands at index 200, the first of the second batch, and cs0 at index 401, the
    // last of the third, so this compares positions across batches.
    EXPECT_LT(stored.value(QStringLiteral("cs201")).position, stored.value(QStringLiteral("cs0")).position);
}

TEST_F(CloudKitOperationsTests, ChangesPackedAheadGoOutAsPackedWhenSentAndInTheSameOrder) {
    const orvex::Provider<CKRecord> provider = prepared();
    QList<ChangeSetPayload> payloads;
    // Starts go from 100 down to 60, so sorting has to reverse the payloads, here after their
    // changes were packed.
    for (int i = 0; i < 5; ++i)
        payloads.append(payload(QStringLiteral("cs%1").arg(i), 100 - 10 * i));
    auto operation = std::make_shared<UploadChangesOperation>(db, QStringLiteral("uploader"), provider, payloads);
    // Called before the operation is started; the upload itself happens in the run below.
    operation->packChangesAhead();
    EXPECT_TRUE(db->calls().isEmpty());   // packing sends nothing
    ASSERT_EQ(run(operation), nullptr);
    EXPECT_EQ(db->calls(), QStringList{QStringLiteral("modify 5 0")});
    const auto stored = db->recordsInZone(store);
    for (const ChangeSetPayload &sent : payloads) {
        SCOPED_TRACE(sent.changeSetIdentifier().toStdString());
        const CKRecord record = stored.value(sent.changeSetIdentifier()).record;
        // The bytes are compared with a fresh packing of the same changes, which works because
        // packing equal changes gives equal bytes. Going through the sets by identifier also shows
        // that no set was sent with the packed changes of another.
        EXPECT_EQ(record.valueOfType<QByteArray>(QStringLiteral("changesData")), changesData(sent.changes()));
        EXPECT_EQ(record.valueOfType<qint64>(QStringLiteral("firstTimestamp")), sent.timestampRange().start().numberValue());
    }
    EXPECT_LT(stored.value(QStringLiteral("cs4")).position, stored.value(QStringLiteral("cs0")).position);
}

TEST_F(CloudKitOperationsTests, AFailingBatchStopsTheOnesAfterItAndReachesTheHandler) {
    const orvex::Provider<CKRecord> provider = prepared();
    QList<ChangeSetPayload> payloads;
    // 250 sets would need batches of 200 and 50. The starts ascend, so cs3 falls into the first
    // batch.
    for (int i = 0; i < 250; ++i)
        payloads.append(payload(QStringLiteral("cs%1").arg(i), i));
    // The failure is a partial one that names cs3, with a code of its own for that record beneath
    // the outer code.
    db->injectFailure(CKError::Code::partialFailure, 1, QStringLiteral("modify"), QStringLiteral("cs3"),
                      CKError::Code::zoneNotFound);
    auto operation = std::make_shared<UploadChangesOperation>(db, QStringLiteral("uploader"), provider, payloads);
    platform::ErrorPointer told;
    operation->setUploadChangesCompletionHandler([&](const platform::ErrorPointer &error) { told = error; });
    const platform::ErrorPointer error = run(operation);
    ASSERT_TRUE(cloudError(error));
    // The outer code is what the operation reports, not the zoneNotFound of the single record. The
    // handler is expected to get the very same error object, since comparing these pointers
    // compares identity.
    EXPECT_EQ(cloudError(error)->errorCode(), CKError::Code::partialFailure);
    EXPECT_EQ(told, error);
    // No "modify 50 0" follows: the second batch is not attempted after the first has failed.
    EXPECT_EQ(db->calls(), QStringList{QStringLiteral("modify 200 0")});
}

TEST_F(CloudKitOperationsTests, DeletingAStoreMarksItsRecordAndDeletesOnlyItsContent) {
    const orvex::Provider<CKRecord> provider = prepared();
    QList<CKRecord> contents;
    // With the blob added below there are 202 live records to delete, just over one batch of 200.
    for (int i = 0; i < 201; ++i)
        contents.append(content(QStringLiteral("ChangeSet"), QStringLiteral("cs%1").arg(i)));
    contents.append(content(QStringLiteral("Blob"), QStringLiteral("blob")));
    contents.append(content(QStringLiteral("ChangeSet"), QStringLiteral("gone")));
    db->modifyRecords(contents, {});
    // This record is already deleted when the operation lists the zone. If it were deleted again,
    // the last batch would hold three records and not two.
    db->modifyRecords({}, {CKRecordID{QStringLiteral("gone"), storeZoneID(store)}});
    db->clearCalls();

    ASSERT_EQ(run(std::make_shared<DeleteStoreOperation>(db, provider)), nullptr);
    // The order matters: the content is listed first, then the store record is marked by "modify 1
    // 0", and after that the content is deleted in batches.
    EXPECT_EQ(db->calls(), (QStringList{QStringLiteral("zoneChanges Store-1"), QStringLiteral("modify 1 0"),
                                        QStringLiteral("modify 0 200"), QStringLiteral("modify 0 2")}));
    QStringList left;
    // The database keeps deleted records with a flag, so the ones still alive have to be picked
    // out.
    const auto stored = db->recordsInZone(store);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (!it->isDeleted)
            left.append(it.key());
    EXPECT_EQ(left, (QStringList{PrepareStoreRecordOperation::shareRecordName(store), store}));
    EXPECT_EQ(stored.value(store).record.valueOfType<qint64>(QStringLiteral("isDeleted")), 1);
}

TEST_F(CloudKitOperationsTests, AFailedListingDeletesNothingAndLeavesTheStoreUnmarkedInTheCloud) {
    const orvex::Provider<CKRecord> provider = prepared();
    db->modifyRecords({content(QStringLiteral("Blob"), QStringLiteral("blob"))}, {});
    // The listing is the operation's first call, so when it fails neither the mark nor a deletion
    // may have been sent.
    db->injectFailure(CKError::Code::networkFailure, 1, QStringLiteral("zoneChanges"));
    EXPECT_TRUE(cloudError(run(std::make_shared<DeleteStoreOperation>(db, provider))));
    const auto stored = db->recordsInZone(store);
    // Read from the database's own copy, since what counts is the state in the cloud and not the
    // record held by the provider.
    EXPECT_EQ(stored.value(store).record.valueOfType<qint64>(QStringLiteral("isDeleted")), 0);
    EXPECT_FALSE(stored.value(QStringLiteral("blob")).isDeleted);
}

// Reading runs on other threads than processing: a suite of the thread
// tests, which also run under ThreadSanitizer.
TEST(CloudKitDownloadThreadTests, ZonesReadAheadAreStillProcessedInOrderOnTheOperationsThreadAndAFailureStopsTheRest) {
    const auto db = std::make_shared<testdoubles::MemoryCloudDatabase>();
    // These suites do not use the fixture, so they have their own database and their own way of
    // running an operation.
    const auto run = [](const std::shared_ptr<orvex::AsynchronousOperation> &operation) {
        operation->start();
        EXPECT_TRUE(operation->hasEnded());
        return operation->error();
    };
    const QStringList zones{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    const QList<CKRecordZoneID> ids = zonesOfOneChangeSet(*db, zones);
    // The empty name stands for the pass in which nothing fails, as no zone has that name.
    for (const QString &failing : {QString(), QStringLiteral("B")}) {
        SCOPED_TRACE(failing.toStdString());
        auto operation = std::make_shared<DownloadChangesOperation>(db, orvex::Provider<QList<CKRecordZoneID>>(ids));
        const std::thread::id operationThread = std::this_thread::get_id();
        QStringList processed;
        bool offThread = false;
        // Guards `read`, which is filled from the reading threads. Once the operation has ended it
        // is read without the lock, so no read handler may still be running by then.
        std::mutex readMutex;
        QStringList read;
        // `store` is the handler's parameter here and hides the constant of the same name; it
        // names the zone that was read.
        operation->recordsReadHandler = [&](const QString &store, const QList<CKRecord> &) {
            const std::lock_guard lock(readMutex);
            read.append(store);
        };
        operation->recordsRequiringProcessingFilter = [&](const QString &, const QList<CKRecord> &records) {
            // Written without a lock because the filter and the processing handler are expected on
            // this one thread. Were they called elsewhere, the thread identifiers would differ,
            // and ThreadSanitizer could report the access as well.
            offThread = offThread || std::this_thread::get_id() != operationThread;
            return records;
        };
        operation->processChangedRecordsHandler = [&](const QString &store, const QList<CKRecord> &records,
                                                      const std::optional<QByteArray> &token, const QHash<CKRecordID, QString> &) {
            offThread = offThread || std::this_thread::get_id() != operationThread;
            EXPECT_EQ(records.size(), 1);
            EXPECT_TRUE(token);
            // Noted before the throw below, so the failing zone itself appears in `processed`. The
            // exception is expected to come back as the operation's error and not to leave start.
            processed.append(store);
            if (store == failing)
                throw CKError(CKError::Code::networkFailure, QStringLiteral("applying failed"));
        };
        const platform::ErrorPointer error = run(operation);
        EXPECT_FALSE(offThread);
        if (failing.isEmpty()) {
            EXPECT_EQ(error, nullptr);
            EXPECT_EQ(processed, zones);
            // Without a wider window set, the zones are also read in order, so the list can be
            // compared unsorted.
            EXPECT_EQ(read, zones);
        } else {
            ASSERT_TRUE(error);
            // The zone after the failing one may have been read, never processed.
            EXPECT_EQ(processed, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
            // With B failing, C is the one zone that may have been read ahead; D lies beyond it.
            EXPECT_FALSE(read.contains(QStringLiteral("D")));
        }
    }
}

// Several zones read at once: their read handlers run side by side on
// other threads, yet processing keeps the zones' order on the operation's
// thread, and a failure stops it with no zone past the window read.
TEST(CloudKitDownloadThreadTests, ZonesReadSeveralAtOnceAreStillProcessedInOrderAndAFailureStopsTheRest) {
    const auto db = std::make_shared<testdoubles::MemoryCloudDatabase>();
    QStringList zones;
    // One zone per letter, in alphabetical order, which lets the sorted list of read zones be
    // compared with `zones` further down.
    for (const char letter : QByteArray("ABCDEFGH"))
        zones.append(QString(QLatin1Char(letter)));
    const QList<CKRecordZoneID> ids = zonesOfOneChangeSet(*db, zones);
    for (const QString &failing : {QString(), QStringLiteral("C")}) {
        SCOPED_TRACE(failing.toStdString());
        auto operation = std::make_shared<DownloadChangesOperation>(db, orvex::Provider<QList<CKRecordZoneID>>(ids));
        // Set before the start; it widens the window of zones that may be read while an earlier
        // one is being processed.
        operation->zonesReadAhead = 3;
        const std::thread::id operationThread = std::this_thread::get_id();
        QStringList processed;
        bool offThread = false;
        std::mutex readMutex;
        QStringList read;
        operation->recordsReadHandler = [&](const QString &store, const QList<CKRecord> &) {
            const std::lock_guard lock(readMutex);
            read.append(store);
        };
        operation->processChangedRecordsHandler = [&](const QString &store, const QList<CKRecord> &records,
                                                      const std::optional<QByteArray> &token, const QHash<CKRecordID, QString> &) {
            offThread = offThread || std::this_thread::get_id() != operationThread;
            EXPECT_EQ(records.size(), 1);
            EXPECT_TRUE(token);
            {
                // A zone is processed only after its records were read.
                const std::lock_guard lock(readMutex);
                // The lock is held just for this check, so the reading threads can go on adding
                // zones while the rest of the handler runs.
                EXPECT_TRUE(read.contains(store)) << store.toStdString();
            }
            processed.append(store);
            if (store == failing)
                throw CKError(CKError::Code::networkFailure, QStringLiteral("applying failed"));
        };
        operation->start();
        EXPECT_TRUE(operation->hasEnded());
        EXPECT_FALSE(offThread);
        // Reads that run side by side finish in no fixed order, so the zones read are compared
        // sorted while the processed ones are compared as they came.
        QStringList readSorted = read;
        readSorted.sort();
        if (failing.isEmpty()) {
            EXPECT_EQ(operation->error(), nullptr);
            EXPECT_EQ(processed, zones);
            EXPECT_EQ(readSorted, zones);
        } else {
            ASSERT_TRUE(operation->error());
            EXPECT_EQ(processed, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
            // At most three zones past the one that failed were started.
            EXPECT_FALSE(read.contains(QStringLiteral("G")));
            EXPECT_FALSE(read.contains(QStringLiteral("H")));
        }
    }
}

TEST_F(CloudKitOperationsTests, ChangeSetsUnpackedAheadKeepTheirBytesAndErrorsAndAreTakenOnce) {
    // One set that unpacks, one whose bytes are not gzip and one record of another type, so that
    // success, failure and skipping are all met in a single call.
    CKRecord good(QStringLiteral("ChangeSet"), CKRecordID{QStringLiteral("good"), storeZoneID(store)});
    good.setValue(QStringLiteral("deviceIdentifier"), QStringLiteral("device"));
    good.setValue(QStringLiteral("changesData"), changesData({orvex::ChangeRecord(QStringLiteral("Section:S:title"), QStringLiteral("t"), 5)}));
    CKRecord broken(QStringLiteral("ChangeSet"), CKRecordID{QStringLiteral("broken"), storeZoneID(store)});
    broken.setValue(QStringLiteral("changesData"), QByteArray("not gzip"));
    const CKRecord blob = content(QStringLiteral("Blob"), QStringLiteral("blob"));

    UnpackedChangeSets unpacked;
    unpacked.unpack(store, {good, broken, blob});
    // Results are kept by store and then by record name. Taking them hands them over and removes
    // them, which the last line of this test relies on.
    QHash<QString, UnpackedChangeSets::Result> results = unpacked.take(store);
    EXPECT_EQ(results.keys().size(), 2);   // change sets only
    ASSERT_TRUE(results.value(QStringLiteral("good")).payload);
    // The compressed bytes stay beside the unpacked payload, exactly as the record carried them.
    EXPECT_EQ(results.value(QStringLiteral("good")).changesData, good.valueOfType<QByteArray>(QStringLiteral("changesData")));
    EXPECT_EQ(results.value(QStringLiteral("good")).payload->changes().size(), 1);
    EXPECT_EQ(results.value(QStringLiteral("good")).payload->deviceIdentifier(), QStringLiteral("device"));
    // Unpacking bad bytes does not throw out of unpack. The failure is kept as that record's
    // result, without a payload, and the good record beside it is unaffected.
    EXPECT_TRUE(results.value(QStringLiteral("broken")).error);
    EXPECT_FALSE(results.value(QStringLiteral("broken")).payload);
    EXPECT_TRUE(unpacked.take(store).isEmpty());
}

TEST_F(CloudKitOperationsTests, RemovingAllStoresDeletesEveryStoreZoneButNotTheDefaultOne) {
    db->saveZones({CKRecordZoneID{QStringLiteral("A")}, CKRecordZoneID{QStringLiteral("B")}});
    db->clearCalls();
    ASSERT_EQ(run(std::make_shared<RemoveAllStoresOperation>(db)), nullptr);
    // Both zones go in one call, their names joined by a comma.
    EXPECT_EQ(db->calls(), (QStringList{QStringLiteral("zones"), QStringLiteral("deleteZones A,B")}));
    EXPECT_TRUE(db->zones().isEmpty());

    // With no zones at all the deletion is asked with an empty list.
    db->clearCalls();
    ASSERT_EQ(run(std::make_shared<RemoveAllStoresOperation>(db)), nullptr);
    // The expected text ends in a space, after which the empty list of names follows.
    EXPECT_EQ(db->calls(), (QStringList{QStringLiteral("zones"), QStringLiteral("deleteZones ")}));
}

TEST_F(CloudKitOperationsTests, ChangedZonesPutTheSettingsFirstAndAResetDropsTheToken) {
    db->saveZones({CKRecordZoneID{QStringLiteral("A")}, CKRecordZoneID{QStringLiteral("Settings")},
                   CKRecordZoneID{QStringLiteral("Z")}, CKRecordZoneID{QStringLiteral("gone")}});
    // Deleted before the first download, so that the zone is reported as a deletion and must not
    // appear among the changed ones.
    db->deleteZones({CKRecordZoneID{QStringLiteral("gone")}});

    // No token means no earlier download, so the zones are reported from the beginning.
    auto first = std::make_shared<DownloadChangedZonesOperation>(db, std::nullopt);
    QStringList deleted;
    bool reset = false;
    // The handlers are set before the run, since the operation has already ended when run returns.
    first->zoneDeletionHandler = [&](const QList<CKRecordZoneID> &zones) {
        for (const auto &zone : zones)
            deleted.append(zone.zoneName);
    };
    first->cloudDataWasResetHandler = [&] { reset = true; };
    std::optional<QByteArray> token;
    first->downloadChangedZonesCompletionHandler = [&](const platform::ErrorPointer &, const std::optional<QByteArray> &t) { token = t; };
    ASSERT_EQ(run(first), nullptr);
    QStringList changed;
    for (const auto &zone : first->changedZoneIdentifiersProvider().value().value_or(QList<CKRecordZoneID>()))
        changed.append(zone.zoneName);
    // Settings was saved after A but comes out first, while A and Z keep their order between them.
    EXPECT_EQ(changed, (QStringList{QStringLiteral("Settings"), QStringLiteral("A"), QStringLiteral("Z")}));
    EXPECT_EQ(deleted, QStringList{QStringLiteral("gone")});
    EXPECT_FALSE(reset);
    // The token from this successful pass is what the failing passes below start from.
    ASSERT_TRUE(token);

    // `item` is the code for zone A inside a partial failure; the other cases leave it empty. A
    // partial failure resets when that inner code is an expired token and does not when it is an
    // unknown item.
    const struct {
        CKError::Code code;
        CKError::Code item;
        bool resets;
    } cases[] = {{CKError::Code::changeTokenExpired, {}, true},
                 {CKError::Code::userDeletedZone, {}, true},
                 {CKError::Code::zoneNotFound, {}, true},
                 {CKError::Code::partialFailure, CKError::Code::changeTokenExpired, true},
                 {CKError::Code::partialFailure, CKError::Code::unknownItem, false},
                 {CKError::Code::networkFailure, {}, false}};
    for (const auto &failing : cases) {
        SCOPED_TRACE(int(failing.code));
        db->injectFailure(failing.code, 1, QStringLiteral("databaseChanges"), QStringLiteral("A"), failing.item);
        auto again = std::make_shared<DownloadChangedZonesOperation>(db, token);
        bool wasReset = false;
        // Starts with a value, so finding it empty afterwards shows that the completion handler
        // ran and passed on no token.
        std::optional<QByteArray> kept = QByteArray("unchanged");
        again->cloudDataWasResetHandler = [&] { wasReset = true; };
        again->downloadChangedZonesCompletionHandler = [&](const platform::ErrorPointer &, const std::optional<QByteArray> &t) { kept = t; };
        EXPECT_TRUE(cloudError(run(again)));
        EXPECT_EQ(wasReset, failing.resets);
        // Holds for the cases without a reset too: after a plain network failure the handler is
        // still given no token, so the caller cannot take one from a failed download.
        EXPECT_FALSE(kept);
    }
}
