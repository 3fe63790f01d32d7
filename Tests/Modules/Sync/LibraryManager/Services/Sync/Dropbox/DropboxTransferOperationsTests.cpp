// Moving files between the library and the in-memory Dropbox: batched
// downloads and uploads, and the deletion operations.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <atomic>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreType.h"
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxDeleteOperations.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxDownloadOperationSubclasses.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxPaths.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxPayloadFile.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxServiceOperationError.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxUploadOperation.h"
#include "Modules/Sync/LibraryManager/Services/Sync/Dropbox/DropboxTestSupport.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperationError.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using testdoubles::DropboxCall;
using testdoubles::FakeDropboxClient;
using Case = DropboxServiceOperationError::Case;
using Pairs = QList<std::pair<QString, QString>>;

namespace {

// Several expectations below spell paths out, such as "/sync/S1/C1", so changing this value means
// changing those literals too.
const QString root = QStringLiteral("/sync");

// The identifier also goes into the payload's one change record, so payloads with different
// identifiers differ in content as well, which matters where whole payloads are compared. The
// default model version 8 is one the downloads accept; the newer-model test passes 9 to be
// refused.
ChangeSetPayload changeSet(const QString &identifier, qint64 modelVersion = 8, const QString &store = QStringLiteral("S1")) {
    ChangeSetPayload payload;
    payload.setStoreIdentifier(store);
    payload.setDeviceIdentifier(QStringLiteral("D1"));
    payload.setChangeSetIdentifier(identifier);
    payload.setTimestampRange(orvex::TimestampRange(orvex::Timestamp(5), orvex::Timestamp(5)));
    payload.setModelVersion(modelVersion);
    payload.setChanges({orvex::ChangeRecord(QStringLiteral("Section|A|title"), identifier, 5)});
    return payload;
}

// Takes the path from the payload's own store and change set identifiers, so the file lies where a
// download asked for that pair will look. The zipped data is dereferenced unchecked, so the
// payload must be one that can be serialised.
void putChangeSet(dropboxtests::FakeDropbox &dropbox, const ChangeSetPayload &payload) {
    dropbox.tree->putFile(changeSetDropboxPath(root, payload.storeIdentifier(), payload.changeSetIdentifier()),
                          *zippedJSONData(payload.propertyDictionary()));
}

// Numbers from zero without padding: a count of 3 with prefix "C" gives C0, C1 and C2, all paired
// with the same store. From C10 on, text order differs from this order, so a list sorted by name
// would not match.
Pairs pairs(const QString &store, const QString &prefix, int count) {
    Pairs result;
    for (int index = 0; index < count; ++index)
        result.append({store, prefix + QString::number(index)});
    return result;
}

// Keeps order and duplicates, so comparing the result checks the sequence of the payloads and not
// just which ones came.
QStringList identifiers(const QList<ChangeSetPayload> &payloads) {
    QStringList result;
    for (const ChangeSetPayload &payload : payloads)
        result.append(payload.changeSetIdentifier());
    return result;
}

bool endedWith(const orvex::ErrorPointer &error, Case errorCase) { return DropboxServiceOperationError::is(error, errorCase); }

/// Holds the fake's answers, starts the operation, and returns once `count`
/// requests wait unanswered.
void startHeld(dropboxtests::FakeDropbox &dropbox, const std::shared_ptr<platform::OperationQueue> &queue,
               const orvex::AsynchronousOperationPtr &operation, int count) {
    // Holding must begin before the operation is queued; otherwise the first requests could be
    // answered, and a next batch started, before anything is counted.
    dropbox.client().holdAnswers(true);
    queue->addOperation(operation);
    // More than `count` waiting requests also pass here, so callers check the exact number with
    // callCount afterwards. A failed assertion leaves only this helper, not the test that called
    // it.
    ASSERT_TRUE(dropboxtests::eventually([&] { return dropbox.client().heldAnswerCount() >= count; }));
}

} // namespace

// -- Downloads ------------------------------------------------------------------

TEST(DropboxDownloadOperationTests, NothingToFetchHandsOverAnEmptyListWithoutARequest) {
    dropboxtests::FakeDropbox dropbox;
    auto operation = std::make_shared<DropboxChangeSetDownloadOperation>(root, [] { return Pairs{}; });
    // Optional, so that a handler never called (no value) can be told from one called with an
    // empty list (0).
    std::optional<qsizetype> handed;
    operation->setDownloadHandler([&handed](const QList<ChangeSetPayload> &results) { handed = results.size(); });
    EXPECT_EQ(dropboxtests::run(operation), nullptr);
    EXPECT_EQ(handed, 0);
    EXPECT_TRUE(dropbox.client().journal().isEmpty());
}

// The answers are held back, so the first batch cannot complete and every request seen up to then
// belongs to it. Releasing them lets the second batch follow.
TEST(DropboxDownloadOperationTests, BatchesRunOneAfterAnotherWithTheWholeBatchInFlight) {
    dropboxtests::FakeDropbox dropbox;
    // One more than a full batch: C0 to C29 make up the first thirty, and C30 is left alone in the
    // second.
    const Pairs wanted = pairs(QStringLiteral("S1"), QStringLiteral("C"), 31);
    for (const auto &pair : wanted)
        putChangeSet(dropbox, changeSet(pair.second));
    auto operation = std::make_shared<DropboxChangeSetDownloadOperation>(root, [wanted] { return wanted; });
    QStringList handed;
    operation->setDownloadHandler([&handed](const QList<ChangeSetPayload> &results) { handed = identifiers(results); });

    const auto queue = platform::OperationQueue::create();
    startHeld(dropbox, queue, operation, 30);
    EXPECT_EQ(dropbox.client().callCount(DropboxCall::download), 30);   // the second batch waits for the first
    dropbox.client().holdAnswers(false);
    ASSERT_TRUE(dropboxtests::eventually([&] { return operation->isFinished(); }));
    EXPECT_EQ(operation->error(), nullptr);
    EXPECT_EQ(dropbox.client().callCount(DropboxCall::download), 31);
    QStringList expected;
    for (const auto &pair : wanted)
        expected.append(pair.second);
    // The results must come in the order of the wanted pairs, across both batches: C2 before C10,
    // and C30 last.
    EXPECT_EQ(handed, expected);
}

TEST(DropboxDownloadOperationTests, BlobsComeInBatchesOfTenAsFilesThatLastUntilTheEnd) {
    dropboxtests::FakeDropbox dropbox;
    // Twenty-five blobs in batches of ten make three batches, of 10, 10 and 5.
    const Pairs wanted = pairs(QStringLiteral("S1"), QStringLiteral("B"), 25);
    // Each blob's bytes are its own identifier, so a file handed over under the wrong identifier
    // would read as something like "B0=B1".
    for (const auto &pair : wanted)
        dropbox.tree->putFile(blobDropboxPath(root, pair.first, pair.second), pair.second.toUtf8());
    auto operation = std::make_shared<DropboxBlobDownloadOperation>(root, QStringLiteral("S1"), [wanted] { return wanted; });
    QStringList contents;
    // The files have to be read in here: their folder is gone once the operation has finished, as
    // the last expectation checks.
    operation->setDownloadHandler([&contents](const QList<CloudService::DownloadedBlob> &blobs) {
        for (const auto &blob : blobs) {
            QFile file(blob.fileURL.toLocalFile());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            contents.append(blob.identifier + QLatin1Char('=') + QString::fromUtf8(file.readAll()));
        }
    });
    const auto queue = platform::OperationQueue::create();
    startHeld(dropbox, queue, operation, 10);
    EXPECT_EQ(dropbox.client().callCount(DropboxCall::download), 10);
    dropbox.client().holdAnswers(false);
    ASSERT_TRUE(dropboxtests::eventually([&] { return operation->isFinished(); }));
    EXPECT_EQ(operation->error(), nullptr);
    ASSERT_EQ(contents.size(), 25);
    EXPECT_EQ(contents.first(), QStringLiteral("B0=B0"));
    EXPECT_FALSE(QDir(operation->blobDirectoryURL().toLocalFile()).exists());
}

// Runs one download of C0, C1 and C2 per row, after the row has disturbed the fake or supplied a
// handler that throws. Files that are missing, are folders or cannot be decoded are left out
// without an error, while a failed request or an answer without bytes ends the whole operation.
TEST(DropboxDownloadOperationTests, EachFailureEndsTheOperationAsItShould) {
    // An empty `script` leaves the fake as it is, and an empty `handler` just accepts the results.
    // An empty `handed` means the list is not compared, not that it must be empty.
    const struct {
        const char *name;
        std::function<void(dropboxtests::FakeDropbox &)> script;
        std::function<void(const QList<ChangeSetPayload> &)> handler;
        std::function<bool(const orvex::ErrorPointer &)> expected;
        QStringList handed;
    } cases[] = {
        {"a file deleted since the listing is skipped",
         [](auto &dropbox) { dropbox.tree->remove(changeSetDropboxPath(root, "S1", "C1")); }, {},
         [](const auto &error) { return error == nullptr; }, {"C0", "C2"}},
        {"a file that is a folder is skipped",
         [](auto &dropbox) {
             // The file is removed first so that a folder can take its path: the request then
             // meets an entry of the wrong kind instead of none.
             dropbox.tree->remove(changeSetDropboxPath(root, "S1", "C1"));
             dropbox.tree->putFolder(changeSetDropboxPath(root, "S1", "C1"));
         },
         {}, [](const auto &error) { return error == nullptr; }, {"C0", "C2"}},
        {"another download error",
         [](auto &dropbox) { dropbox.client().failNext(DropboxCall::download, FakeDropboxClient::networkError(), 1, "/sync/S1/C1"); },
         {}, [](const auto &error) { return endedWith(error, Case::downloadError); }, {}},
        {"an answer without bytes", [](auto &dropbox) { dropbox.client().answerEmptyNext(DropboxCall::download); }, {},
         [](const auto &error) { return endedWith(error, Case::unreadableFile); }, {}},
        {"a file that is not gzip JSON is passed over",
         [](auto &dropbox) { dropbox.tree->putFile(changeSetDropboxPath(root, "S1", "C2"), "{\"a\":1}"); }, {},
         [](const auto &error) { return error == nullptr; }, {"C0", "C1"}},
        {"the handler misses a store", {},
         [](const auto &) { throw CloudServiceDownloadError(CloudServiceDownloadError::Case::missingStore); },
         [](const auto &error) { return error == nullptr; }, {}},
        {"the handler fails otherwise", {},
         [](const auto &) { throw CloudServiceDownloadError(CloudServiceDownloadError::Case::failedToReadBundlePayload); },
         [](const auto &error) {
             // The handler's own error must come through with its case intact. The cast gives null
             // for a missing error or one of another type, so both count as a mismatch.
             const auto *download = dynamic_cast<const CloudServiceDownloadError *>(error.get());
             return download && download->errorCase() == CloudServiceDownloadError::Case::failedToReadBundlePayload;
         },
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake for each row keeps scripted failures and changed files from reaching the
        // next one.
        dropboxtests::FakeDropbox dropbox;
        const Pairs wanted = pairs(QStringLiteral("S1"), QStringLiteral("C"), 3);
        for (const auto &pair : wanted)
            putChangeSet(dropbox, changeSet(pair.second));
        // Runs after the files are in place, as some scripts remove or replace them. The check is
        // needed because calling an empty std::function throws.
        if (c.script)
            c.script(dropbox);
        auto operation = std::make_shared<DropboxChangeSetDownloadOperation>(root, [wanted] { return wanted; });
        QStringList handed;
        bool called = false;
        // Notes the call and its results before running the row's handler, which may throw and
        // would otherwise leave them unrecorded.
        operation->setDownloadHandler([&](const QList<ChangeSetPayload> &results) {
            called = true;
            handed = identifiers(results);
            if (c.handler)
                c.handler(results);
        });
        const orvex::ErrorPointer error = dropboxtests::run(operation);
        EXPECT_TRUE(c.expected(error)) << (error ? error->description().toStdString() : "no error");
        if (!c.handed.isEmpty()) {
            EXPECT_EQ(handed, c.handed);
        }
        // Rows with a handler are left out because their error arises from the handler itself,
        // which has by then been called.
        if (error && !c.handler) {
            EXPECT_FALSE(called);   // results are handed over only after every batch succeeded
        }
    }
}

// One acceptable change set does not save the download: C0 at version 8 is fine, but C1 at version
// 9 ends the operation with an error, and not even C0 is handed over.
TEST(DropboxDownloadOperationTests, AChangeSetOfANewerModelIsReportedOnceAndStopsTheDownload) {
    dropboxtests::FakeDropbox dropbox;
    putChangeSet(dropbox, changeSet(QStringLiteral("C0"), 8));
    putChangeSet(dropbox, changeSet(QStringLiteral("C1"), 9));
    // Atomic, so the count holds whichever thread delivers the notification.
    std::atomic<int> notifications{0};
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        CloudService::encounteredUnknownModelVersionNotification, nullptr,
        [&notifications](const platform::Notification &) { notifications.fetch_add(1); });
    auto operation = std::make_shared<DropboxChangeSetDownloadOperation>(
        root, [] { return Pairs{{"S1", "C0"}, {"S1", "C1"}}; });
    bool called = false;
    operation->setDownloadHandler([&called](const QList<ChangeSetPayload> &) { called = true; });
    const orvex::ErrorPointer error = dropboxtests::run(operation);
    // The observer's block refers to the local counter and the centre is shared by the whole
    // process, so it must be removed before this test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    const auto *download = dynamic_cast<const CloudServiceDownloadError *>(error.get());
    // An assertion rather than an expectation, since the next line dereferences the pointer. It is
    // null both when there was no error and when the error is of another type.
    ASSERT_TRUE(download);
    EXPECT_EQ(download->errorCase(), CloudServiceDownloadError::Case::unknownModelVersion);
    EXPECT_EQ(notifications.load(), 1);
    EXPECT_FALSE(called);
}

TEST(DropboxDownloadOperationTests, AnInterruptionLetsTheBatchFinishButStartsNoOther) {
    dropboxtests::FakeDropbox dropbox;
    // Thirty-one again, so that a second batch of one, C30, is there to be left out.
    const Pairs wanted = pairs(QStringLiteral("S1"), QStringLiteral("C"), 31);
    for (const auto &pair : wanted)
        putChangeSet(dropbox, changeSet(pair.second));
    auto operation = std::make_shared<DropboxChangeSetDownloadOperation>(root, [wanted] { return wanted; });
    bool called = false;
    operation->setDownloadHandler([&called](const QList<ChangeSetPayload> &) { called = true; });
    const auto queue = platform::OperationQueue::create();
    startHeld(dropbox, queue, operation, 30);
    // Comes while all thirty requests of the first batch wait for their answers, so the
    // interruption falls in the middle of a batch and not between two.
    operation->interrupt();
    dropbox.client().holdAnswers(false);
    ASSERT_TRUE(dropboxtests::eventually([&] { return operation->isFinished(); }));
    const auto *interruption = dynamic_cast<const orvex::AsynchronousOperationError *>(operation->error().get());
    EXPECT_TRUE(interruption);
    EXPECT_EQ(dropbox.client().callCount(DropboxCall::download), 30);
    // The finished batch stays readable on the operation even though the handler never receives
    // it.
    EXPECT_EQ(operation->accumulatedResults().size(), 30);
    EXPECT_FALSE(called);
}

// Runs the same download twice, with a handler that returns and with one that throws, as the
// folder has to be removed on either way out.
TEST(DropboxDownloadOperationTests, BundleFilesAreNamedAfreshInsideTheirFolderWhichGoesAtTheEnd) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "ending with an error" : "ending well");
        dropboxtests::FakeDropbox dropbox;
        ChangeSetBundlePayload bundle;
        bundle.setStoreIdentifier(QStringLiteral("../../escaped"));   // what a hostile file could say
        bundle.setBundleIdentifier(QStringLiteral("../K1"));
        bundle.setChangeSetPayloads({changeSet(QStringLiteral("C1"))});
        // The file is stored under the proper S1 and K1 path, so the request finds it; only the
        // identifiers inside it point elsewhere. A file name built from those would leave the
        // bundle folder.
        dropbox.tree->putFile(bundlePayloadDropboxPath(root, QStringLiteral("S1"), QStringLiteral("K1")),
                              *zippedJSONData(bundle.propertyDictionary()));
        auto operation = std::make_shared<DropboxBundlePayloadDownloadOperation>(root, [] { return Pairs{{"S1", "K1"}}; });
        QList<QUrl> files;
        operation->setDownloadHandler([&](const QList<QUrl> &urls) {
            // Copied before anything can throw, so the number of files can be checked after both
            // endings.
            files = urls;
            for (const QUrl &url : urls) {
                // The file must lie directly in the operation's folder, neither above it nor in a
                // subfolder: for a file /a/b/f the left side is /a/b, which has to equal the
                // folder's own path.
                EXPECT_EQ(QFileInfo(url.toLocalFile()).absolutePath(),
                          QFileInfo(operation->bundleDirectoryURL().toLocalFile()).absoluteFilePath());
                QFile file(url.toLocalFile());
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                const auto dictionary = dictionaryWithPayloadJSON(file.readAll());
                ASSERT_TRUE(dictionary);
                // Compares the change sets only, which shows that the contents survived although
                // the file was given another name.
                EXPECT_EQ(ChangeSetBundlePayload::withPropertyDictionary(*dictionary).changeSetPayloads(),
                          bundle.changeSetPayloads());
            }
            if (fails)
                throw platform::Error(QStringLiteral("Test"), 1, QStringLiteral("handler failed"));
        });
        const orvex::ErrorPointer error = dropboxtests::run(operation);
        EXPECT_EQ(error != nullptr, fails);
        EXPECT_EQ(files.size(), 1);
        EXPECT_FALSE(QDir(operation->bundleDirectoryURL().toLocalFile()).exists());
    }
}

TEST(DropboxDownloadOperationTests, WithoutAnAccountNothingIsFetched) {
    // Passing false skips link(), so the fake manager is installed but has no account, and the
    // operation has to notice that itself.
    dropboxtests::FakeDropbox dropbox(false);
    auto operation = std::make_shared<DropboxChangeSetDownloadOperation>(root, [] { return Pairs{{"S1", "C1"}}; });
    EXPECT_TRUE(endedWith(dropboxtests::run(operation), Case::missingAuthentication));
}

// -- Uploads ----------------------------------------------------------------------

TEST(DropboxUploadOperationTests, ChangeSetsTheFilterPassesGoTwoAtATimeAndOverwrite) {
    dropboxtests::FakeDropbox dropbox;
    QList<ChangeSetPayload> payloads;
    // Five payloads sent two at a time make batches of 2, 2 and 1.
    for (int index = 0; index < 5; ++index)
        payloads.append(changeSet(QStringLiteral("C%1").arg(index)));
    putChangeSet(dropbox, changeSet(QStringLiteral("C0"), 8, QStringLiteral("S1")));   // already there: replaced
    // The calls counted from here on are those of the operation alone.
    dropbox.client().clearJournal();
    // The filter is given the device and the identifiers on offer, and its answer decides what is
    // sent. This one adds "elsewhere", for which there is no payload: it must be ignored and not
    // cause a sixth upload.
    auto operation = std::make_shared<DropboxUploadChangesOperation>(
        root, QStringLiteral("S1"), QStringLiteral("D1"), payloads,
        [](const QString &device, const QSet<QString> &candidates) {
            EXPECT_EQ(device, QStringLiteral("D1"));
            return candidates + QSet<QString>{QStringLiteral("elsewhere")};
        });
    const auto queue = platform::OperationQueue::create();
    startHeld(dropbox, queue, operation, 2);
    EXPECT_EQ(dropbox.client().callCount(DropboxCall::upload), 2);
    dropbox.client().holdAnswers(false);
    ASSERT_TRUE(dropboxtests::eventually([&] { return operation->isFinished(); }));
    EXPECT_EQ(operation->error(), nullptr);
    EXPECT_EQ(dropbox.client().callCount(DropboxCall::upload), 5);
    for (const ChangeSetPayload &payload : payloads) {
        const auto bytes = dropbox.tree->file(changeSetDropboxPath(root, QStringLiteral("S1"), payload.changeSetIdentifier()));
        ASSERT_TRUE(bytes);
        // Unpacks the stored bytes and compares whole payloads, so a file written under another
        // change set's name would fail here.
        EXPECT_EQ(ChangeSetPayload::withPropertyDictionary(*dictionaryWithZippedJSONData(*bytes)), payload);
    }
    // The write mode matters as much as the bytes: with autorename on, a conflicting upload could
    // end up under a new name, where a download by identifier would not look.
    for (const platform::DropboxUploadArg &arg : dropbox.client().uploadArguments()) {
        EXPECT_EQ(arg.mode, platform::DropboxUploadArg::WriteMode::overwrite);
        EXPECT_FALSE(arg.autorename);
        EXPECT_TRUE(arg.mute);
        EXPECT_FALSE(arg.strictConflict);
    }
}

TEST(DropboxUploadOperationTests, AnEmptyFilterSendsNothing) {
    dropboxtests::FakeDropbox dropbox;
    // The payload is there to send, but the filter passes none of the candidates, so the operation
    // has to end well without a single request.
    auto operation = std::make_shared<DropboxUploadChangesOperation>(
        root, QStringLiteral("S1"), QStringLiteral("D1"), QList<ChangeSetPayload>{changeSet(QStringLiteral("C1"))},
        [](const QString &, const QSet<QString> &) { return QSet<QString>(); });
    EXPECT_EQ(dropboxtests::run(operation), nullptr);
    EXPECT_TRUE(dropbox.client().journal().isEmpty());
}

TEST(DropboxUploadOperationTests, AFailedUploadStopsTheLaterBatchesAndKeepsWhatWasWritten) {
    dropboxtests::FakeDropbox dropbox;
    QList<ChangeSetPayload> payloads;
    for (int index = 0; index < 5; ++index)
        payloads.append(changeSet(QStringLiteral("C%1").arg(index)));
    // The failure is tied to the path of C1, which shares the first batch with C0. That leaves C2,
    // C3 and C4 for batches that must not start.
    dropbox.client().failNext(DropboxCall::upload, FakeDropboxClient::networkError(), 1, QStringLiteral("/sync/S1/C1"));
    auto operation = std::make_shared<DropboxUploadChangesOperation>(
        root, QStringLiteral("S1"), QStringLiteral("D1"), payloads,
        [](const QString &, const QSet<QString> &candidates) { return candidates; });
    EXPECT_TRUE(endedWith(dropboxtests::run(operation), Case::uploadError));
    // Two calls are the first batch alone. C0, sent alongside the failing C1, stays written:
    // nothing is rolled back.
    EXPECT_EQ(dropbox.client().callCount(DropboxCall::upload), 2);
    EXPECT_TRUE(dropbox.tree->file(QStringLiteral("/sync/S1/C0")));
    EXPECT_FALSE(dropbox.tree->file(QStringLiteral("/sync/S1/C2")));

    // An answer with neither a result nor an error is a different failure from a reported one, and
    // ends in batchUploadError instead of uploadError. A single payload is enough to show it.
    dropbox.client().answerEmptyNext(DropboxCall::upload);
    auto empty = std::make_shared<DropboxUploadChangesOperation>(
        root, QStringLiteral("S1"), QStringLiteral("D1"), payloads.mid(0, 1),
        [](const QString &, const QSet<QString> &candidates) { return candidates; });
    EXPECT_TRUE(endedWith(dropboxtests::run(empty), Case::batchUploadError));
}

TEST(DropboxUploadOperationTests, ABlobTheStoreLacksIsLeftOutAndTheOthersGo) {
    dropboxtests::FakeDropbox dropbox;
    testsupport::ScratchFolder folder;
    auto store = std::make_shared<Store>(QStringLiteral("S1"), StoreType::document);
    // Only B1 and B3 are written to the store, each with its own name as content. B2 is asked for
    // below but has nothing behind it.
    for (const char *blob : {"B1", "B3"})
        store->writeBlobFromPath(testsupport::writtenFile(folder.filePath(QString::fromLatin1(blob)), blob),
                                 QString::fromLatin1(blob));
    auto operation = std::make_shared<DropboxUploadBlobsOperation>(root, store, QStringLiteral("S1"),
                                                                   QStringList{"B1", "B2", "B3"});
    EXPECT_EQ(dropboxtests::run(operation), nullptr);
    EXPECT_EQ(dropbox.tree->file(QStringLiteral("/sync/S1/blobs/B1")), QByteArray("B1"));
    // Asks for any entry, not just a file, so a folder left at that path would fail too.
    EXPECT_FALSE(dropbox.tree->entry(QStringLiteral("/sync/S1/blobs/B2")));
    EXPECT_EQ(dropbox.tree->file(QStringLiteral("/sync/S1/blobs/B3")), QByteArray("B3"));
}

// The two halves are separate operations, each writing one file named after the bundle: K1-payload
// and K1-metadata. They run one after the other, and both must end without an error before the
// folder is listed.
TEST(DropboxUploadOperationTests, ABundleIsItsPayloadFileAndItsMetadataFile) {
    dropboxtests::FakeDropbox dropbox;
    ChangeSetBundlePayload bundle;
    bundle.setStoreIdentifier(QStringLiteral("S1"));
    bundle.setBundleIdentifier(QStringLiteral("K1"));
    bundle.setChangeSetPayloads({changeSet(QStringLiteral("C1"))});
    ChangeSetBundleMetadataPayload metadata;
    metadata.setStoreIdentifier(QStringLiteral("S1"));
    metadata.setBundleIdentifier(QStringLiteral("K1"));
    metadata.setChangeSetIdentifiers({QStringLiteral("C1")});
    EXPECT_EQ(dropboxtests::run(std::make_shared<DropboxUploadBundlePayloadOperation>(root, QStringLiteral("S1"), bundle)),
              nullptr);
    EXPECT_EQ(dropboxtests::run(std::make_shared<DropboxUploadBundleMetadataOperation>(root, QStringLiteral("S1"), metadata)),
              nullptr);
    // The listing includes the bundles folder itself, which came into being with the uploads, as
    // nothing here creates it. An exact list also rules out stray files.
    EXPECT_EQ(dropbox.tree->paths(QStringLiteral("/sync/S1/bundles")),
              (QStringList{"/sync/S1/bundles", "/sync/S1/bundles/K1-metadata", "/sync/S1/bundles/K1-payload"}));
    const auto read = dictionaryWithZippedJSONData(*dropbox.tree->file(QStringLiteral("/sync/S1/bundles/K1-metadata")));
    EXPECT_EQ(ChangeSetBundleMetadataPayload::withPropertyDictionary(*read).changeSetIdentifiers(), QStringList{"C1"});
}

// -- Deletions --------------------------------------------------------------------

TEST(DropboxDeleteOperationTests, ARemoteDeleteWritesTheMarkerThenDeletesTheFolder) {
    // `succeeds` is about the operation's error and `folderGone` about the store folder
    // afterwards. The last row fixes the order of the steps: when the marker fails, the folder
    // must still be there.
    const struct {
        const char *name;
        std::function<void(dropboxtests::FakeDropbox &)> setUp;
        bool succeeds;
        bool folderGone;
    } cases[] = {
        {"store folder present", [](auto &dropbox) { dropbox.tree->putFile("/sync/S1/C1", "x"); }, true, true},
        {"store folder missing", [](auto &) {}, true, true},
        {"marker already there",
         [](auto &dropbox) {
             dropbox.tree->putFile("/sync/S1/C1", "x");
             // The old content differs from what the operation writes, so the check at the end
             // shows that the marker was replaced and not just found.
             dropbox.tree->putFile("/sync/S1-deleted", "old");
         },
         true, true},
        {"a folder in the marker's place counts as written",
         [](auto &dropbox) {
             dropbox.tree->putFile("/sync/S1/C1", "x");
             dropbox.tree->putFolder("/sync/S1-deleted");
         },
         true, true},
        {"the marker cannot be written",
         [](auto &dropbox) {
             dropbox.tree->putFile("/sync/S1/C1", "x");
             // No path is given, so the failure meets the next upload whatever its target; the
             // marker is what this operation uploads first.
             dropbox.client().failNext(DropboxCall::upload, FakeDropboxClient::networkError());
         },
         false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dropboxtests::FakeDropbox dropbox;
        c.setUp(dropbox);
        const orvex::ErrorPointer error =
            dropboxtests::run(std::make_shared<DropboxRemoteDeleteOperation>(root, QStringLiteral("S1")));
        EXPECT_EQ(error == nullptr, c.succeeds);
        if (!c.succeeds) {
            EXPECT_TRUE(endedWith(error, Case::uploadError));
        }
        // Also holds for the row that never had a store folder: deleting what is not there must
        // not turn into an error.
        EXPECT_EQ(!dropbox.tree->entry(QStringLiteral("/sync/S1")), c.folderGone);
        // A marker has to exist after every success, so the entry is dereferenced directly. The
        // row with a folder in its place is left out, as a folder has no bytes to compare.
        if (c.succeeds && !dropbox.tree->entry(QStringLiteral("/sync/S1-deleted"))->isFolder) {
            EXPECT_EQ(dropbox.tree->file(QStringLiteral("/sync/S1-deleted")), QByteArray("S1"));
        }
    }
}

TEST(DropboxDeleteOperationTests, LocalDeleteAndRemoveAllEndAsTheirWorkDoes) {
    {
        // Lives in a block of its own, so that this fake is uninstalled before the unlinked one
        // below is installed.
        dropboxtests::FakeDropbox dropbox;
        // Without a deletion handler there is nothing to do, and the operation ends without an
        // error.
        auto withoutHandler = std::make_shared<DropboxLocalDeleteOperation>(root, QStringLiteral("S1"));
        EXPECT_EQ(dropboxtests::run(withoutHandler), nullptr);
        auto failing = std::make_shared<DropboxLocalDeleteOperation>(root, QStringLiteral("S1"));
        QString deleted;
        failing->setDeletionHandler([&deleted](const QString &store) {
            deleted = store;
            // Here a missing store does end the operation with an error, unlike in a download
            // handler, where the same error is swallowed.
            throw CloudServiceDownloadError(CloudServiceDownloadError::Case::missingStore);
        });
        EXPECT_NE(dropboxtests::run(failing), nullptr);
        EXPECT_EQ(deleted, QStringLiteral("S1"));
        EXPECT_TRUE(dropbox.client().journal().isEmpty());

        // Must come before any file is put: with no root folder to delete, removing everything
        // fails, whereas a remote delete accepts a missing store folder.
        EXPECT_TRUE(endedWith(dropboxtests::run(std::make_shared<DropboxRemoveAllOperation>(root)), Case::deleteError));
        dropbox.tree->putFile(QStringLiteral("/sync/S1/C1"), "x");
        // A store's marker lies beside the store folders, under the root, so it has to go along
        // with them. Only the file outside the root may remain.
        dropbox.tree->putFile(QStringLiteral("/sync/S2-deleted"), "S2");
        dropbox.tree->putFile(QStringLiteral("/elsewhere"), "kept");
        EXPECT_EQ(dropboxtests::run(std::make_shared<DropboxRemoveAllOperation>(root)), nullptr);
        EXPECT_EQ(dropbox.tree->paths(), QStringList{"/elsewhere"});
    }
    dropboxtests::FakeDropbox unlinked(false);
    // The operations are of different classes, so each is converted to the common pointer type to
    // share one list. All three need an account and must end with the same error without one.
    for (const orvex::AsynchronousOperationPtr &operation :
         {orvex::AsynchronousOperationPtr(std::make_shared<DropboxRemoteDeleteOperation>(root, QStringLiteral("S1"))),
          orvex::AsynchronousOperationPtr(std::make_shared<DropboxRemoveAllOperation>(root)),
          orvex::AsynchronousOperationPtr(std::make_shared<DropboxUploadBundleMetadataOperation>(
              root, QStringLiteral("S1"), ChangeSetBundleMetadataPayload()))})
        EXPECT_TRUE(endedWith(dropboxtests::run(operation), Case::missingAuthentication));
}
