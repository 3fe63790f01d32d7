/*
 * Drives the sync engine through whole installations that meet in a cloud held in memory, and
 * checks it by what it leaves behind: the cloud's journal and stores, the payloads given to
 * uploads, the notifications, the sync manifest and the values read back. The fixture keeps two
 * enabled installations on one cloud, so what one sends the other can receive; tests that need a
 * manual clock, an unordered back end or a fresh cloud per case build a single installation
 * themselves. Data usually goes out through `sync`, a download followed by an upload, and comes in
 * through `download`. Where a delivery must be odd, late or repeated, the test calls
 * `handleDownload` directly. Completions can arrive before the queues are empty, so tests settle
 * before they read state that is still changing.
 */
#include "LibraryManager/Services/Sync/CloudService.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManagerManifestEntry.h"
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Modules/Sync/LibraryManager/Services/Sync/CloudServiceTestSupport.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperationError.h"
#include "OrvexFoundation/KeyValueStore/PreparedStoreFile.h"
#include "Platform/Dispatch/DispatchTestSupport.h"
#include "Support/DamagedFiles.h"

using namespace ondrix;
using namespace cloudtests;

namespace {

const QString project = QStringLiteral("P1");

// Two libraries in separate folders that share nothing but the cloud. A value seen in one after a
// write in the other must therefore have passed through an upload and a download.
class CloudServiceTests : public ::testing::Test {
protected:
    // `Installation` leaves its service set up but neither enabled nor started. Without the two
    // enabling calls `sync` would end with the interruption error, and with no start there is no
    // polling to add downloads to those a test asks for.
    void SetUp() override {
        cloud = std::make_shared<MemoryCloud>();
        here = std::make_unique<Installation>(folder.filePath(QStringLiteral("here")), cloud);
        there = std::make_unique<Installation>(folder.filePath(QStringLiteral("there")), cloud);
        here->service->setIsEnabled(true);
        there->service->setIsEnabled(true);
    }
    // Resetting runs each installation's destructor, which waits for the queues and then tears
    // down service and library while the cloud and the folder still exist. A null pointer is fine
    // here, as when a test failed between dropping and remaking `here`.
    void TearDown() override {
        here.reset();
        there.reset();
    }

    /// The store update the revision manager would hand over: download, then upload.
    platform::ErrorPointer sync(Installation &installation, const std::shared_ptr<Store> &store) {
        // The timestamps and the change details are left empty; the store itself is what matters
        // to these tests. A null result means that both the download and the upload ended without
        // an error.
        const StoreUpdateInfo info(store->identifier(), StoreType::document, orvex::Timestamp(), orvex::Timestamp(), {},
                                   SourceTypes::local, std::nullopt);
        return await([&](auto done) { installation.service->processUpdate(store, info, done); });
    }
    // Asks for a remote update with no store handed over, so it ends in the memory back end's
    // `downloadOperations` and takes in what the manifest does not list yet.
    platform::ErrorPointer download(Installation &installation) {
        return await([&](auto done) { installation.service->enqueueRemoteUpdate(done); });
    }
    // The file is flushed and closed when `file` leaves scope, so the bytes are on disk by the
    // time the caller uses the returned path.
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    void setStage(Installation &installation, const QString &store, StoreLifeCycleStage stage) {
        installation.syncManifest().updateEntry(store, [stage](CloudServiceManifestEntry &e) { e.setStoreLifeCycleStage(stage); });
    }
    // The manifest must already have an entry for the store, since the optional is dereferenced
    // without a check. A store that was synced or deleted by the test has one.
    StoreLifeCycleStage stage(Installation &installation, const QString &store) {
        return installation.syncManifest().manifestEntry(store)->storeLifeCycleStage();
    }

    // Declared first and so destroyed last: the libraries of both installations have their files
    // in it.
    testsupport::ScratchFolder folder;
    std::shared_ptr<MemoryCloud> cloud;
    std::unique_ptr<Installation> here;
    std::unique_ptr<Installation> there;
};

// Builds a payload that no store produced, with two records for one key. `makePayload("c1", "D",
// 100, {})` covers 100 to 101 and sets `Section:c1:title` to "first" at 100 and to "second" at
// 101, so "second" is the latest value once it is applied. An empty `previous` marks the first
// change set of the device; a name there makes it the successor of that one.
ChangeSetPayload makePayload(const QString &identifier, const QString &device, qint64 start,
                             std::optional<QString> previous, const QString &store = project) {
    ChangeSetPayload payload;
    payload.setStoreIdentifier(store);
    payload.setDeviceIdentifier(device);
    payload.setChangeSetIdentifier(identifier);
    payload.setPreviousIdentifierOnSameDevice(previous);
    payload.setTimestampRange(orvex::TimestampRange(orvex::Timestamp(start), orvex::Timestamp(start + 1)));
    payload.setModelVersion(8);
    // Records out of order: applying sorts them by timestamp.
    payload.setChanges({orvex::ChangeRecord(QStringLiteral("Section:") + identifier + QStringLiteral(":title"),
                                            QStringLiteral("second"), start + 1),
                        orvex::ChangeRecord(QStringLiteral("Section:") + identifier + QStringLiteral(":title"),
                                            QStringLiteral("first"), start)});
    return payload;
}

/// Hands the stores over at once, as the revision manager does to a service
/// that takes several, while the primary queue is held so that they all
/// wait for the same remote update (`whileHeld` runs before it is let go);
/// the error each store's completion got.
QHash<QString, platform::ErrorPointer> syncTogether(Installation &installation,
                                                    const QList<std::shared_ptr<Store>> &stores,
                                                    const std::function<void()> &whileHeld = {}) {
    // Shared with the completions, not kept on the stack, so that one arriving after a timed-out
    // wait still finds it alive. The mutex is there because completions may be called on another
    // thread than the one that waits.
    struct Outcome {
        std::mutex mutex;
        QHash<QString, platform::ErrorPointer> errors;
        // Counted apart from `errors`, which keeps one entry per store: handing over P1, P2 and P1
        // gives three calls but two entries, and the later result for P1 replaces the earlier.
        int calls = 0;
    };
    auto outcome = std::make_shared<Outcome>();
    // Must come before the loop. With the queue running, the first store's download could begin
    // before the others were handed over, and they would need another one.
    installation.service->primaryOperationQueue()->setIsSuspended(true);
    for (const std::shared_ptr<Store> &store : stores) {
        const StoreUpdateInfo info(store->identifier(), StoreType::document, orvex::Timestamp(), orvex::Timestamp(), {},
                                   SourceTypes::local, std::nullopt);
        installation.service->processUpdate(store, info, [outcome, identifier = store->identifier()](platform::ErrorPointer error) {
            const std::lock_guard lock(outcome->mutex);
            outcome->errors.insert(identifier, error);
            ++outcome->calls;
        });
    }
    if (whileHeld)
        whileHeld();
    installation.service->primaryOperationQueue()->setIsSuspended(false);
    EXPECT_TRUE(runUntil([&] {
        const std::lock_guard lock(outcome->mutex);
        return outcome->calls >= stores.size();
    }));
    // The wait above ends as soon as enough completions came. Letting the queues run empty gives a
    // surplus one time to arrive, so that the exact count below can catch it.
    installation.settle();
    const std::lock_guard lock(outcome->mutex);
    EXPECT_EQ(outcome->calls, stores.size());   // once each
    return outcome->errors;
}

/// Stores P1… each with a few change sets cut one after the other.
QList<std::shared_ptr<Store>> storesWithChangeSets(Installation &installation, int count) {
    QList<std::shared_ptr<Store>> stores;
    for (int number = 1; number <= count; ++number) {
        auto store = installation.write(QStringLiteral("P%1").arg(number), {{QStringLiteral("a"), number}});
        // Writing before each cut gives it something new to hold. Store P2, for example, gets `a`
        // = 2, then `b` = 0, 1 and 2 with a cut after each write, and ends with the values {a: 2,
        // b: 2}.
        for (int index = 0; index < 3; ++index) {
            store->setEntriesFromDictionary({{QStringLiteral("b"), index}});
            (void)installation.changeSets().generateNewChangeSets(*store, store->deviceIdentifier());
        }
        stores.append(store);
    }
    return stores;
}

} // namespace

// Stores handed over together are prepared on threads of their own: the
// thread tests run these too.
using CloudServiceGroupThreadTests = CloudServiceTests;

// One download for four stores shows that they shared it, while four finished uploads show that
// each still had its own. The order is then checked per store in two ways: along the chain of
// predecessors in the payloads, and by the positions of the journal's lines.
TEST_F(CloudServiceGroupThreadTests, StoresHandedOverTogetherShareOneDownloadAndEachSendsItsChangeSetsInOrder) {
    NotificationRecorder notifications(*here->service);
    const QList<std::shared_ptr<Store>> stores = storesWithChangeSets(*here, 4);
    const auto errors = syncTogether(*here, stores);

    EXPECT_EQ(notifications.names().count(QStringLiteral("DidBeginDownload")), 1);
    EXPECT_EQ(notifications.names().count(QStringLiteral("DidFinishUpload")), stores.size());
    const QStringList journal = cloud->journalSnapshot();
    for (const std::shared_ptr<Store> &store : stores) {
        const QString identifier = store->identifier();
        SCOPED_TRACE(identifier.toStdString());
        ASSERT_TRUE(errors.contains(identifier));
        EXPECT_EQ(errors.value(identifier), nullptr);
        // Its own change sets, each naming the one before it on the device.
        QList<ChangeSetPayload> sent;
        // The stores are prepared side by side, so their payloads can be mixed in this list. Order
        // means something only within one store, which is why its payloads are picked out first.
        for (const ChangeSetPayload &payload : std::as_const(here->service->uploadedPayloadOrder))
            if (payload.storeIdentifier() == identifier)
                sent.append(payload);
        ASSERT_GE(sent.size(), 3);
        EXPECT_FALSE(sent.first().previousIdentifierOnSameDevice());
        for (qsizetype index = 1; index < sent.size(); ++index)
            EXPECT_EQ(sent.at(index).previousIdentifierOnSameDevice(), sent.at(index - 1).changeSetIdentifier());
        // Read without the cloud's mutex, which is possible because `syncTogether` waited for the
        // queues to run empty before it returned.
        const QMap<QString, ChangeSetPayload> inCloud = cloud->stores.value(identifier).changeSets;
        EXPECT_EQ(QSet<QString>(inCloud.keyBegin(), inCloud.keyEnd()), here->changeSets().changeSetIdentifiers(identifier));
        // The store is prepared in the cloud before its change sets go.
        const auto prepared = journal.indexOf(QStringLiteral("prepare ") + identifier);
        // The line searched for ends with the number of change sets sent, as in "changeSets P2
        // <device> 3". It is found only when one upload step sent them all; split over two steps,
        // `indexOf` gives -1 and the comparison with `prepared`, which is at least 0, fails.
        const auto changeSets = journal.indexOf(QStringLiteral("changeSets ") + identifier + QLatin1Char(' ')
                                                + store->deviceIdentifier() + QLatin1Char(' ') + QString::number(sent.size()));
        ASSERT_GE(prepared, 0) << journal.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(changeSets, prepared) << journal.join(QLatin1Char('\n')).toStdString();
    }

    // The second installation has none of these stores yet, so equal values show that the change
    // sets alone are enough to rebuild them.
    ASSERT_EQ(download(*there), nullptr);
    for (const std::shared_ptr<Store> &store : stores)
        EXPECT_EQ(there->values(store->identifier()), here->values(store->identifier()));
}

// P1, P2 and P1 again: the first two share a download and the second P1 needs another, which makes
// two downloads and three finished uploads for two stores.
TEST_F(CloudServiceGroupThreadTests, AStoreHandedOverTwiceWaitsForTheNextDownloadAndItsChangeSetsGoOutOnce) {
    NotificationRecorder notifications(*here->service);
    const QList<std::shared_ptr<Store>> stores = storesWithChangeSets(*here, 2);
    // Each of the three completions is called once (the helper checks).
    const auto errors = syncTogether(*here, {stores.at(0), stores.at(1), stores.at(0)});
    EXPECT_EQ(errors.value(stores.at(0)->identifier()), nullptr);
    EXPECT_EQ(errors.value(stores.at(1)->identifier()), nullptr);
    EXPECT_EQ(notifications.names().count(QStringLiteral("DidBeginDownload")), 2);
    EXPECT_EQ(notifications.names().count(QStringLiteral("DidFinishUpload")), 3);
    QStringList sent;
    for (const ChangeSetPayload &payload : std::as_const(here->service->uploadedPayloadOrder))
        if (payload.storeIdentifier() == stores.at(0)->identifier())
            sent.append(payload.changeSetIdentifier());
    // The back end notes payloads when its upload operations are made, before it filters out what
    // the cloud already has. A change set chosen twice by the engine would therefore show up here
    // even though the cloud received it once.
    EXPECT_EQ(sent.size(), QSet<QString>(sent.cbegin(), sent.cend()).size()) << sent.join(u' ').toStdString();
    EXPECT_EQ(QSet<QString>(sent.cbegin(), sent.cend()), here->changeSets().changeSetIdentifiers(stores.at(0)->identifier()));
}

TEST(CloudServiceGroupFailureThreadTests, AFailureInAGroupReachesOnlyTheStoresItConcernsAndTheyGoOutNextTime) {
    // Each fault is applied while the stores wait in the held queue, so it strikes after they were
    // handed over and before their turn. `failing` names the stores that must get `error`; the
    // others must succeed. The first case fails one store's step by its whole line, "prepare P2",
    // yet the text is "prepare failed", because the back end builds the error from the step's
    // word.
    const struct {
        const char *name;
        std::function<void(Installation &, MemoryCloud &)> fault;
        QSet<QString> failing;
        QString error;
    } cases[] = {
        {"one store's preparation fails",
         [](Installation &, MemoryCloud &cloud) { cloud.failingSteps = {QStringLiteral("prepare P2")}; },
         {QStringLiteral("P2")}, QStringLiteral("prepare failed")},
        {"the download they wait for fails",
         [](Installation &, MemoryCloud &cloud) { cloud.failingSteps = {QStringLiteral("download")}; },
         {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")}, QStringLiteral("download failed")},
        {"the service is disabled before their turn",
         [](Installation &installation, MemoryCloud &) { installation.service->setIsEnabled(false); },
         {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")},
         orvex::AsynchronousOperationError::interrupted()->description()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and cloud for each case, so that no change set sent in one case can satisfy
        // the checks of the next. The folder is declared before the installation and so outlives
        // it.
        testsupport::ScratchFolder folder;
        auto cloud = std::make_shared<MemoryCloud>();
        Installation here(folder.filePath(QStringLiteral("here")), cloud);
        here.service->setIsEnabled(true);
        const QList<std::shared_ptr<Store>> stores = storesWithChangeSets(here, 3);
        const auto errors = syncTogether(here, stores, [&] { c.fault(here, *cloud); });
        for (const std::shared_ptr<Store> &store : stores) {
            const QString identifier = store->identifier();
            SCOPED_TRACE(identifier.toStdString());
            ASSERT_TRUE(errors.contains(identifier));
            const platform::ErrorPointer error = errors.value(identifier);
            if (c.failing.contains(identifier)) {
                ASSERT_NE(error, nullptr);
                EXPECT_EQ(error->description(), c.error);
                // `value` gives an empty `CloudStore` for a store the cloud has no entry for, so
                // this also holds when the failure came before the store was prepared.
                EXPECT_TRUE(cloud->stores.value(identifier).changeSets.isEmpty());
            } else {
                EXPECT_EQ(error, nullptr);
                EXPECT_FALSE(cloud->stores.value(identifier).changeSets.isEmpty());
            }
        }

        // Handed over again, the stores that failed go out.
        cloud->failingSteps.clear();
        // Needed for the case that disabled the service; in the other two it is enabled already.
        here.service->setIsEnabled(true);
        // Lets the queues run empty before `syncTogether` suspends the primary one again.
        here.settle();
        QList<std::shared_ptr<Store>> again;
        for (const std::shared_ptr<Store> &store : stores)
            if (c.failing.contains(store->identifier()))
                again.append(store);
        // Iterating over the returned temporary works because `asKeyValueRange` on an rvalue moves
        // the hash into the range, which the loop then keeps alive.
        for (const auto &[identifier, error] : syncTogether(here, again).asKeyValueRange())
            EXPECT_EQ(error, nullptr) << identifier.toStdString();
        // Covers the stores that went out the first time as well: in the end the cloud holds as
        // many change sets of each store as the library does.
        for (const std::shared_ptr<Store> &store : stores)
            EXPECT_EQ(cloud->stores.value(store->identifier()).changeSets.size(),
                      here.changeSets().changeSetIdentifiers(store->identifier()).size())
                << store->identifier().toStdString();
    }
}

// A full round trip: here to the cloud, the cloud to there, an edit back the same way, and a last
// sync that has something to receive but nothing to send.
TEST_F(CloudServiceTests, TwoInstallationsConvergeThroughTheCloudAndAQuietUploadSendsNothing) {
    NotificationRecorder notifications(*here->service);
    auto store = here->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("From here")}});
    store->writeBlobFromPath(writeFile(QStringLiteral("picture"), "picture bytes"), QStringLiteral("blob1"));
    ASSERT_EQ(sync(*here, store), nullptr);
    // Compares the whole journal, so an extra step would fail as well as a missing one. The test
    // cut no change set itself; the 1 in the second line is the one that the sync cut from the
    // unsent edit.
    EXPECT_EQ(cloud->journalSnapshot(),
              QStringList({QStringLiteral("prepare P1"),
                           QStringLiteral("changeSets P1 ") + store->deviceIdentifier() + QStringLiteral(" 1"),
                           QStringLiteral("blobs P1 1")}));
    // The upload starts from the download's completion, before its finish is posted.
    EXPECT_EQ(notifications.names(), QStringList({QStringLiteral("DidBeginDownload"), QStringLiteral("DidBeginUpload"),
                                                  QStringLiteral("DidFinishDownload"), QStringLiteral("DidFinishUpload")}));

    // The other installation makes the store, its records and its blob.
    ASSERT_EQ(download(*there), nullptr);
    EXPECT_EQ(there->values(project), here->values(project));
    const auto theirs = there->stores().store(project, true);
    EXPECT_EQ(theirs->blobDataAtPath(QStringLiteral("blob1")), QByteArray("picture bytes"));
    EXPECT_EQ(there->changeSets().changeSetIdentifiers(project), here->changeSets().changeSetIdentifiers(project));

    // Its edit comes back; what each side received is not sent again.
    there->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("From there")}});
    ASSERT_EQ(sync(*there, theirs), nullptr);
    // The next sync must take in the other side's edit and add no line at all. Successful
    // preparations are journaled too, and so are uploads that send 0 change sets, so an unchanged
    // size means that the engine did not even ask for those steps.
    const int before = int(cloud->journalSnapshot().size());
    ASSERT_EQ(sync(*here, store), nullptr);
    EXPECT_EQ(here->values(project).value(QStringLiteral("Section:S1:title")), QStringLiteral("From there"));
    EXPECT_EQ(there->values(project), here->values(project));
    EXPECT_EQ(cloud->journalSnapshot().size(), before) << cloud->journalSnapshot().join(QLatin1Char('\n')).toStdString();
}

// Being disabled stops the whole chain and not just its upload: the missing notifications show
// that no download began either. The queues are settled before the checks so that a step running
// late would still be seen.
TEST_F(CloudServiceTests, ADisabledServiceAnswersWithTheInterruptionAndUploadsNothing) {
    NotificationRecorder notifications(*here->service);
    here->service->setIsEnabled(false);
    auto store = here->write(project, {{QStringLiteral("k"), 1}});
    const platform::ErrorPointer error = sync(*here, store);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->description(), orvex::AsynchronousOperationError::interrupted()->description());
    here->settle();
    EXPECT_TRUE(cloud->journalSnapshot().isEmpty());
    EXPECT_TRUE(notifications.names().isEmpty());
}

// Follows the set of stores that upload for the local device alone. A store enters it after an
// upload that succeeded; until then the change sets of other devices are considered too, so that a
// failed upload does not leave them out for good.
TEST_F(CloudServiceTests, AFailingStepEndsTheChainWithItsErrorAndForeignDevicesAreSentUntilOneUploadSucceeds) {
    // "there" makes a change set; "here" receives it, so its store holds a foreign device.
    ASSERT_EQ(sync(*there, there->write(project, {{QStringLiteral("a"), 1}})), nullptr);
    ASSERT_EQ(download(*here), nullptr);
    auto store = here->stores().store(project, true);
    here->write(project, {{QStringLiteral("b"), 2}});

    cloud->failingSteps = {QStringLiteral("prepare")};
    NotificationRecorder notifications(*here->service);
    const platform::ErrorPointer failed = sync(*here, store);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->description(), QStringLiteral("prepare failed"));
    EXPECT_FALSE(here->service->identifiersOfStoresUploadingForOnlyTheLocalDevice().contains(project));
    // The finish is posted for a failed upload as well, so an observer that counts beginnings and
    // ends stays balanced. The recorder was made after the first download, so it sees this sync
    // alone.
    EXPECT_EQ(notifications.names().count(QStringLiteral("DidFinishUpload")), 1);

    cloud->failingSteps.clear();
    // The list is filled when upload operations are made and not when they run, so the failed
    // attempt may have left payloads in it.
    here->service->uploadedPayloadOrder.clear();
    ASSERT_EQ(sync(*here, store), nullptr);
    EXPECT_TRUE(here->service->identifiersOfStoresUploadingForOnlyTheLocalDevice().contains(project));
    // The foreign device's change set was in the cloud already: only ours went.
    ASSERT_EQ(here->service->uploadedPayloadOrder.size(), 1);
    EXPECT_EQ(here->service->uploadedPayloadOrder.first().deviceIdentifier(), store->deviceIdentifier());

    // Clearing the cloud cache sends every device again and asks for a full upload once.
    here->service->clearCacheOfCloudContents();
    EXPECT_TRUE(here->service->needAllStoreUpload());
    EXPECT_TRUE(here->service->identifiersOfStoresUploadingForOnlyTheLocalDevice().isEmpty());
    here->service->uploadedPayloadOrder.clear();
    // Uploads without a download first. A download tells the manifest what the cloud holds, and
    // the other device's change set would then no longer count as missing and would not be offered
    // again.
    ASSERT_EQ(await([&](auto done) { here->service->upload(store, done); }), nullptr);
    ASSERT_EQ(download(*here), nullptr);
    // The flag falls with the full upload that follows the download, so it is read after the
    // queues are empty.
    here->settle();
    EXPECT_FALSE(here->service->needAllStoreUpload());
    QSet<QString> devices;
    for (const ChangeSetPayload &payload : here->service->uploadedPayloadOrder)
        devices.insert(payload.deviceIdentifier());
    EXPECT_EQ(devices, QSet<QString>({store->deviceIdentifier(), there->stores().currentDeviceIdentifier()}));
}

// The change sets are cut one after the other before the sync, so a single upload has several to
// put in order.
TEST_F(CloudServiceTests, PayloadsGoOutInOrderOfStartWithTheirRecordsInOrderOfTime) {
    auto store = here->write(project, {{QStringLiteral("a"), 1}});
    for (int index = 0; index < 3; ++index) {
        store->setEntriesFromDictionary({{QStringLiteral("b"), index}});
        (void)here->changeSets().generateNewChangeSets(*store, store->deviceIdentifier());
    }
    ASSERT_EQ(sync(*here, store), nullptr);
    const auto &payloads = here->service->uploadedPayloadOrder;
    ASSERT_GE(payloads.size(), 3);
    // The comparison is strict, so two payloads with the same start would fail. The check on the
    // records below lets equal timestamps pass.
    for (qsizetype index = 1; index < payloads.size(); ++index)
        EXPECT_LT(payloads[index - 1].timestampRange().start().numberValue(),
                  payloads[index].timestampRange().start().numberValue());
    for (const ChangeSetPayload &payload : payloads)
        EXPECT_TRUE(std::is_sorted(payload.changes().cbegin(), payload.changes().cend(),
                                   [](const auto &a, const auto &b) { return a.timestamp() < b.timestamp(); }));
}

// Takes a store through `deleting` to `deleted` on the side that deletes it, then on the side that
// hears of it. The cloud keeps a deleted store's entry with a mark, and that mark is what the
// other installation's download turns into `handleDeletion`.
TEST_F(CloudServiceTests, StoreDeletionsReachTheCloudAndOtherInstallations) {
    auto store = here->write(project, {{QStringLiteral("a"), 1}});
    ASSERT_EQ(sync(*here, store), nullptr);
    ASSERT_EQ(download(*there), nullptr);
    ASSERT_TRUE(there->stores().storeExists(project));

    // A failing cloud deletion keeps the store pending; the next pass retries.
    cloud->failingSteps = {QStringLiteral("delete")};
    EXPECT_NE(await([&](auto done) { here->service->processDeletion(project, done); }), nullptr);
    EXPECT_EQ(stage(*here, project), StoreLifeCycleStage::deleting);
    cloud->failingSteps.clear();
    // No store is named here: the pass has to find it by the `deleting` stage that the failed
    // attempt left in the manifest.
    EXPECT_EQ(await([&](auto done) { here->service->performPendingStoreDeletionsInCloud(done); }), nullptr);
    EXPECT_EQ(stage(*here, project), StoreLifeCycleStage::deleted);
    // Deleting again changes nothing and asks the cloud for nothing.
    const int before = int(cloud->journalSnapshot().size());
    // A second deletion that reached the cloud would add another "delete P1" line, so the
    // unchanged journal shows that the stage alone answered it.
    EXPECT_EQ(await([&](auto done) { here->service->processDeletion(project, done); }), nullptr);
    EXPECT_EQ(stage(*here, project), StoreLifeCycleStage::deleted);
    EXPECT_EQ(cloud->journalSnapshot().size(), before);

    ASSERT_EQ(download(*there), nullptr);
    EXPECT_FALSE(there->stores().storeExists(project));
    EXPECT_EQ(stage(*there, project), StoreLifeCycleStage::deleted);
    // Later downloads for it store only the token.
    EXPECT_TRUE(there->service->handleDownload(project, {makePayload(QStringLiteral("late"), QStringLiteral("D"), 10, {})},
                                               {}, QVariant(QStringLiteral("t9")))
                    .isEmpty());
    EXPECT_FALSE(there->stores().storeExists(project));
    EXPECT_EQ(there->syncManifest().manifestEntry(project)->latestFetchToken(), QVariant(QStringLiteral("t9")));
}

// The sync comes first because it gives the library a store and a manifest entry of its own;
// without them there would be no cache to clear and no own store for the last case.
TEST_F(CloudServiceTests, RemovingEverythingClearsTheCacheAndTamperingAsksForAFullUploadOnlyForOwnStores) {
    ASSERT_EQ(sync(*here, here->write(project, {{QStringLiteral("a"), 1}})), nullptr);
    EXPECT_EQ(await([&](auto done) { here->service->removeAllStoresFromCloud(done); }), nullptr);
    EXPECT_TRUE(cloud->stores.isEmpty());
    EXPECT_TRUE(here->syncManifest().manifestEntry(project)->changeSetIdentifiersInCloud().isEmpty());
    EXPECT_TRUE(here->service->needAllStoreUpload());

    // An unknown store or an empty list resets nothing; one own store among the names is enough,
    // as in the last case.
    const struct { QStringList stores; bool resets; } cases[] = {
        {{QStringLiteral("Unknown")}, false},
        {{}, false},
        {{QStringLiteral("Unknown"), project}, true},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(download(*here), nullptr);   // ends with the full upload: the flag falls
        here->settle();
        ASSERT_FALSE(here->service->needAllStoreUpload());
        // Puts the store in the set by hand so that both outcomes can be seen: it must still be
        // there when nothing is reset and be gone when something is. With an empty set the two
        // would look alike.
        here->service->setIdentifiersOfStoresUploadingForOnlyTheLocalDevice({project});
        here->service->resetFollowingCloudStoreTampering(c.stores);
        EXPECT_EQ(here->service->needAllStoreUpload(), c.resets) << c.stores.join(u',').toStdString();
        EXPECT_EQ(here->service->identifiersOfStoresUploadingForOnlyTheLocalDevice().isEmpty(), c.resets);
    }
}

TEST_F(CloudServiceTests, DownloadsCheckStoreAndBlobIdentifiersBeforeAnyFileIsNamed) {
    // Where "../escaped" would end up if it were resolved against the library's `Stores` folder:
    // `here/Stores/../escaped` is `here/escaped`.
    const QString outside = folder.filePath(QStringLiteral("here/escaped"));
    const struct { QString store; } unsafe[] = {{QStringLiteral("../escaped")}, {QStringLiteral("a/b")}, {QString()}};
    // A step to the parent folder, a separator and an empty name. Such a delivery is dropped whole
    // and without an exception: no change set counts as applied, and no manifest entry appears
    // under the bad name.
    for (const auto &c : unsafe) {
        EXPECT_TRUE(here->service->handleDownload(c.store, {makePayload(QStringLiteral("c"), QStringLiteral("D"), 5, {}, c.store)},
                                                  {}, QVariant(QStringLiteral("t")))
                        .isEmpty());
        EXPECT_FALSE(here->syncManifest().manifestEntry(c.store).has_value());
    }
    EXPECT_FALSE(QFile::exists(outside));

    const QString bytes = writeFile(QStringLiteral("downloaded"), "blob");
    // Here the store's name is good and one of two blobs has a bad one. That blob alone is left
    // out; the change set still makes the store, and the other blob is written into it.
    const QStringList applied = here->service->handleDownload(
        project, {makePayload(QStringLiteral("c1"), QStringLiteral("D"), 5, {})},
        {{QStringLiteral("../../escaped"), QUrl::fromLocalFile(bytes)}, {QStringLiteral("good"), QUrl::fromLocalFile(bytes)}},
        QVariant(QStringLiteral("t")));
    EXPECT_EQ(applied, QStringList({QStringLiteral("c1")}));
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_EQ(here->stores().store(project, true)->blobDataAtPath(QStringLiteral("good")), QByteArray("blob"));
    // The refused blob must not be listed as in the cloud either, not just be absent from the
    // disk.
    EXPECT_EQ(here->syncManifest().manifestEntry(project)->blobIdentifiersInCloud(), QSet<QString>({QStringLiteral("good")}));
}

// A change set can bring a missing store into being, but blobs alone cannot. The memory back end
// catches this error and goes on to the next store. No manifest entry may remain, because blobs
// listed there are not handed over again, and they would be lost to the store when its change sets
// arrive later.
TEST_F(CloudServiceTests, BlobsAloneForAMissingStoreThrowAndWriteNothing) {
    const QString bytes = writeFile(QStringLiteral("downloaded"), "blob");
    try {
        (void)here->service->handleDownload(project, {}, {{QStringLiteral("b"), QUrl::fromLocalFile(bytes)}}, QVariant());
        FAIL() << "expected missingStore";
    } catch (const CloudServiceDownloadError &error) {
        EXPECT_EQ(error.errorCase(), CloudServiceDownloadError::Case::missingStore);
    }
    EXPECT_FALSE(here->stores().storeExists(project));
    EXPECT_FALSE(here->syncManifest().manifestEntry(project).has_value());
}

// Both deliveries report "c1" as applied, so the return value cannot show a repeat; the number of
// records in the store does.
TEST_F(CloudServiceTests, ADeliveryAgainAfterAFailedLaterStepAppendsNothingTwice) {
    const ChangeSetPayload payload = makePayload(QStringLiteral("c1"), QStringLiteral("D"), 100, {});
    ASSERT_EQ(here->service->handleDownload(project, {payload}, {}, QVariant(QStringLiteral("t1"))),
              QStringList({QStringLiteral("c1")}));
    // The same change set arrives again, as after a failure between appending
    // and recording it, when the token had not moved.
    ASSERT_EQ(here->service->handleDownload(project, {payload}, {}, QVariant(QStringLiteral("t1"))),
              QStringList({QStringLiteral("c1")}));
    const auto store = here->stores().store(project, true);
    // The range 0 to 1000 takes in both records, at 100 and 101. Appended twice they would be
    // four. The payload lists the later one first, so "first" at index 0 also shows that they were
    // sorted.
    const auto changes = store->fetchChangesForDeviceIdentifier(QStringLiteral("D"), 0, 1000);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0].propertyList(), QVariant(QStringLiteral("first")));
    EXPECT_EQ(here->values(project).value(QStringLiteral("Section:c1:title")), QVariant(QStringLiteral("second")));
}

// `prepared` pairs the identifiers of the change sets with a file already filled from the same
// payloads. Whether that file is used or not, the caller must see the same result: the same
// identifiers applied and the same two records.
TEST_F(CloudServiceTests, ANewStoreHoldsItsDownloadedChangesWhetherOrNotTheFileMadeAheadCanBePutInPlace) {
    // A file made for another place is not put in place: the store is then
    // made here and the downloaded changes written into it all the same.
    const struct {
        const char *name;
        bool madeForTheStore;
    } cases[] = {{"made for the store", true}, {"made for another place", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run in one installation, so each needs a store name of its own, "P-placed" or
        // "P-elsewhere"; otherwise the second would find the store already made.
        const QString store = QStringLiteral("P-") + QString::fromLatin1(c.madeForTheStore ? "placed" : "elsewhere");
        const ChangeSetPayload payload = makePayload(QStringLiteral("c-") + store, QStringLiteral("D"), 100, {}, store);
        const QUrl location = c.madeForTheStore ? here->stores().storeURL(store)
                                                : QUrl::fromLocalFile(folder.filePath(QStringLiteral("elsewhere/") + store));
        CloudService::PreparedDownloadedStore prepared{
            {payload.changeSetIdentifier()},
            orvex::PreparedStoreFile::make(location, CloudService::downloadedChangesByDevice({payload}))};
        ASSERT_EQ(here->service->handleDownload(store, {payload}, {}, QVariant(QStringLiteral("t")), prepared),
                  QStringList({payload.changeSetIdentifier()}));
        const auto changes = here->stores().store(store, true)->fetchChangesForDeviceIdentifier(QStringLiteral("D"), 0, 1000);
        ASSERT_EQ(changes.size(), 2);
        EXPECT_EQ(changes[0].propertyList(), QVariant(QStringLiteral("first")));
        EXPECT_EQ(here->values(store).value(QStringLiteral("Section:c-") + store + QStringLiteral(":title")),
                  QVariant(QStringLiteral("second")));
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("elsewhere/") + store)));
    }
}

// Calls `handleDownload` directly because a change set that is held back is already listed as in
// the cloud, and the memory back end's own download would not hand it over again.
TEST(CloudServiceOrderTests, AChangeSetWaitsTenMinutesForItsPredecessorUnlessOrderIsGuaranteed) {
    // Declared before the installation so that the manual clock is in place when the engine is
    // built and is still there when it is torn down.
    testsupport::ScopedManualClock clock;
    testsupport::ScratchFolder folder;
    // The last argument makes the back end say that it does not guarantee the order of change
    // sets, which is the case in which the engine waits for a predecessor.
    Installation installation(folder.filePath(QStringLiteral("lib")), std::make_shared<MemoryCloud>(), false);
    CloudService &service = *installation.service;

    // A chain given backwards is applied whole, in order of start.
    const ChangeSetPayload first = makePayload(QStringLiteral("a1"), QStringLiteral("D"), 10, {});
    const ChangeSetPayload second = makePayload(QStringLiteral("a2"), QStringLiteral("D"), 20, QStringLiteral("a1"));
    EXPECT_EQ(service.handleDownload(project, {second, first}, {}, QVariant()),
              QStringList({QStringLiteral("a1"), QStringLiteral("a2")}));

    // One whose predecessor never came is held back, still counted as in the cloud.
    const ChangeSetPayload orphan = makePayload(QStringLiteral("b2"), QStringLiteral("E"), 30, QStringLiteral("b1"));
    EXPECT_TRUE(service.handleDownload(project, {orphan}, {}, QVariant()).isEmpty());
    EXPECT_TRUE(installation.syncManifest().manifestEntry(project)->changeSetIdentifiersInCloud().contains(QStringLiteral("b2")));
    // The wait counts from the first delivery: after 9 minutes the change set is still held, and
    // after 9 + 2 = 11 the ten minutes are over and it is applied without "b1".
    clock.clock()->advance(std::chrono::minutes(9));
    EXPECT_TRUE(service.handleDownload(project, {orphan}, {}, QVariant()).isEmpty());
    clock.clock()->advance(std::chrono::minutes(2));
    EXPECT_EQ(service.handleDownload(project, {orphan}, {}, QVariant()), QStringList({QStringLiteral("b2")}));
}

// Time moves only when the test advances the clock, so each silence checked here is a real one and
// not a matter of a fast machine.
TEST(CloudServiceLifecycleTests, StartAlwaysEndsStartedAndTheFirstLookComesFourSecondsLaterWhenEnabled) {
    testsupport::ScopedManualClock clock;
    testsupport::ScratchFolder folder;
    auto cloud = std::make_shared<MemoryCloud>();
    Installation installation(folder.filePath(QStringLiteral("lib")), cloud);
    NotificationRecorder notifications(*installation.service);
    installation.service->setIsEnabled(true);   // before the start: only recorded
    installation.service->start(true);
    EXPECT_EQ(installation.service->state(), LibraryComponentState::started);
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_TRUE(notifications.names().isEmpty());

    // 3900 ms stays just short of the four seconds and the next 200 ms bring it to 4100, so the
    // look is pinned between the two.
    clock.clock()->advance(std::chrono::milliseconds(3900));
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_TRUE(notifications.names().isEmpty());
    clock.clock()->advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(runUntil([&] { return notifications.names().contains(QStringLiteral("DidFinishDownload")); }));

    // Polling: a tick while the primary queue is idle looks again.
    installation.service->waitUntilFinished();
    // With the service idle, the downloads begun have also finished. Waiting for more finishes
    // than this number, the second after one look for example, therefore waits for a new look to
    // run to its end.
    const qsizetype looks = notifications.names().count(QStringLiteral("DidBeginDownload"));
    clock.clock()->advance(std::chrono::seconds(30));
    EXPECT_TRUE(runUntil([&] { return notifications.names().count(QStringLiteral("DidFinishDownload")) > looks; }));

    // Suspended, it does not poll.
    installation.service->waitUntilFinished();
    // Suspending stops the polling and leaves the state at `started`, as the last line checks. The
    // 90 seconds are three times the span that brought a look above.
    installation.service->suspend();
    const qsizetype suspendedLooks = notifications.names().count(QStringLiteral("DidBeginDownload"));
    clock.clock()->advance(std::chrono::seconds(90));
    platform::DispatchQueue::main()->runUntilIdle();
    installation.service->waitUntilFinished();
    EXPECT_EQ(notifications.names().count(QStringLiteral("DidBeginDownload")), suspendedLooks);
    EXPECT_EQ(installation.service->state(), LibraryComponentState::started);
}

// Holds the primary queue with an operation that ends on the test's word, then asks for a look
// twice: once while it is busy and once when it is idle.
TEST(CloudServiceLifecycleTests, ALookWhileThePrimaryQueueIsBusyQueuesNothing) {
    testsupport::ScratchFolder folder;
    auto cloud = std::make_shared<MemoryCloud>();
    Installation installation(folder.filePath(QStringLiteral("lib")), cloud);
    installation.service->setIsEnabled(true);
    NotificationRecorder notifications(*installation.service);
    auto release = std::make_shared<std::atomic<bool>>(false);
    orvex::addAsynchronousOperation(installation.service->primaryOperationQueue(),
                                    [release](const orvex::AsynchronousOperation::EndCallback &end) {
                                        while (!release->load())
                                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                        end(nullptr);
                                    });
    // Three states: no value while the completion has not been called, then whether a look was
    // queued. The refusal is expected at once, so it is read without running the main queue.
    std::optional<bool> queued;
    installation.service->enqueueRemoteUpdateIfNeeded([&queued](bool wasQueued, platform::ErrorPointer) { queued = wasQueued; });
    // Not an ASSERT: returning here would skip the release below, and the operation would go on
    // spinning while the installation's destructor waits for its queue.
    EXPECT_EQ(queued, false);
    release->store(true);
    installation.settle();
    EXPECT_FALSE(notifications.names().contains(QStringLiteral("DidBeginDownload")));

    // Idle again, the next look is queued and runs.
    queued.reset();
    installation.service->enqueueRemoteUpdateIfNeeded([&queued](bool wasQueued, platform::ErrorPointer) { queued = wasQueued; });
    EXPECT_TRUE(runUntil([&] { return queued.has_value(); }));
    EXPECT_EQ(queued, true);
    installation.settle();
}

// Started first and enabled afterwards, the reverse of the test above. The number of looks before
// the teardown is recorded and not assumed to be zero, so the test depends only on none being
// added later.
TEST(CloudServiceLifecycleTests, AServiceTornDownBeforeItsFirstLookDoesNothingWhenTheDelayEnds) {
    testsupport::ScopedManualClock clock;
    testsupport::ScratchFolder folder;
    auto cloud = std::make_shared<MemoryCloud>();
    Installation installation(folder.filePath(QStringLiteral("lib")), cloud);
    NotificationRecorder notifications(*installation.service);
    installation.service->start(false);
    installation.service->setIsEnabled(true);
    installation.settle();
    const qsizetype looks = notifications.names().count(QStringLiteral("DidBeginDownload"));
    installation.service->tearDown();

    // The program quit at once: the delayed first look must not reach for a
    // library that is gone.
    clock.clock()->advance(std::chrono::seconds(5));
    platform::DispatchQueue::main()->runUntilIdle();
    installation.settle();
    EXPECT_EQ(notifications.names().count(QStringLiteral("DidBeginDownload")), looks);
    // Enabling must not bring a torn-down service back to life either.
    installation.service->setIsEnabled(true);
    installation.settle();
    EXPECT_EQ(notifications.names().count(QStringLiteral("DidBeginDownload")), looks);
}

// The sync manifest records what is in the cloud: damaged, it is set aside,
// said once, and the service opens on a new one and learns the cloud again.
TEST_F(CloudServiceTests, ADamagedSyncManifestIsSetAsideAndTheServiceStillOpens) {
    auto store = here->write(project, {{QStringLiteral("Section:S1:title"), QStringLiteral("From here")}});
    ASSERT_EQ(sync(*here, store), nullptr);
    // Lets go of the test's own hold on the store before the installation that made it is
    // destroyed in the loop.
    store.reset();
    const QString root = folder.filePath(QStringLiteral("here"));
    // Searches by the file name that the back end gives, afresh in each round, because the second
    // round has to damage the new manifest that the first one left behind.
    const auto manifestPath = [&] {
        QDirIterator files(root, {QStringLiteral("MemoryService.db")}, QDir::Files, QDirIterator::Subdirectories);
        return files.hasNext() ? files.next() : QString();
    };
    const struct {
        const char *name;
        std::function<bool(const QString &)> damage;
    } cases[] = {
        {"garbage header", [](const QString &path) { return testsupport::overwriteFileStart(path); }},
        {"damaged page", testsupport::overwriteSecondSQLitePage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = manifestPath();
        ASSERT_FALSE(path.isEmpty());
        // Closed before the damage, so that the old installation cannot write to the file
        // afterwards and the next one has to read it from disk.
        here.reset();
        ASSERT_TRUE(c.damage(path));
        // Made before the installation because the message is expected while the manifest is being
        // opened.
        const librarytests::LogCapture log;
        ASSERT_NO_THROW(here = std::make_unique<Installation>(root, cloud));
        here->service->setIsEnabled(true);
        EXPECT_EQ(log.text().count(QStringLiteral(" is damaged (")), 1) << log.text().toStdString();
        // The new manifest lists nothing, so the cloud hands over what the store already holds.
        // The download must take that without an error, and the value must still be the same
        // afterwards.
        EXPECT_EQ(download(*here), nullptr);
        EXPECT_EQ(here->values(project).value(QStringLiteral("Section:S1:title")), QVariant(QStringLiteral("From here")));
    }
}
