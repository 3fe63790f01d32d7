// The cloud service end to end: installations, each a library of its own,
// syncing through one container folder.
#include "LibraryManager/Services/Sync/CloudKit/CloudKitService.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"
#include "LibraryManager/Services/Sync/CloudKit/UploadBlobsOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/UploadChangesOperation.h"
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"
#include "Modules/Foundation/LibraryManager/Services/Sync/CloudKit/CloudKitTestSupport.h"
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/LocalCloudContainer.h"
#include "Support/Platform/MemoryCloudDatabase.h"

using namespace ondrix;
using namespace cloudtests;
using platform::CKRecord;
using platform::CKRecordID;

namespace {

const QString project = QStringLiteral("P1");

/// A database whose zones hand out their records out of order, as an
/// eventually consistent cloud or a file-sync tool can: while `holdChangeSets`
/// is set, a zone's "ChangeSet" records are left out of its changes (its
/// other records, and the database's list of changed zones, are whole).
class LateChangeSetsDatabase : public testdoubles::MemoryCloudDatabase {
public:
    ZoneChanges zoneChanges(const platform::CKRecordZoneID &zone, const QByteArray &sinceToken) override {
        ZoneChanges changes = MemoryCloudDatabase::zoneChanges(zone, sinceToken);
        if (holdChangeSets)
            changes.changedRecords.removeIf(
                [](const CKRecord &record) { return record.recordType() == QStringLiteral("ChangeSet"); });
        return changes;
    }
    std::atomic<bool> holdChangeSets = false;
};

class CloudKitServiceTests : public ::testing::Test {
protected:
    std::unique_ptr<CloudKitInstallation> installation(const QString &name) {
        return std::make_unique<CloudKitInstallation>(folder.filePath(name), [this](const QString &device) {
            return std::make_shared<platform::LocalCloudContainer>(folder.filePath(QStringLiteral("container")), device);
        });
    }
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    testsupport::ScratchFolder folder;
};

} // namespace

TEST_F(CloudKitServiceTests, TwoInstallationsConvergeThroughOneContainerFolder) {
    auto here = installation(QStringLiteral("here"));
    auto there = installation(QStringLiteral("there"));
    auto store = here->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("From here")},
                                       {QStringLiteral("Section:S2:title"), QStringLiteral("Second")}});
    store->writeBlobFromPath(writeFile(QStringLiteral("picture"), "picture bytes"), QStringLiteral("blob1"));
    ASSERT_EQ(here->sync(store), nullptr);

    ASSERT_EQ(there->download(), nullptr);
    EXPECT_EQ(there->values(project), here->values(project));
    const auto theirs = there->stores().store(project, true);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->blobDataAtPath(QStringLiteral("blob1")), QByteArray("picture bytes"));

    // Edits of different fields on both sides both survive.
    there->write(project, {{QStringLiteral("Section:S2:title"), QStringLiteral("Edited there")}});
    here->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("Edited here")}});
    ASSERT_EQ(there->sync(theirs), nullptr);
    ASSERT_EQ(here->sync(store), nullptr);
    ASSERT_EQ(there->download(), nullptr);
    EXPECT_EQ(here->values(project).value(QStringLiteral("Section:S1:title")), QStringLiteral("Edited here"));
    EXPECT_EQ(here->values(project).value(QStringLiteral("Section:S2:title")), QStringLiteral("Edited there"));
    EXPECT_EQ(there->values(project), here->values(project));
    EXPECT_TRUE(here->service->zonesChangeToken());
}

TEST_F(CloudKitServiceTests, UnreadableChangesOrANewerModelStopTheDownloadWithoutApplyingAnythingOrMovingTokens) {
    const struct {
        const char *name;
        std::function<void(CKRecord &)> damage;
    } cases[] = {
        {"not gzip", [](CKRecord &r) { r.setValue(QStringLiteral("changesData"), QByteArray("not gzip")); }},
        {"missing", [](CKRecord &r) { r.setValue(QStringLiteral("changesData"), std::nullopt); }},
        {"newer model", [](CKRecord &r) { r.setValue(QStringLiteral("modelVersion"), qint64(9)); }},
    };
    for (const auto &bad : cases) {
        SCOPED_TRACE(bad.name);
        const auto cloud = std::make_shared<testdoubles::MemoryCloudDatabase>();
        const QString root = folder.filePath(QString::fromLatin1(bad.name));
        auto here = std::make_unique<CloudKitInstallation>(root + QStringLiteral("/here"), [cloud](const QString &) { return cloud; });
        auto there = std::make_unique<CloudKitInstallation>(root + QStringLiteral("/there"), [cloud](const QString &) { return cloud; });
        auto store = here->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("one")}});
        ASSERT_EQ(here->sync(store), nullptr);
        auto records = cloud->recordsInZone(project);
        for (auto it = records.begin(); it != records.end(); ++it)
            if (it->record.recordType() == QStringLiteral("ChangeSet")) {
                bad.damage(it->record);
                cloud->modifyRecords({it->record}, {});
            }

        std::atomic<int> unknownModel = 0;
        const platform::NotificationToken token = platform::NotificationCenter::defaultCenter().addObserver(
            CloudService::encounteredUnknownModelVersionNotification, static_cast<const CloudService *>(there->service.get()),
            [&unknownModel](const platform::Notification &) { ++unknownModel; });
        EXPECT_NE(there->download(), nullptr);
        platform::DispatchQueue::main()->runUntil([] { return false; }, std::chrono::milliseconds(50));
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        // Only a newer data model asks the user to update the program.
        EXPECT_EQ(unknownModel.load(), QByteArray(bad.name) == "newer model" ? 1 : 0);
        EXPECT_TRUE(there->values(project).isEmpty());
        EXPECT_FALSE(there->service->zonesChangeToken());
        const auto entry = there->service->cloudServiceManifest()->manifestEntry(project);
        EXPECT_FALSE(entry && entry->latestFetchToken().isValid());
    }
}

// A zone whose records arrive before the change sets that make its store
// here cannot be applied yet. The list of changed zones must then be read
// again from where it was, or that zone is never looked at again until its
// other side writes once more.
TEST_F(CloudKitServiceTests, AZoneWhoseRecordsCouldNotBeAppliedIsListedAgainOnTheNextDownload) {
    const auto cloud = std::make_shared<LateChangeSetsDatabase>();
    auto here = std::make_unique<CloudKitInstallation>(folder.filePath(QStringLiteral("here")), [cloud](const QString &) { return cloud; });
    auto there = std::make_unique<CloudKitInstallation>(folder.filePath(QStringLiteral("there")), [cloud](const QString &) { return cloud; });
    auto store = here->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("From here")}});
    store->writeBlobFromPath(writeFile(QStringLiteral("picture"), "picture bytes"), QStringLiteral("blob1"));
    ASSERT_EQ(here->sync(store), nullptr);

    cloud->holdChangeSets = true;
    ASSERT_EQ(there->download(), nullptr);
    EXPECT_FALSE(there->stores().storeExists(project));
    EXPECT_FALSE(there->service->zonesChangeToken());

    cloud->holdChangeSets = false;
    ASSERT_EQ(there->download(), nullptr);
    EXPECT_EQ(there->values(project), here->values(project));
    const auto theirs = there->stores().store(project, true);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->blobDataAtPath(QStringLiteral("blob1")), QByteArray("picture bytes"));
    EXPECT_TRUE(there->service->zonesChangeToken());
}

// A zone that holds nothing to apply yet (only its "Store" record: the
// other side made it and has not sent changes) loses nothing, so it does
// not keep the list of changed zones from moving on.
TEST_F(CloudKitServiceTests, AZoneWithNothingToApplyLetsTheZonesTokenMoveOn) {
    const auto cloud = std::make_shared<testdoubles::MemoryCloudDatabase>();
    auto there = std::make_unique<CloudKitInstallation>(folder.filePath(QStringLiteral("there")), [cloud](const QString &) { return cloud; });
    const platform::CKRecordZoneID zone{project};
    cloud->saveZones({zone});
    cloud->modifyRecords({CKRecord(QStringLiteral("Store"), CKRecordID{QStringLiteral("Store"), zone})}, {});

    ASSERT_EQ(there->download(), nullptr);
    EXPECT_FALSE(there->stores().storeExists(project));
    const auto token = there->service->zonesChangeToken();
    ASSERT_TRUE(token);
    cloud->clearCalls();
    ASSERT_EQ(there->download(), nullptr);
    EXPECT_FALSE(cloud->calls().contains(QStringLiteral("zoneChanges ") + project));
}

TEST_F(CloudKitServiceTests, AnExpiredTokenResetsTheCacheAndDeletesNothingLocal) {
    const auto cloud = std::make_shared<testdoubles::MemoryCloudDatabase>();
    auto here = std::make_unique<CloudKitInstallation>(folder.filePath(QStringLiteral("here")), [cloud](const QString &) { return cloud; });
    auto store = here->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("one")}});
    ASSERT_EQ(here->sync(store), nullptr);
    ASSERT_EQ(here->download(), nullptr);
    ASSERT_TRUE(here->service->zonesChangeToken());

    cloud->expireTokens();
    EXPECT_NE(here->download(), nullptr);
    EXPECT_FALSE(here->service->zonesChangeToken());
    EXPECT_EQ(here->values(project).value(QStringLiteral("Section:S1:title")), QStringLiteral("one"));
    // The next round starts over and brings the cloud back in step.
    ASSERT_EQ(here->download(), nullptr);
    EXPECT_TRUE(here->service->zonesChangeToken());
    EXPECT_EQ(here->values(project).value(QStringLiteral("Section:S1:title")), QStringLiteral("one"));
}

TEST_F(CloudKitServiceTests, UploadsAreCutIntoBatchesAndTheStoreKeepsOneRecordProvider) {
    const auto cloud = std::make_shared<testdoubles::MemoryCloudDatabase>();
    auto here = std::make_unique<CloudKitInstallation>(folder.filePath(QStringLiteral("here")), [cloud](const QString &) { return cloud; });
    auto store = here->write(project, {{QStringLiteral("k"), QStringLiteral("v")}});
    const struct {
        int count;
        std::vector<qsizetype> changeSets;
        std::vector<qsizetype> blobs;
    } cases[] = {{0, {}, {}}, {45, {45}, {20, 20, 5}}, {450, {200, 200, 50}, {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        QList<ChangeSetPayload> payloads;
        QStringList blobs;
        for (int i = 0; i < c.count; ++i) {
            ChangeSetPayload payload;
            payload.setChangeSetIdentifier(QStringLiteral("cs%1").arg(i));
            payload.setTimestampRange(orvex::TimestampRange(orvex::Timestamp(c.count - i), orvex::Timestamp(c.count - i)));
            payloads.append(payload);
            blobs.append(QStringLiteral("blob%1").arg(i));
        }
        std::vector<qsizetype> changeSetSizes;
        qint64 earliestOfFirst = -1;
        for (const auto &operation : here->service->uploadOperations(payloads, *store, QStringLiteral("d"), {})) {
            const auto &batch = std::dynamic_pointer_cast<UploadChangesOperation>(operation)->changeSetPayloads();
            changeSetSizes.push_back(batch.size());
            if (earliestOfFirst < 0)
                earliestOfFirst = batch.last().timestampRange().start().numberValue();
        }
        std::vector<qsizetype> blobSizes;
        for (const auto &operation : here->service->uploadOperations(blobs, *store))
            blobSizes.push_back(std::dynamic_pointer_cast<UploadBlobsOperation>(operation)->blobIdentifiers().size());
        EXPECT_EQ(changeSetSizes, c.changeSets);
        if (c.count == 450) {
            std::vector<qsizetype> expected(22, 20);
            expected.push_back(10);
            EXPECT_EQ(blobSizes, expected);
        } else {
            EXPECT_EQ(blobSizes, c.blobs);
        }
        if (c.count == 450) {
            EXPECT_EQ(earliestOfFirst, 200);   // the 200 earliest starts went first
        }
    }
    EXPECT_TRUE(here->service->storeRecordProvider(project) == here->service->storeRecordProvider(project));
    EXPECT_FALSE(here->service->storeRecordProvider(project) == here->service->storeRecordProvider(QStringLiteral("other")));
}
