// The cloud service end to end: installations, each a library of its own,
// syncing through one container folder.
#include "LibraryManager/Services/Sync/CloudKit/CloudKitService.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"
#include "LibraryManager/Services/Sync/CloudKit/UploadBlobsOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/UploadChangesOperation.h"
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"
#include "LibraryManager/Services/Sync/UnreadableRecordsError.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Modules/Sync/LibraryManager/Services/Sync/CloudKit/CloudKitTestSupport.h"
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/LocalCloudContainer.h"
#include "Support/Platform/MemoryCloudDatabase.h"

using namespace ondrix;
using namespace cloudtests;
using platform::CKRecord;
using platform::CKRecordID;

namespace {

// Runs two or more complete installations against one shared cloud, either a container folder on
// disk or a database in memory, and compares what their stores hold afterwards. A typical test
// writes values on one side, syncs them up, downloads on the other side and compares the two value
// maps. Faults are put between these steps: damaged records, records held back, expired tokens, a
// copied library, a slow clock. The zones change token is a recurring second check, since it
// decides whether the next download lists a zone again. The order of the sync and download calls
// is therefore part of each scenario.
const QString project = QStringLiteral("P1");

/// A database whose zones hand out their records out of order, as an
/// eventually consistent cloud or a file-sync tool can: while `holdChangeSets`
/// is set, a zone's "ChangeSet" records are left out of its changes (its
/// other records, and the database's list of changed zones, are whole).
class LateChangeSetsDatabase : public testdoubles::MemoryCloudDatabase {
public:
    // The base class builds the whole answer first and only `changedRecords` is trimmed
    // afterwards. The rest of the answer stays as if nothing had been held back, so a caller gets
    // no hint that records are absent.
    ZoneChanges zoneChanges(const platform::CKRecordZoneID &zone, const QByteArray &sinceToken) override {
        ZoneChanges changes = MemoryCloudDatabase::zoneChanges(zone, sinceToken);
        if (holdChangeSets)
            changes.changedRecords.removeIf(
                [](const CKRecord &record) { return record.recordType() == QStringLiteral("ChangeSet"); });
        return changes;
    }
    // Atomic because the test flips it from its own thread while a download may be reading it on
    // another.
    std::atomic<bool> holdChangeSets = false;
};

// Copies file by file, keeping each path relative to `from`: "original/a/b" becomes "copy/a/b".
// Only files are visited, so empty folders are not carried over. It stops at the first file that
// fails, which includes a target that already exists because QFile::copy does not overwrite, and
// leaves what was copied so far.
bool copyFolder(const QString &from, const QString &to) {
    // Without QDir::Hidden the iterator would skip dot files, and the copy would not be a faithful
    // one.
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        // QFile::copy does not create missing parent folders, so they have to exist first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(path, target))
            return false;
    }
    return true;
}

// GoogleTest builds a new fixture for each test, so names such as "here" and "container" can be
// reused between tests without one seeing the files of another.
class CloudKitServiceTests : public ::testing::Test {
protected:
    // The name picks the library's own folder, while the container path is the same for each call;
    // two names thus give two libraries in one cloud. The factory receives the device identifier
    // from the installation. It captures `this`, so an installation must not outlive the fixture,
    // which holds for locals of a test body.
    std::unique_ptr<CloudKitInstallation> installation(const QString &name) {
        return std::make_unique<CloudKitInstallation>(folder.filePath(name), [this](const QString &device) {
            return std::make_shared<platform::LocalCloudContainer>(folder.filePath(QStringLiteral("container")), device);
        });
    }
    // The QFile is closed, and its bytes flushed, when it goes out of scope at the return, so the
    // caller can hand the path straight to code that reads it.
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
    // The blob is written before this call, so one sync has to carry both the values and the
    // picture.
    ASSERT_EQ(here->sync(store), nullptr);

    {
        // A store met for the first time is an ordinary part of a download.
        librarytests::LogCapture log;
        ASSERT_EQ(there->download(), nullptr);
        EXPECT_FALSE(log.text().contains(QStringLiteral("ERROR"))) << log.text().toStdString();
    }
    EXPECT_EQ(there->values(project), here->values(project));
    const auto theirs = there->stores().store(project, true);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->blobDataAtPath(QStringLiteral("blob1")), QByteArray("picture bytes"));

    // Edits of different fields on both sides both survive.
    there->write(project, {{QStringLiteral("Section:S2:title"), QStringLiteral("Edited there")}});
    here->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("Edited here")}});
    // The order matters for what is checked below. The other side sends its edit first, so this
    // side picks it up within its own sync and needs no separate download. The other side synced
    // before this side's edit was in the cloud, so it needs one more download to get it.
    ASSERT_EQ(there->sync(theirs), nullptr);
    ASSERT_EQ(here->sync(store), nullptr);
    ASSERT_EQ(there->download(), nullptr);
    EXPECT_EQ(here->values(project).value(QStringLiteral("Section:S1:title")), QStringLiteral("Edited here"));
    EXPECT_EQ(here->values(project).value(QStringLiteral("Section:S2:title")), QStringLiteral("Edited there"));
    EXPECT_EQ(there->values(project), here->values(project));
    // This side never called download, so the token shows that a sync also reads the list of
    // changed zones and remembers how far it got.
    EXPECT_TRUE(here->service->zonesChangeToken());
}

// The files of missing stores are made on other threads while the stores
// before them are applied: a suite of the thread tests.
using CloudKitFirstDownloadThreadTests = CloudKitServiceTests;

TEST_F(CloudKitFirstDownloadThreadTests, AFirstDownloadOfManyStoresMakesEachWholeAndLeavesNothingBeside) {
    // More stores than a download makes ready at once; one of them is
    // already here (made since), so its changes are appended instead.
    auto here = installation(QStringLiteral("here"));
    QStringList identifiers;
    // Gives the identifiers P10 to P16, each with three sections and three paragraphs written in
    // separate calls, so a store has a history of several writes and not just one.
    for (int index = 0; index < 7; ++index) {
        const QString identifier = QStringLiteral("P%1").arg(index + 10);
        identifiers.append(identifier);
        for (int note = 0; note < 3; ++note)
            here->write(identifier, {{QStringLiteral("Section:S%1:title").arg(note), QStringLiteral("%1 of %2").arg(note).arg(identifier)},
                                     {QStringLiteral("Paragraph:P%1:text").arg(note), QStringLiteral("line %1").arg(note)}});
        ASSERT_EQ(here->sync(here->stores().store(identifier, true)), nullptr);
    }
    auto there = installation(QStringLiteral("there"));
    // identifiers.at(3) is P13. This value is not synced, so at the time of the download the store
    // exists on both sides with different contents.
    there->write(identifiers.at(3), {{QStringLiteral("Section:Local:title"), QStringLiteral("made here first")}});

    ASSERT_EQ(there->download(), nullptr);
    for (const QString &identifier : std::as_const(identifiers)) {
        SCOPED_TRACE(identifier.toStdString());
        // The sending side never receives the local title, so it is added by hand for P13: six
        // values that came down plus one made here. The keys differ, so neither side may overwrite
        // the other and the result must be the union.
        QVariantMap expected = here->values(identifier);
        if (identifier == identifiers.at(3))
            expected.insert(QStringLiteral("Section:Local:title"), QStringLiteral("made here first"));
        EXPECT_EQ(there->values(identifier), expected);
    }
    // No file made ahead is left beside the stores.
    const QStringList hidden = QDir(folder.filePath(QStringLiteral("there/Stores")))
                                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                                   .filter(QRegularExpression(QStringLiteral("^\\.")));
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QStringLiteral(", ")).toStdString();

    // What came down goes on as usual: an edit there reaches here.
    there->write(identifiers.at(5), {{QStringLiteral("Section:S0:title"), QStringLiteral("edited there")}});
    ASSERT_EQ(there->sync(there->stores().store(identifiers.at(5), true)), nullptr);
    ASSERT_EQ(here->download(), nullptr);
    EXPECT_EQ(here->values(identifiers.at(5)).value(QStringLiteral("Section:S0:title")), QStringLiteral("edited there"));
}

// Stores handed over together are prepared on threads of their own while
// the library is written: a suite of the thread tests too.
using CloudKitGroupUploadThreadTests = CloudKitServiceTests;

TEST_F(CloudKitGroupUploadThreadTests, StoresHandedOverTogetherWhileOneIsWrittenReachAnotherInstallationWhole) {
    auto here = installation(QStringLiteral("here"));
    auto there = installation(QStringLiteral("there"));
    // One store also holds the other installation's changes, sent with ours.
    const QString shared = QStringLiteral("P0");
    there->write(shared, {{QStringLiteral("Section:Theirs:title"), QStringLiteral("from there")}});
    ASSERT_EQ(there->sync(there->stores().store(shared, true)), nullptr);
    // The download has to come before this side writes P0. The store then already holds the other
    // installation's changes when it is handed over for upload.
    ASSERT_EQ(here->download(), nullptr);

    QList<std::shared_ptr<Store>> stores;
    for (int index = 0; index < 6; ++index) {
        const QString identifier = QStringLiteral("P%1").arg(index);
        for (int note = 0; note < 3; ++note)
            stores.append(here->write(identifier, {{QStringLiteral("Section:S%1:title").arg(note),
                                                    QStringLiteral("%1 of %2").arg(note).arg(identifier)}}));
    }
    // write is called three times per identifier and each result is appended, which gives 18
    // entries. std::unique drops only neighbouring duplicates; that is enough without sorting
    // because the three entries of one store follow each other. The check for 6 also confirms that
    // repeated writes returned the same store.
    stores.erase(std::unique(stores.begin(), stores.end()), stores.end());
    ASSERT_EQ(stores.size(), 6);

    // The counters are shared with the callbacks by value, so a callback that arrives after the
    // test has returned early still writes to live memory.
    auto ended = std::make_shared<std::atomic<int>>(0);
    auto failures = std::make_shared<std::atomic<int>>(0);
    // The stores are handed over back to back, with no wait for an earlier one to end, so that
    // their uploads can overlap.
    for (const std::shared_ptr<Store> &store : std::as_const(stores)) {
        const StoreUpdateInfo info(store->identifier(), StoreType::document, orvex::Timestamp(), orvex::Timestamp(), {},
                                   SourceTypes::local, std::nullopt);
        here->service->processUpdate(store, info, [ended, failures](platform::ErrorPointer error) {
            if (error)
                ++*failures;
            // Raised after `failures`, so once the loop below has seen all six uploads end, the
            // failure count is complete too.
            ++*ended;
        });
    }
    // Another program writes one of them meanwhile.
    const QString written = QStringLiteral("P4");
    int edits = 0;
    // Only the sixth callback ends this loop; there is no time limit. Each round overwrites the
    // same title and then lets the main queue run for a millisecond, so work waiting for that
    // queue can go on while the store keeps changing.
    while (ended->load() < stores.size()) {
        here->write(written, {{QStringLiteral("Section:Busy:title"), QStringLiteral("edit %1").arg(++edits)}});
        platform::DispatchQueue::main()->runUntil([] { return false; }, std::chrono::milliseconds(1));
    }
    here->settle();
    EXPECT_EQ(failures->load(), 0);
    // What was written after its upload was prepared goes with the next.
    ASSERT_EQ(here->sync(here->stores().store(written, true)), nullptr);

    ASSERT_EQ(there->download(), nullptr);
    for (const std::shared_ptr<Store> &store : std::as_const(stores))
        EXPECT_EQ(there->values(store->identifier()), here->values(store->identifier())) << store->identifier().toStdString();
    // `edits` holds the number of the last write, and each write replaced the one before it. The
    // title can only match if the extra sync above carried the final state and not the one seen
    // when the upload was prepared.
    EXPECT_EQ(there->values(written).value(QStringLiteral("Section:Busy:title")), QStringLiteral("edit %1").arg(edits));
    EXPECT_EQ(there->values(shared).value(QStringLiteral("Section:Theirs:title")), QStringLiteral("from there"));
}

TEST_F(CloudKitServiceTests, AChangeSetWhoseChangesCannotBeReadIsPassedOverNamedOnceAndEverythingElseGoesOn) {
    // Three ways a change set can be unreadable: bytes of another format, no value at all, and an
    // encoding of an empty list cut to its first 5 bytes, which begins like real data and then
    // breaks off.
    const struct {
        const char *name;
        std::function<void(CKRecord &)> damage;
    } cases[] = {
        {"not gzip", [](CKRecord &r) { r.setValue(QStringLiteral("changesData"), QByteArray("not gzip")); }},
        {"missing", [](CKRecord &r) { r.setValue(QStringLiteral("changesData"), std::nullopt); }},
        {"no change records", [](CKRecord &r) { r.setValue(QStringLiteral("changesData"), changesData({}).left(5)); }},
    };
    for (const auto &bad : cases) {
        SCOPED_TRACE(bad.name);
        // Each case gets its own cloud and its own libraries. Otherwise a record already reported
        // in one case could influence what the next one reports.
        const auto cloud = std::make_shared<testdoubles::MemoryCloudDatabase>();
        const QString root = folder.filePath(QString::fromLatin1(bad.name));
        auto here = std::make_unique<CloudKitInstallation>(root + QStringLiteral("/here"), [cloud](const QString &) { return cloud; });
        auto there = std::make_unique<CloudKitInstallation>(root + QStringLiteral("/there"), [cloud](const QString &) { return cloud; });
        ASSERT_EQ(here->sync(here->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("one")}})), nullptr);
        // P2 stays undamaged. It is the control that shows one bad zone does not hold up another.
        ASSERT_EQ(here->sync(here->write(QStringLiteral("P2"), {{QStringLiteral("Section:S2:title"), QStringLiteral("two")}})), nullptr);
        auto records = cloud->recordsInZone(project);
        for (auto it = records.begin(); it != records.end(); ++it)
            if (it->record.recordType() == QStringLiteral("ChangeSet")) {
                // The damage is done to the record held in `records`; modifyRecords is what puts
                // it back into the cloud, where the other installation will meet it.
                bad.damage(it->record);
                cloud->modifyRecords({it->record}, {});
            }

        // The next sync of the other installation brings in everything else,
        // sends its own, and says once what it passed over.
        const auto mine = there->write(QStringLiteral("P3"), {{QStringLiteral("Section:S3:title"), QStringLiteral("three")}});
        // An error here does not mean that the sync was cut short. It is the report of what was
        // passed over, and the checks below show that P2 came in, the token moved and P3 went out
        // all the same.
        const platform::ErrorPointer error = there->sync(mine);
        const auto *passedOver = dynamic_cast<const UnreadableRecordsError *>(error.get());
        // The cast is null for no error as well as for an error of another kind, so the message
        // has to tell the two apart.
        ASSERT_TRUE(passedOver) << (error ? error->description().toStdString() : "no error");
        ASSERT_EQ(passedOver->records().size(), 1);
        // The report names the device that wrote the record, not the one that failed to read it.
        EXPECT_EQ(passedOver->records().first().device, here->manager->currentDeviceIdentifier());
        EXPECT_EQ(passedOver->records().first().zone, project);
        EXPECT_TRUE(error->description().contains(project)) << error->description().toStdString();
        EXPECT_EQ(there->values(QStringLiteral("P2")).value(QStringLiteral("Section:S2:title")), QStringLiteral("two"));
        EXPECT_TRUE(there->values(project).isEmpty());
        // The token moves on although a record was skipped, unlike for a zone that could not be
        // applied yet, where the list must be read again.
        EXPECT_TRUE(there->service->zonesChangeToken());
        ASSERT_EQ(here->download(), nullptr);
        EXPECT_EQ(here->values(QStringLiteral("P3")).value(QStringLiteral("Section:S3:title")), QStringLiteral("three"));
        // The same sync again returns no error: the bad record is still in the cloud, but it has
        // been reported already.
        EXPECT_EQ(there->sync(mine), nullptr) << "told once";
    }
}

TEST_F(CloudKitServiceTests, ANewerModelStopsTheDownloadWithoutApplyingAnythingOrMovingTokens) {
    const auto cloud = std::make_shared<testdoubles::MemoryCloudDatabase>();
    auto here = std::make_unique<CloudKitInstallation>(folder.filePath(QStringLiteral("here")), [cloud](const QString &) { return cloud; });
    auto there = std::make_unique<CloudKitInstallation>(folder.filePath(QStringLiteral("there")), [cloud](const QString &) { return cloud; });
    auto store = here->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("one")}});
    ASSERT_EQ(here->sync(store), nullptr);
    auto records = cloud->recordsInZone(project);
    for (auto it = records.begin(); it != records.end(); ++it)
        if (it->record.recordType() == QStringLiteral("ChangeSet")) {
            // The change data is left as it was, so the model version alone is what stops the
            // download.
            it->record.setValue(QStringLiteral("modelVersion"), qint64(9));
            cloud->modifyRecords({it->record}, {});
        }

    std::atomic<int> unknownModel = 0;
    // Observing this one service as the sender keeps notifications of the other installation out
    // of the count.
    const platform::NotificationToken token = platform::NotificationCenter::defaultCenter().addObserver(
        CloudService::encounteredUnknownModelVersionNotification, static_cast<const CloudService *>(there->service.get()),
        [&unknownModel](const platform::Notification &) { ++unknownModel; });
    EXPECT_NE(there->download(), nullptr);
    // Gives a notification that goes through the main queue time to arrive. It also leaves room
    // for a second one, so that the check for exactly one means something.
    platform::DispatchQueue::main()->runUntil([] { return false; }, std::chrono::milliseconds(50));
    // The observer captures the local counter by reference, so it has to be removed before the
    // test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    // A newer data model asks the user to update the program.
    EXPECT_EQ(unknownModel.load(), 1);
    EXPECT_TRUE(there->values(project).isEmpty());
    // Neither the token for the list of zones nor the one for this zone may be kept. If either had
    // moved, the change set would count as seen and a program that knows the model would not be
    // given it again.
    EXPECT_FALSE(there->service->zonesChangeToken());
    const auto entry = there->service->cloudServiceManifest()->manifestEntry(project);
    // Passes both when the manifest has no entry for the zone and when it has one without a valid
    // token; both mean that the zone is fetched from the start.
    EXPECT_FALSE(entry && entry->latestFetchToken().isValid());
}

TEST_F(CloudKitServiceTests, AFileDamagedInTheContainerIsPassedOverOnceAndItsWriterWritesItAgain) {
    auto here = installation(QStringLiteral("here"));
    auto there = installation(QStringLiteral("there"));
    const auto store = here->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("one")}});
    ASSERT_EQ(here->sync(store), nullptr);
    // A bit flips in the file that holds the change set.
    const QString zoneFolder =
        folder.filePath(QStringLiteral("container/devices/") + here->manager->currentDeviceIdentifier() + QLatin1Char('/') + project);
    // The largest .record or .batch file in the zone's folder is taken as the one with the change
    // set. The comparison is strict, so of two equal files the one listed first stays.
    QString largest;
    for (const QFileInfo &file : QDir(zoneFolder).entryInfoList({QStringLiteral("*.record"), QStringLiteral("*.batch")}, QDir::Files))
        if (largest.isEmpty() || file.size() > QFileInfo(largest).size())
            largest = file.filePath();
    QFile damaged(largest);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    QByteArray bytes = damaged.readAll();
    // Flips a single bit of the middle byte, for example 0x41 becomes 0x51. The length stays the
    // same, so the file size gives no sign of the damage.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
    // readAll leaves the position at the end. Without the seek the changed bytes would be appended
    // and the original ones would stay in front of them.
    damaged.seek(0);
    damaged.write(bytes);
    damaged.close();

    const auto mine = there->write(QStringLiteral("P3"), {{QStringLiteral("Section:S3:title"), QStringLiteral("three")}});
    const platform::ErrorPointer error = there->sync(mine);
    const auto *passedOver = dynamic_cast<const UnreadableRecordsError *>(error.get());
    ASSERT_TRUE(passedOver) << (error ? error->description().toStdString() : "no error");
    // The file is named relative to the container folder, starting at "devices/", and lies under
    // the writer's identifier.
    EXPECT_EQ(passedOver->records().first().file,
              QStringLiteral("devices/") + here->manager->currentDeviceIdentifier() + QLatin1Char('/') + project + QLatin1Char('/')
                  + QFileInfo(largest).fileName());
    EXPECT_TRUE(there->values(project).isEmpty());

    // The writer learns of it at its next look and sends the store again.
    ASSERT_EQ(here->download(), nullptr);
    // Nothing was edited since the first sync, so the store is sent again only because the
    // download before it noticed the damage. The two calls cannot be swapped, and the other side's
    // download has to follow both.
    ASSERT_EQ(here->sync(store), nullptr);
    ASSERT_EQ(there->download(), nullptr);
    EXPECT_EQ(there->values(project), here->values(project));
    EXPECT_EQ(there->sync(mine), nullptr) << "told once";
}

TEST_F(CloudKitServiceTests, ACopiedLibraryTakesANewIdentityBeforeItWritesAndNothingOfEitherSideIsLost) {
    const QString container = folder.filePath(QStringLiteral("container"));
    // Each library keeps what it remembers of its writes in its own folder.
    const auto inLibrary = [container](const QString &root) {
        return [container, root](const QString &device) {
            // The last argument puts the container's memory of its own writes inside the library's
            // root, under the device identifier. copyFolder therefore takes it along, and the copy
            // starts out remembering the same writes as the original. The empty function leaves
            // the clock argument unset.
            return std::make_shared<platform::LocalCloudContainer>(container, device, std::function<qint64()>(),
                                                                   root + QStringLiteral("/container-") + device);
        };
    };
    const QString originalRoot = folder.filePath(QStringLiteral("original"));
    const QString copyRoot = folder.filePath(QStringLiteral("copy"));
    auto original = std::make_unique<CloudKitInstallation>(originalRoot, inLibrary(originalRoot));
    ASSERT_EQ(original->sync(original->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("before the copy")}})), nullptr);
    // The original is closed before its folder is copied, so the copy is made from files at rest,
    // and is opened again afterwards.
    original.reset();
    ASSERT_TRUE(copyFolder(originalRoot, copyRoot));
    original = std::make_unique<CloudKitInstallation>(originalRoot, inLibrary(originalRoot));
    auto copy = std::make_unique<CloudKitInstallation>(copyRoot, inLibrary(copyRoot));
    const QString identity = original->manager->currentDeviceIdentifier();
    // The premise of the test: right after copying, both libraries write under the same device
    // identifier.
    ASSERT_EQ(copy->manager->currentDeviceIdentifier(), identity);

    // Both write, the copy first; the original syncs first, so the copy is
    // the second writer, and what it wrote is older than what it receives.
    const auto copyStore = copy->write(project, {{QStringLiteral("Section:S3:title"), QStringLiteral("copy's")},
                                                {QStringLiteral("Section:S1:title"), QStringLiteral("renamed by the copy")}});
    const auto originalStore = original->write(project, {{QStringLiteral("Section:S2:title"), QStringLiteral("original's")}});
    ASSERT_EQ(original->sync(originalStore), nullptr);
    // The original has written under the shared identity since the copy was made, so the container
    // no longer matches what the copy remembers, and the copy is refused.
    const platform::ErrorPointer refused = copy->sync(copyStore);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), int(platform::CKError::Code::identityInUse)) << refused->description().toStdString();
    // More edits of the copy before it is opened again.
    copy->write(project, {{QStringLiteral("Section:S4:title"), QStringLiteral("copy's, later")}});

    // Opened again, the copy is a new installation and sends what it wrote.
    copy.reset();
    copy = std::make_unique<CloudKitInstallation>(copyRoot, inLibrary(copyRoot));
    // The new identifier is taken on opening, not while the refused installation is still running,
    // which is why the copy had to be closed and made again.
    EXPECT_NE(copy->manager->currentDeviceIdentifier(), identity);
    // This one sync has to send what was refused before and also the edit made after the refusal.
    ASSERT_EQ(copy->sync(copy->stores().store(project, true)), nullptr);
    ASSERT_EQ(original->sync(originalStore), nullptr);
    ASSERT_EQ(copy->download(), nullptr);
    // S1 was written by both sides' common past and then renamed by the copy; the rename is later
    // and wins everywhere. S2 comes only from the original, S3 and S4 only from the copy, so a
    // missing key shows whose changes were lost.
    const QVariantMap expected{{QStringLiteral("Section:S1:title"), QStringLiteral("renamed by the copy")},
                               {QStringLiteral("Section:S2:title"), QStringLiteral("original's")},
                               {QStringLiteral("Section:S3:title"), QStringLiteral("copy's")},
                               {QStringLiteral("Section:S4:title"), QStringLiteral("copy's, later")}};
    EXPECT_EQ(original->values(project), expected);
    EXPECT_EQ(copy->values(project), expected);
    // And a third installation gets all of it.
    auto third = std::make_unique<CloudKitInstallation>(folder.filePath(QStringLiteral("third")), inLibrary(folder.filePath(QStringLiteral("third"))));
    ASSERT_EQ(third->download(), nullptr);
    EXPECT_EQ(third->values(project), expected);
}

TEST_F(CloudKitServiceTests, ChangesSavedIntoAZoneMadeAgainAreKeptWhenTheWritersClockIsBehind) {
    // The offsets are in milliseconds, as the clock below shows: five seconds and one hour.
    for (const qint64 behind : {qint64(5'000), qint64(3'600'000)}) {
        SCOPED_TRACE(behind);
        // A folder for each round, so the second offset does not start with the container and
        // libraries left by the first.
        testsupport::ScratchFolder roots;
        const QString shared = roots.filePath(QStringLiteral("container"));
        auto remover = std::make_unique<CloudKitInstallation>(roots.filePath(QStringLiteral("remover")), [shared](const QString &device) {
            return std::make_shared<platform::LocalCloudContainer>(shared, device);
        });
        auto late = std::make_unique<CloudKitInstallation>(roots.filePath(QStringLiteral("late")), [shared, behind](const QString &device) {
            // Only this installation gets a clock of its own; the remover and the fresh one run on
            // the default clock.
            return std::make_shared<platform::LocalCloudContainer>(
                shared, device, [behind] { return QDateTime::currentMSecsSinceEpoch() - behind; });
        });
        const auto removersStore = remover->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("one")}});
        ASSERT_EQ(remover->sync(removersStore), nullptr);
        ASSERT_EQ(late->download(), nullptr);

        // The stores are removed from the cloud and sent again, as switching
        // services does; the late clock's installation saves right after.
        ASSERT_EQ(await([&](auto done) { remover->service->removeAllStoresFromCloud(done); }), nullptr);
        ASSERT_EQ(remover->sync(removersStore), nullptr);
        const auto latesStore = late->write(project, {{QStringLiteral("Section:S2:title"), QStringLiteral("saved late")}});
        // The save happens after the zone was made again but carries an earlier time. With an
        // offset of 5 seconds, a save 100 ms after the removal is stamped 4.9 seconds before it.
        // Judged by time alone it would look like something that belonged to the removed zone.
        ASSERT_EQ(late->sync(latesStore), nullptr);

        ASSERT_EQ(remover->download(), nullptr);
        EXPECT_EQ(remover->values(project).value(QStringLiteral("Section:S2:title")), QStringLiteral("saved late"));
        auto fresh = std::make_unique<CloudKitInstallation>(roots.filePath(QStringLiteral("fresh")), [shared](const QString &device) {
            return std::make_shared<platform::LocalCloudContainer>(shared, device);
        });
        ASSERT_EQ(fresh->download(), nullptr);
        // An installation with no history must get everything from the cloud alone, so this shows
        // that the late save is really stored there and not just merged on the remover's side.
        EXPECT_EQ(fresh->values(project), late->values(project));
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
    // The blob gives the zone a record that is not a change set. It still arrives while change
    // sets are held back, so the zone has something to apply but no store to apply it to.
    store->writeBlobFromPath(writeFile(QStringLiteral("picture"), "picture bytes"), QStringLiteral("blob1"));
    ASSERT_EQ(here->sync(store), nullptr);

    cloud->holdChangeSets = true;
    // Records that came too early are not an error: the download succeeds, makes no store and
    // keeps no zones token.
    ASSERT_EQ(there->download(), nullptr);
    EXPECT_FALSE(there->stores().storeExists(project));
    EXPECT_FALSE(there->service->zonesChangeToken());

    cloud->holdChangeSets = false;
    // The other side has written nothing in between, so the zone can only be found because its
    // list position was not moved on.
    ASSERT_EQ(there->download(), nullptr);
    EXPECT_EQ(there->values(project), here->values(project));
    const auto theirs = there->stores().store(project, true);
    ASSERT_TRUE(theirs);
    // The blob record had already been delivered once, too early, and must not be lost for that.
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
    // The zone is built directly in the cloud, without a second installation, so that it holds the
    // "Store" record and nothing else.
    cloud->modifyRecords({CKRecord(QStringLiteral("Store"), CKRecordID{QStringLiteral("Store"), zone})}, {});

    ASSERT_EQ(there->download(), nullptr);
    EXPECT_FALSE(there->stores().storeExists(project));
    const auto token = there->service->zonesChangeToken();
    ASSERT_TRUE(token);
    // Clears the log of the first download, which may well have asked for this zone, so that the
    // check below sees only the second one.
    cloud->clearCalls();
    ASSERT_EQ(there->download(), nullptr);
    // The token had moved past this zone, so the second download has no reason to ask for its
    // changes.
    EXPECT_FALSE(cloud->calls().contains(QStringLiteral("zoneChanges ") + project));
}

TEST_F(CloudKitServiceTests, AnExpiredTokenResetsTheCacheAndDeletesNothingLocal) {
    const auto cloud = std::make_shared<testdoubles::MemoryCloudDatabase>();
    auto here = std::make_unique<CloudKitInstallation>(folder.filePath(QStringLiteral("here")), [cloud](const QString &) { return cloud; });
    auto store = here->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("one")}});
    ASSERT_EQ(here->sync(store), nullptr);
    ASSERT_EQ(here->download(), nullptr);
    // There has to be a token before it can expire; otherwise the failure below would prove
    // nothing.
    ASSERT_TRUE(here->service->zonesChangeToken());

    cloud->expireTokens();
    // The round that meets the expired token fails and only clears what was remembered. Recovery
    // is left to the following download, which starts without a token.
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
    // The table shows the limits: at most 200 change sets and 20 blobs in an operation. 45 change
    // sets fit into one, while 45 blobs need 20, 20 and 5; no input gives no operation at all. The
    // blob list for 450 is empty because it is built in the loop below.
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
            // The starts run backwards: with 450 payloads the first has 450 and the last has 1.
            // The input is thus in the reverse of the order in which it should be sent.
            payload.setTimestampRange(orvex::TimestampRange(orvex::Timestamp(c.count - i), orvex::Timestamp(c.count - i)));
            payloads.append(payload);
            blobs.append(QStringLiteral("blob%1").arg(i));
        }
        std::vector<qsizetype> changeSetSizes;
        // -1 means not taken yet. The starts are at least 1, so the value is set by the first
        // operation only.
        qint64 earliestOfFirst = -1;
        for (const auto &operation : here->service->uploadOperations(payloads, *store, QStringLiteral("d"), {})) {
            // The pointer made by the cast is gone after this line, but the list being looped over
            // still owns the operation, so `batch` stays usable.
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
            // 22 entries of 20, and not the two values 22 and 20: 22 times 20 plus the final 10
            // makes 450.
            std::vector<qsizetype> expected(22, 20);
            expected.push_back(10);
            EXPECT_EQ(blobSizes, expected);
        } else {
            EXPECT_EQ(blobSizes, c.blobs);
        }
        if (c.count == 450) {
            // Sorted by start, the first batch holds 1 to 200 and ends with 200. Cut in the order
            // given, it would hold 450 down to 251 and end with 251.
            EXPECT_EQ(earliestOfFirst, 200);   // the 200 earliest starts went first
        }
    }
    // Asking twice for one store must give the same provider, while another identifier must give a
    // different one; the second check keeps a single provider shared by all stores from passing.
    EXPECT_TRUE(here->service->storeRecordProvider(project) == here->service->storeRecordProvider(project));
    EXPECT_FALSE(here->service->storeRecordProvider(project) == here->service->storeRecordProvider(QStringLiteral("other")));
}
