// The Dropbox service over the in-memory Dropbox: account linking, the
// operations it gives the engine, and two libraries that sync through one
// Dropbox tree.
#include "LibraryManager/Services/Sync/Dropbox/DropboxService.h"
#include "LibraryManager/Services/Sync/UnreadableRecordsError.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <atomic>
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxDeleteOperations.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxDownloadOperationSubclasses.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxListOperation.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxMonitor.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxPaths.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxPayloadFile.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxUploadOperation.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Platform/Resources/Bundle.h"
#include "Modules/Sync/LibraryManager/Services/Sync/CloudServiceTestSupport.h"
#include "Modules/Sync/LibraryManager/Services/Sync/Dropbox/DropboxInstallation.h"
#include "Modules/Sync/LibraryManager/Services/Sync/Dropbox/DropboxTestSupport.h"

using namespace ondrix;
using testdoubles::DropboxCall;
using ActivationCase = DropboxService::ActivationError::Case;
using Type = DropboxMonitor::ContentType;
using dropboxtests::DropboxInstallation;

namespace {

// Many tests spell paths out in full, such as /sync/P1/C1 or /sync/P1-deleted, instead of building
// them from these two constants. Changing either value means changing those literals as well.
const QString serviceProject = QStringLiteral("P1");
const QString serviceRoot = QStringLiteral("/sync");

// Builds a change set holding one change, whose key and value both come from the identifier:
// makePayload("C1") sets Section:C1:title to C1. A test can therefore tell from a library's values
// which change sets were applied and which were not.
ChangeSetPayload makePayload(const QString &identifier, const QString &store = serviceProject) {
    ChangeSetPayload payload;
    payload.setStoreIdentifier(store);
    // Each identifier gets a device of its own, D-C1 for C1, so two payloads made here do not look
    // like successive change sets of one device. The test that needs a predecessor sets it itself.
    payload.setDeviceIdentifier(QStringLiteral("D-") + identifier);
    payload.setChangeSetIdentifier(identifier);
    // The range starts and ends at 100, the timestamp of the single change below. The two have to
    // be changed together if the range is to go on covering the change.
    payload.setTimestampRange(orvex::TimestampRange(orvex::Timestamp(100), orvex::Timestamp(100)));
    payload.setModelVersion(8);
    payload.setChanges({orvex::ChangeRecord(QStringLiteral("Section:") + identifier + QStringLiteral(":title"), identifier, 100)});
    return payload;
}

// Each test gets fresh preferences, a fresh folder and one fake Dropbox. Installations are locals
// of the test bodies, so they are destroyed before these members and can use them until their own
// end.
class DropboxServiceTests : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the key is written with the scratch
    // defaults already in place. It also comes before any installation, as those are made in the
    // test bodies.
    DropboxServiceTests() { Preferences::set(QStringLiteral("testkey"), DropboxService::appKeyPreferenceKey()); }

    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    dropboxtests::FakeDropbox dropbox;
};

// What one activation reported, shared between the completion and the test that waits for it. A
// null error together with a call count above zero means success; with a count of zero it means
// nothing has been reported yet.
struct ActivationOutcome {
    std::atomic<int> calls{0};
    std::shared_ptr<const DropboxService::ActivationError> error;
};

// Makes a completion that checks its thread and writes down its result. The lambda holds the
// outcome by shared pointer, so a completion that is dropped or comes late still has a valid place
// to write to.
DropboxService::ActivationCompletion recording(const std::shared_ptr<ActivationOutcome> &outcome) {
    return [outcome](std::shared_ptr<const DropboxService::ActivationError> error) {
        EXPECT_TRUE(platform::DispatchQueue::isMainThread());
        // The error is stored before the count goes up, because the tests wait on the count and
        // then read the error. With the order reversed, a waiting test could see the call and
        // still find the old error.
        outcome->error = std::move(error);
        outcome->calls.fetch_add(1);
    };
}

} // namespace

TEST_F(DropboxServiceTests, NamesKeysAndRootAreTheServicesOwn) {
    DropboxInstallation library(folder.filePath(QStringLiteral("library")));
    const DropboxService &service = *library.service;
    EXPECT_EQ(service.appKey(), QStringLiteral("testkey"));
    EXPECT_EQ(service.appUrlScheme(), QStringLiteral("db-testkey"));
    EXPECT_EQ(service.rootDropboxPath(), QStringLiteral("/sync"));
    EXPECT_EQ(service.cloudServiceName(), QStringLiteral("Dropbox Service"));
    EXPECT_EQ(service.cloudServiceHumanReadableName(), QStringLiteral("DropboxService.db"));
    EXPECT_EQ(service.changeSetBundleManifestFileName(), QStringLiteral("DropboxChangeSetBundles.db"));
    EXPECT_FALSE(service.changeSetsOrderIsGuaranteed());
    EXPECT_TRUE(service.usesChangeSetBundles());
    EXPECT_EQ(dropbox.manager->appKey(), QStringLiteral("testkey"));
    // The monitor keeps its files in a Monitor folder inside the service's manifest directory, so
    // they are separate for each library.
    EXPECT_EQ(library.monitor().localDirectoryURL().toLocalFile(),
              QDir(service.manifestDirectoryURL().toLocalFile()).filePath(QStringLiteral("Monitor")));
}

// Runs one activation per row and compares how it ended. A row can end through the redirect,
// through the handler saying that nothing was started, or through the absent app key; the last two
// have an empty answer and send no redirect.
TEST_F(DropboxServiceTests, LinkingEndsAsTheUserAndTheAuthorizationAnswer) {
    const struct {
        const char *name;
        bool appKey;
        bool withHandler;
        bool handlerStarts;
        QList<std::pair<QString, QString>> answer;   // the redirect's query; none: no redirect
        std::optional<ActivationCase> expected;      // none with `linked`: success
        bool linked;
        QString oAuth2Error = {};
        QString description = {};
    } cases[] = {
        {"linked", true, true, true, {{"code", "abc"}}, std::nullopt, true},
        {"cancelled by the user", true, true, true, {{"nothing", "x"}}, ActivationCase::canceledByUser, false},
        {"refused", true, true, true, {{"error", "access_denied"}, {"error_description", "The user said no"}},
         ActivationCase::failedAuthentication, false, "access_denied", "The user said no"},
        {"refused without a description", true, true, true, {{"error", "server_error"}},
         ActivationCase::failedAuthentication, false, "server_error", "No description"},
        {"the program did not start it", true, true, false, {}, ActivationCase::canceledByOS, false},
        {"no app key", false, true, true, {}, ActivationCase::failedAuthentication, false, "missing_app_key",
         "No Dropbox app key is set"},
    };
    // The rows share the fixture's Dropbox but each has an installation in a folder named after
    // the row. That is why every round ends by unlinking: the next row must begin without an
    // authorized client.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dropbox.client().setLongpollsTimeOutAtOnce(false);
        // The key is blanked just while the installation is built and put back right after it, so
        // the row without a key does not affect the rows that follow.
        if (!c.appKey)
            Preferences::set(QString(), DropboxService::appKeyPreferenceKey());
        DropboxInstallation library(folder.filePath(QString::fromLatin1(c.name)));
        Preferences::set(QStringLiteral("testkey"), DropboxService::appKeyPreferenceKey());
        const auto service = library.service;
        std::atomic<int> shown{0};
        // Stands in for the program's own sign-in step. It begins the authorization before it
        // reports back, so that one is under way when the test asks the manager for a redirect URL
        // to answer with.
        service->setActivationHandler([&](QObject *, std::function<void(bool)> result) {
            EXPECT_TRUE(platform::DispatchQueue::isMainThread());
            shown.fetch_add(1);
            (void)dropbox.manager->beginAuthorization();
            result(c.handlerStarts);
        });
        auto outcome = std::make_shared<ActivationOutcome>();
        service->activate(nullptr, recording(outcome));
        // Rows with an answer wait for the handler first, because the redirect has to belong to
        // the authorization begun there. Sent earlier, it would have nothing to answer.
        if (!c.answer.isEmpty()) {
            ASSERT_TRUE(dropboxtests::eventually([&] { return shown.load() == 1; }));
            EXPECT_TRUE(service->isActivating());
            std::optional<bool> handled;
            // The callback is expected to run before handleRedirectURL returns, as its result is
            // checked on the next line without waiting. The completion of the activation itself
            // may come later and is waited for below.
            service->handleRedirectURL(dropbox.manager->redirectURL(c.answer), [&handled](bool h) { handled = h; });
            EXPECT_EQ(handled, true);
        }
        // Waiting for more than zero calls and then asking for exactly one lets a completion that
        // was called twice fail here, instead of passing as soon as the first call arrives.
        ASSERT_TRUE(dropboxtests::eventually([&] { return outcome->calls.load() > 0; }));
        EXPECT_EQ(outcome->calls.load(), 1);
        EXPECT_FALSE(service->isActivating());
        // Being enabled and having an authorized client go together: a successful link gives both,
        // and each of the failed endings must leave neither behind.
        EXPECT_EQ(service->isEnabled(), c.linked);
        EXPECT_EQ(dropbox.manager->authorizedClient() != nullptr, c.linked);
        if (!c.expected) {
            EXPECT_EQ(outcome->error, nullptr);
            // Linked: the monitor starts listing the folder.
            EXPECT_TRUE(dropboxtests::eventually([&] { return dropbox.client().callCount(DropboxCall::listFolder) > 0; }));
            EXPECT_TRUE(library.monitor().isRunning());
        } else {
            ASSERT_NE(outcome->error, nullptr);
            EXPECT_EQ(outcome->error->errorCase(), *c.expected);
            // The OAuth error is compared in every failing row, so the two cancelled rows also
            // prove that it is empty for them. The description is compared just where the row
            // gives one.
            EXPECT_EQ(outcome->error->oAuth2Error(), c.oAuth2Error);
            if (!c.description.isEmpty()) {
                EXPECT_EQ(outcome->error->description(), c.description);
            }
        }
        // Work still running in the library is finished before the client is taken away, so the
        // unlinking does not disturb the row that has just been checked.
        library.settle();
        dropbox.manager->unlinkAndResetClients();
        // Also a long-poll counted but not yet waiting, so that the
        // library's tear-down does not wait for it.
        dropbox.client().setLongpollsTimeOutAtOnce(true);
    }
}

// No activation handler is set, so the linking stays open until a redirect arrives. Two redirects
// that do not belong to it are turned down first, and the right one must then still be able to
// finish it.
TEST_F(DropboxServiceTests, WithoutAHandlerLinkingWaitsAndOnlyItsOwnRedirectIsTaken) {
    DropboxInstallation library(folder.filePath(QStringLiteral("library")));
    const auto service = library.service;
    auto outcome = std::make_shared<ActivationOutcome>();
    service->activate(nullptr, recording(outcome));
    ASSERT_TRUE(dropboxtests::eventually([&] { return service->isActivating(); }));
    (void)dropbox.manager->beginAuthorization();

    std::optional<bool> handled;
    service->handleRedirectURL(QUrl(QStringLiteral("https://example.com/?code=abc")), [&handled](bool h) { handled = h; });
    EXPECT_EQ(handled, false);
    // Starts from a genuine redirect and replaces just its query. The address still matches and
    // the code is the same as in the accepted redirect, so the state is what makes the difference.
    QUrl forged = dropbox.manager->redirectURL({{"code", "abc"}});
    forged.setQuery(QStringLiteral("code=abc&state=forged"));   // a state this linking did not make
    service->handleRedirectURL(forged, [&handled](bool h) { handled = h; });
    EXPECT_EQ(handled, false);
    // A refused redirect should cause no completion. Pumping for a moment gives a wrongly queued
    // one the chance to run, without which the zero below could simply mean that it had not
    // arrived yet.
    dropboxtests::pumpBriefly();
    EXPECT_TRUE(service->isActivating());
    EXPECT_EQ(outcome->calls.load(), 0);

    service->handleRedirectURL(dropbox.manager->redirectURL({{"code", "abc"}}), [&handled](bool h) { handled = h; });
    EXPECT_EQ(handled, true);
    ASSERT_TRUE(dropboxtests::eventually([&] { return outcome->calls.load() == 1; }));
    EXPECT_EQ(outcome->error, nullptr);
    library.settle();
}

// Activating again while a linking is open replaces it. One redirect is sent at the end, and it
// must complete the second activation while the first completion stays uncalled.
TEST_F(DropboxServiceTests, ASecondActivationResetsTheMonitorAndTheCacheAndDropsTheFirstCompletion) {
    DropboxInstallation library(folder.filePath(QStringLiteral("library")));
    const auto service = library.service;
    // Gives the reset something to clear: a pending change set and a cursor in the monitor, and on
    // the next line a cached cloud identifier in the manifest. Without these the checks after the
    // reset would pass on a new library anyway.
    library.monitor().process({"/sync/P1/C1"}, QStringLiteral("cursor"));
    service->cloudServiceManifest()->cacheChangeSetIdentifiersFromCloud({QStringLiteral("C1")}, serviceProject);
    // The handler is shown once an activation has reset what it resets and
    // taken its completion: the test waits on it rather than on time.
    std::atomic<int> shown{0};
    service->setActivationHandler([&shown](QObject *, std::function<void(bool)> result) {
        shown.fetch_add(1);
        result(true);
    });
    auto first = std::make_shared<ActivationOutcome>();
    auto second = std::make_shared<ActivationOutcome>();
    service->activate(nullptr, recording(first));
    // The first activation must have reached its handler before the second begins. Otherwise both
    // might be waiting to start, and the test would not show that an open linking is replaced.
    ASSERT_TRUE(dropboxtests::eventually([&] { return shown.load() == 1; }));
    service->activate(nullptr, recording(second));
    ASSERT_TRUE(dropboxtests::eventually([&] { return shown.load() == 2; }));
    // The reset clears the pending entries and the cursor on the monitor's queue.
    library.monitor().operationQueue()->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(library.pending(Type::changeSet).isEmpty());
    EXPECT_FALSE(library.monitor().cursor());
    EXPECT_TRUE(service->cloudServiceManifest()->manifestEntry(serviceProject)->changeSetIdentifiersInCloud().isEmpty());

    (void)dropbox.manager->beginAuthorization();
    service->handleRedirectURL(dropbox.manager->redirectURL({{"code", "abc"}}), [](bool) {});
    ASSERT_TRUE(dropboxtests::eventually([&] { return second->calls.load() == 1; }));
    // The second completion has already come, so this allows a little more time for the first one
    // to show up by mistake before its count is checked.
    dropboxtests::pumpBriefly();
    EXPECT_EQ(first->calls.load(), 0);
    library.settle();
}

// Both rounds expect the same end state. Deactivating a service that was not linked still counts
// as an unlink and still completes without an error.
TEST_F(DropboxServiceTests, DeactivationUnlinksStopsTheMonitorAndAlwaysCompletesWithoutError) {
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "linked" : "not linked");
        DropboxInstallation library(folder.filePath(linked ? QStringLiteral("linked") : QStringLiteral("unlinked")));
        if (!linked)
            dropbox.manager->unlinkAndResetClients();
        else
            dropbox.manager->link();
        const auto service = library.service;
        service->setIsEnabled(true);
        library.monitor().process({"/sync/P1/C1"}, QStringLiteral("cursor"));
        // Read after the set-up, since the unlinked round may already have raised the count by its
        // own call. The difference of one below then belongs to the deactivation alone.
        const int unlinks = dropbox.manager->unlinkCount();
        const platform::ErrorPointer error = cloudtests::await([&](auto done) { service->deactivate(done); });
        EXPECT_EQ(error, nullptr);
        EXPECT_FALSE(service->isEnabled());
        EXPECT_EQ(dropbox.manager->unlinkCount(), unlinks + 1);
        EXPECT_EQ(dropbox.manager->authorizedClient(), nullptr);
        // The completion can arrive before the monitor's queue has finished stopping and clearing,
        // so the queue is drained before the monitor's state is read.
        library.monitor().operationQueue()->waitUntilAllOperationsAreFinished();
        EXPECT_FALSE(library.monitor().isRunning());
        EXPECT_TRUE(library.pending(Type::changeSet).isEmpty());
        library.settle();
    }
}

// The order matters to the engine and is checked position by position: bundle metadata, bundle
// payloads, change sets, blobs, then local deletes. The payload and change set operations are
// there even when nothing has been listed.
TEST_F(DropboxServiceTests, TheDownloadChainComesInItsOrderWithOneOperationPerStoreAndMarker) {
    DropboxInstallation library(folder.filePath(QStringLiteral("library")));
    CloudService::Operations operations = library.service->downloadOperations();
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<DropboxBundlePayloadDownloadOperation>(operations[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<DropboxChangeSetDownloadOperation>(operations[1]));

    library.monitor().process({"/sync/P1/bundles/K1-metadata", "/sync/P2/bundles/K2-metadata", "/sync/P1/blobs/B1",
                               "/sync/P3-deleted", "/sync/P4-deleted"},
                              QStringLiteral("cursor"));
    operations = library.service->downloadOperations();
    // Two metadata operations for P1 and P2, one for payloads, one for change sets, one for the
    // blobs of P1, and two local deletes for P3 and P4: 2 + 1 + 1 + 1 + 2 = 7.
    ASSERT_EQ(operations.size(), 7u);
    EXPECT_TRUE(std::dynamic_pointer_cast<DropboxBundleMetadataDownloadOperation>(operations[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<DropboxBundleMetadataDownloadOperation>(operations[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<DropboxBundlePayloadDownloadOperation>(operations[2]));
    EXPECT_TRUE(std::dynamic_pointer_cast<DropboxChangeSetDownloadOperation>(operations[3]));
    EXPECT_TRUE(std::dynamic_pointer_cast<DropboxBlobDownloadOperation>(operations[4]));
    EXPECT_TRUE(std::dynamic_pointer_cast<DropboxLocalDeleteOperation>(operations[5]));
    EXPECT_TRUE(std::dynamic_pointer_cast<DropboxLocalDeleteOperation>(operations[6]));

    // A bundle goes as its payload, then its metadata.
    auto store = library.write(serviceProject, {{QStringLiteral("k"), 1}});
    const auto uploads = library.service->uploadOperations(
        std::pair<ChangeSetBundleMetadataPayload, ChangeSetBundlePayload>{}, *store);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<DropboxUploadBundlePayloadOperation>(uploads[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<DropboxUploadBundleMetadataOperation>(uploads[1]));
    EXPECT_FALSE(library.service->removeAllStoresFromCloudOperations().front()->isInterruptable());
}

// The service is constructed directly on a manager with no components or services and is not
// awakened. Both calls need the monitor and must report its absence with a specific error.
TEST_F(DropboxServiceTests, BeforeAwakeThereIsNoMonitorToAsk) {
    librarytests::ScratchDefaults scratch;
    const QString path = folder.filePath(QStringLiteral("bare"));
    QDir().mkpath(path);
    const auto manager = LibraryManager::create(RootsConfiguration::custom(QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)),
                                                QList<LibraryComponentType>{}, QList<LibraryServiceType>{},
                                                LibraryComponentRegistry());
    const auto service = std::make_shared<DropboxService>(*manager);
    for (const auto &ask : std::initializer_list<std::function<void()>>{
             [&] { (void)service->downloadOperations(); }, [&] { (void)service->changeSetsToDownload(); }}) {
        // The error is caught by hand because its case is checked as well as its type. ADD_FAILURE
        // does not leave the test, so the second call is still tried when the first one raises
        // nothing.
        try {
            ask();
            ADD_FAILURE() << "no error";
        } catch (const DropboxServiceOperationError &error) {
            EXPECT_EQ(error.errorCase(), DropboxServiceOperationError::Case::missingDropboxMonitor);
        }
    }
}

// Follows one value and one blob from the first library to the second, then an edit of the same
// value back again. Each library has its own folder, so what they share passes through the Dropbox
// tree.
TEST_F(DropboxServiceTests, TwoLibrariesConvergeThroughOneDropboxTree) {
    DropboxInstallation here(folder.filePath(QStringLiteral("here")));
    DropboxInstallation there(folder.filePath(QStringLiteral("there")));
    here.service->setIsEnabled(true);
    there.service->setIsEnabled(true);

    auto store = here.write(serviceProject, {{QStringLiteral("Section:S1:title"), QStringLiteral("From here")}});
    const QString picture = testsupport::writtenFile(folder.filePath(QStringLiteral("picture")), "picture bytes");
    store->writeBlobFromPath(picture, QStringLiteral("blob1"));
    ASSERT_EQ(here.sync(store), nullptr);
    EXPECT_EQ(dropbox.tree->file(QStringLiteral("/sync/P1/blobs/blob1")), QByteArray("picture bytes"));

    // What this library uploaded is not downloaded again when it is listed.
    here.listOnce();
    EXPECT_TRUE(here.pending(Type::changeSet).isEmpty());

    // Listing just fills the pending entries; the download is what fetches and applies them. Both
    // steps are therefore needed, in this order, each time a library should see what the other one
    // sent.
    there.listOnce();
    EXPECT_FALSE(there.pending(Type::changeSet).isEmpty());
    ASSERT_EQ(there.download(), nullptr);
    there.settle();
    EXPECT_EQ(there.values(serviceProject), here.values(serviceProject));
    EXPECT_EQ(there.stores().store(serviceProject, true)->blobDataAtPath(QStringLiteral("blob1")), QByteArray("picture bytes"));
    EXPECT_TRUE(there.pending(Type::changeSet).isEmpty());
    EXPECT_TRUE(there.pending(Type::blob).isEmpty());

    // Its edit comes back.
    auto theirs = there.stores().store(serviceProject, true);
    // Writes to the key that the first library already set. The later edit has to replace the
    // earlier value in both libraries, so From here becomes From there.
    there.write(serviceProject, {{QStringLiteral("Section:S1:title"), QStringLiteral("From there")}});
    ASSERT_EQ(there.sync(theirs), nullptr);
    here.listOnce();
    ASSERT_EQ(here.download(), nullptr);
    here.settle();
    EXPECT_EQ(here.values(serviceProject).value(QStringLiteral("Section:S1:title")), QStringLiteral("From there"));
    EXPECT_EQ(there.values(serviceProject), here.values(serviceProject));
}

// Three change sets take three paths: C1 is fetched and applied, C2 is asked for but has gone, and
// C3 is listed after the download began. Clearing the whole pending list at the end would lose C3.
TEST_F(DropboxServiceTests, ADownloadForgetsOnlyWhatItAskedForAndDidNotGet) {
    DropboxInstallation library(folder.filePath(QStringLiteral("library")));
    library.service->setIsEnabled(true);
    for (const char *identifier : {"C1", "C2"})
        dropbox.tree->putFile(changeSetDropboxPath(serviceRoot, serviceProject, QString::fromLatin1(identifier)),
                              *zippedJSONData(makePayload(QString::fromLatin1(identifier)).propertyDictionary()));
    library.listOnce();
    ASSERT_EQ(library.pending(Type::changeSet), (QStringList{"P1/C1", "P1/C2"}));
    dropbox.tree->remove(changeSetDropboxPath(serviceRoot, serviceProject, QStringLiteral("C2")));   // gone before it is fetched

    // While the download runs, the monitor lists a change set that came later.
    dropbox.tree->putFile(changeSetDropboxPath(serviceRoot, serviceProject, QStringLiteral("C3")),
                          *zippedJSONData(makePayload(QStringLiteral("C3")).propertyDictionary()));
    // Atomic because the hook may run on another thread than the test. The exchange in the hook
    // returns false for the first download call alone, so C3 is listed once, however many files
    // are fetched.
    std::atomic<bool> listed{false};
    DropboxMonitor *monitor = &library.monitor();
    dropbox.client().setBeforeAnswer([&listed, monitor](DropboxCall call, const QString &) {
        if (call == DropboxCall::download && !listed.exchange(true))
            monitor->process({"/sync/P1/C3"}, QStringLiteral("later"));
    });
    ASSERT_EQ(library.download(), nullptr);
    library.settle();
    // The hook refers to a local flag and to this library's monitor, while the fake client belongs
    // to the fixture and outlives both. It is removed before they go.
    dropbox.client().setBeforeAnswer({});
    EXPECT_TRUE(listed.load());
    EXPECT_EQ(library.values(serviceProject).value(QStringLiteral("Section:C1:title")), QStringLiteral("C1"));
    EXPECT_EQ(library.pending(Type::changeSet), QStringList{"P1/C3"});   // C2 forgotten, C3 kept for the next look
}

// The sync here returns an error although its work was done: the error lists what was passed over.
// Callers therefore cannot read every error from a sync as a sign that nothing was transferred.
TEST_F(DropboxServiceTests, AnUnreadableChangeSetFileIsPassedOverNamedOnceAndTheOthersAreApplied) {
    DropboxInstallation library(folder.filePath(QStringLiteral("library")));
    library.service->setIsEnabled(true);
    const QString damaged = changeSetDropboxPath(serviceRoot, serviceProject, QStringLiteral("C1"));
    QByteArray bytes = *zippedJSONData(makePayload(QStringLiteral("C1")).propertyDictionary());
    // Flips a single bit in the middle of the file. Its name and size stay as they were, so the
    // damage shows when the content is read and not when the file is listed.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x08);
    dropbox.tree->putFile(damaged, bytes);
    dropbox.tree->putFile(changeSetDropboxPath(serviceRoot, serviceProject, QStringLiteral("C2")),
                          *zippedJSONData(makePayload(QStringLiteral("C2")).propertyDictionary()));
    library.listOnce();

    // The sync goes on, brings in the other change set, sends this
    // library's own, and says once what it passed over.
    const auto mine = library.write(QStringLiteral("P2"), {{QStringLiteral("Section:S:title"), QStringLiteral("mine")}});
    const platform::ErrorPointer error = library.sync(mine);
    // A cast of a null pointer gives null, so this one check covers both a sync that reported
    // nothing and one that failed with another kind of error. The message then tells the two
    // apart.
    const auto *passedOver = dynamic_cast<const UnreadableRecordsError *>(error.get());
    ASSERT_TRUE(passedOver) << (error ? error->description().toStdString() : "no error");
    ASSERT_EQ(passedOver->records().size(), 1);
    EXPECT_EQ(passedOver->records().first().file, damaged);
    EXPECT_EQ(passedOver->records().first().zone, serviceProject);
    EXPECT_EQ(library.values(serviceProject).value(QStringLiteral("Section:C2:title")), QStringLiteral("C2"));
    EXPECT_FALSE(library.values(serviceProject).contains(QStringLiteral("Section:C1:title")));
    // The damaged change set leaves the pending list too. If it stayed, each later download would
    // fetch the same unreadable file again.
    EXPECT_TRUE(library.pending(Type::changeSet).isEmpty());
    library.listOnce();
    EXPECT_EQ(library.sync(mine), nullptr) << "told once";
}

// Sends enough change sets to have a bundle made, deletes the single files, and lets a second
// library build the store from the bundle. The date and the bytes show whether value types survive
// the way through it.
TEST_F(DropboxServiceTests, ABundleAloneBringsItsChangeSetsWithTheirValuesToAnotherLibrary) {
    DropboxInstallation here(folder.filePath(QStringLiteral("here")));
    DropboxInstallation there(folder.filePath(QStringLiteral("there")));
    here.service->setIsEnabled(true);
    there.service->setIsEnabled(true);

    // One change set more than a bundle waits for (all of them go into it),
    // with values JSON has no type of its own for.
    auto store = here.write(serviceProject, {{QStringLiteral("Section:S0:date"), QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc())},
                                      {QStringLiteral("Section:S0:data"), QByteArray("\x00\x01\xff", 3)}});
    // This sync sends the first change set, and each round of the loop writes and syncs one more.
    // With a threshold of N that makes N + 1, and syncing once after the loop would not be the
    // same sequence.
    ASSERT_EQ(here.sync(store), nullptr);
    for (int index = 1; index <= CloudServiceManifest::numberOfNewChangeSetsNeededToTriggerBundleGeneration; ++index) {
        here.write(serviceProject, {{QStringLiteral("Section:S%1:title").arg(index), QStringLiteral("Title %1").arg(index)}});
        ASSERT_EQ(here.sync(store), nullptr);
    }
    const QStringList bundleFiles = dropbox.tree->paths(QStringLiteral("/sync/P1/bundles"));
    ASSERT_EQ(bundleFiles.size(), 3) << bundleFiles.join(QLatin1Char(' ')).toStdString();   // the folder, payload, metadata

    // Only the bundle is left to fetch: every change set comes from it.
    for (const QString &path : dropbox.tree->paths(QStringLiteral("/sync/P1")))
        if (path.count(QLatin1Char('/')) == 3 && !path.endsWith(QLatin1String("/blobs")) && !path.endsWith(QLatin1String("/bundles")))
            dropbox.tree->remove(path);
    // The slash count picked the direct children of the store's folder: /sync/P1/C1 has three,
    // while a file inside the bundles folder has four. The single change sets are gone, and the
    // two folders keep their contents.
    there.listOnce();
    ASSERT_EQ(there.download(), nullptr);
    there.settle();
    // Checked first because two empty stores would also compare equal on the next line, and a
    // download that brought nothing would pass.
    ASSERT_FALSE(there.values(serviceProject).isEmpty());
    EXPECT_EQ(there.values(serviceProject), here.values(serviceProject));
    EXPECT_EQ(there.values(serviceProject).value(QStringLiteral("Section:S0:data")).typeId(), QMetaType::QByteArray);
    EXPECT_TRUE(there.pending(Type::changeSet).isEmpty());
}

// The root depends on the identifier of the main bundle: the one ending in .development gets
// /sync-dev, the other one and a build without an identifier get /sync.
TEST_F(DropboxServiceTests, DevelopmentBuildsSyncUnderTheirOwnRoot) {
    const struct {
        const char *bundleIdentifier;   // none: a build without one
        const char *root;
    } cases[] = {
        {nullptr, "/sync"},
        {"com.tarvelo.ondrix", "/sync"},
        {"com.tarvelo.ondrix.development", "/sync-dev"},
    };
    // The main bundle is shared by the whole process. It is kept here and put back after the loop,
    // so that later tests do not run under the last row's identifier.
    const platform::Bundle previous = platform::Bundle::main();
    const QString path = folder.filePath(QStringLiteral("bare"));
    QDir().mkpath(path);
    const auto manager = LibraryManager::create(RootsConfiguration::custom(QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)),
                                                QList<LibraryComponentType>{}, QList<LibraryServiceType>{},
                                                LibraryComponentRegistry());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bundleIdentifier ? c.bundleIdentifier : "none");
        // A new folder for each row, so the row without an identifier really finds no Info.plist
        // and does not pick up one written for another row.
        testsupport::ScratchFolder bundle;
        if (c.bundleIdentifier)
            testsupport::writtenFile(bundle.filePath(QStringLiteral("Info.plist")),
                                     QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                                "<key>CFBundleIdentifier</key><string>")
                                         + c.bundleIdentifier + "</string></dict></plist>\n");
        platform::Bundle::setMain(platform::Bundle::withResourcePrefix(bundle.path()));
        // A new service is made in each round, after the main bundle has been set, so its root is
        // worked out under the bundle of this row. The manager can be shared between the rounds.
        const auto service = std::make_shared<DropboxService>(*manager);
        EXPECT_EQ(service->rootDropboxPath(), QString::fromLatin1(c.root));
        EXPECT_EQ(service->appUrlScheme(), QStringLiteral("db-") + service->appKey());
    }
    platform::Bundle::setMain(previous);
}

TEST_F(DropboxServiceTests, AStoreThatCannotBeMadeYetIsSkippedAndTheOthersApplied) {
    DropboxInstallation library(folder.filePath(QStringLiteral("library")));
    library.service->setIsEnabled(true);
    // P2's only change set waits for a predecessor that has not arrived, so
    // nothing can make P2 yet.
    ChangeSetPayload waiting = makePayload(QStringLiteral("C9"), QStringLiteral("P2"));
    waiting.setPreviousIdentifierOnSameDevice(QStringLiteral("C8"));
    dropbox.tree->putFile(changeSetDropboxPath(serviceRoot, QStringLiteral("P2"), QStringLiteral("C9")),
                          *zippedJSONData(waiting.propertyDictionary()));
    dropbox.tree->putFile(changeSetDropboxPath(serviceRoot, serviceProject, QStringLiteral("C1")),
                          *zippedJSONData(makePayload(QStringLiteral("C1")).propertyDictionary()));
    library.listOnce();
    // The download reports no error although P2 could not be made. A store that is still waiting
    // is a normal state, and treating it as a failure would hold up P1 as well.
    ASSERT_EQ(library.download(), nullptr);
    library.settle();
    EXPECT_EQ(library.values(serviceProject).value(QStringLiteral("Section:C1:title")), QStringLiteral("C1"));
    EXPECT_FALSE(library.stores().storeExists(QStringLiteral("P2")));
    EXPECT_EQ(library.pending(Type::changeSet), QStringList{"P2/C9"});   // kept for when its predecessor comes
}

// Follows a deletion from one library through the marker file to the other. The store must exist
// there first, or its absence at the end would prove nothing.
TEST_F(DropboxServiceTests, AStoreDeletedHereIsMarkedInDropboxAndRemovedThere) {
    DropboxInstallation here(folder.filePath(QStringLiteral("here")));
    DropboxInstallation there(folder.filePath(QStringLiteral("there")));
    here.service->setIsEnabled(true);
    there.service->setIsEnabled(true);
    auto store = here.write(serviceProject, {{QStringLiteral("a"), 1}});
    ASSERT_EQ(here.sync(store), nullptr);
    there.listOnce();
    ASSERT_EQ(there.download(), nullptr);
    there.settle();
    ASSERT_TRUE(there.stores().storeExists(serviceProject));

    // A marker that cannot be written keeps the store pending deletion.
    dropbox.client().failNext(DropboxCall::upload, testdoubles::FakeDropboxClient::networkError(), 1,
                              QStringLiteral("/sync/P1-deleted"));
    // The failed marker upload is reported, and the store's folder is still in Dropbox afterwards.
    // Removing the folder without a marker would leave other libraries no sign that the store was
    // deleted.
    EXPECT_NE(cloudtests::await([&](auto done) { here.service->processDeletion(serviceProject, done); }), nullptr);
    EXPECT_TRUE(dropbox.tree->entry(QStringLiteral("/sync/P1")));
    // The injected failure was for one upload, so this second attempt goes through. It is given no
    // store identifier: the service has to remember by itself that P1 is still pending.
    EXPECT_EQ(cloudtests::await([&](auto done) { here.service->performPendingStoreDeletionsInCloud(done); }), nullptr);
    // The marker's name is the store identifier with -deleted added, and its content is the
    // identifier itself. It lies beside the store's folder and so remains when the folder is
    // removed.
    EXPECT_EQ(dropbox.tree->file(QStringLiteral("/sync/P1-deleted")), QByteArray("P1"));
    EXPECT_FALSE(dropbox.tree->entry(QStringLiteral("/sync/P1")));

    there.listOnce();
    EXPECT_EQ(there.monitor().deletedStoreIdentifiers(), QStringList{serviceProject});
    ASSERT_EQ(there.download(), nullptr);
    there.settle();
    EXPECT_FALSE(there.stores().storeExists(serviceProject));
    // The manifest keeps the store's deleted stage after the store itself has gone, so the
    // deletion can still be recognised when the marker turns up again.
    EXPECT_EQ(there.service->cloudServiceManifest()->manifestEntry(serviceProject)->storeLifeCycleStage(),
              StoreLifeCycleStage::deleted);

    // The marker stays in Dropbox and is listed again (a listing from
    // scratch); with new content of another store the next remote update
    // must not ask for the local delete again.
    EXPECT_TRUE(there.monitor().deletedStoreIdentifiers().isEmpty());
    dropbox.tree->putFile(changeSetDropboxPath(serviceRoot, QStringLiteral("P2"), QStringLiteral("C1")),
                          *zippedJSONData(makePayload(QStringLiteral("C1"), QStringLiteral("P2")).propertyDictionary()));
    // The entries are handed to the monitor directly, as a listing from scratch would bring them:
    // the old marker together with new content. P2 gives the monitor real work, so the marker is
    // not ignored merely because the listing was empty.
    there.monitor().process({QStringLiteral("/sync/P1-deleted"), QStringLiteral("/sync/P2"), QStringLiteral("/sync/P2/C1")},
                            QStringLiteral("again"));
    EXPECT_TRUE(there.monitor().deletedStoreIdentifiers().isEmpty());
    for (const auto &operation : there.service->downloadOperations())
        EXPECT_FALSE(std::dynamic_pointer_cast<DropboxLocalDeleteOperation>(operation));
}
