// Moving a library between cloud services: the user's answers come from a
// scripted presenter, iCloud is the real service over a database in memory,
// and Dropbox is a stand-in that reports what its script says.
#include "LibraryManager/Services/Sync/CloudServiceSwitcher.h"

#include <QDir>
#include <gtest/gtest.h>
#include <optional>
#include "Core/AlertPresenter.h"
#include "Core/FoundationBundle.h"
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "LibraryManager/Services/Sync/CloudKit/CloudKitService.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxService.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Modules/Sync/LibraryManager/Services/Sync/CloudServiceTestSupport.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Support/Platform/MemoryCloudDatabase.h"

using namespace ondrix;
using Preference = CloudServicePreference;
using ActivationCase = DropboxService::ActivationError::Case;

namespace {

// Looks a key up in the same bundle as the code under test, so expected texts follow the current
// language. Keys without arguments take the plain overload, which does no substitution.
QString text(const char *key, const QVariantList &substituting = {}) {
    return substituting.isEmpty() ? orvex::localized(QString::fromLatin1(key), foundationBundle())
                                  : orvex::localized(QString::fromLatin1(key), substituting, foundationBundle());
}

/// Holds every alert until the test answers it, as a user would, later.
class ScriptedPresenter : public AlertPresenter {
public:
    // A modal request is answered at once with 1 and is not recorded, so it would not appear among
    // the messages a test compares.
    int runModal(const AlertRequest &) override { return 1; }
    // Returns without calling the handler, so the code under test has to cope with an answer that
    // comes later. The alert and its handler are appended together, which keeps the two lists
    // aligned.
    void present(const AlertRequest &alert, std::function<void(int)> completionHandler) override {
        shown.append(alert);
        pending.append(std::move(completionHandler));
    }
    /// Chooses the button of that title in the oldest alert still open.
    void answer(const QString &title) {
        // A failed assertion returns from this method only; the calling test carries on, with the
        // alert still unanswered.
        ASSERT_FALSE(pending.isEmpty()) << "no alert open for " << title.toStdString();
        // Answered alerts stay in the history but lose their handler, so the difference is the
        // number already answered. With three shown and two pending, the oldest open one is at
        // index 1. This holds only while alerts are answered in order.
        const qsizetype alert = shown.size() - pending.size();
        // The handler expects a button's position, not its title, so the title is looked up in
        // that alert's own button list.
        const qsizetype index = shown.at(alert).buttons.indexOf(title);
        ASSERT_GE(index, 0) << title.toStdString();
        // The handler is taken out of the list before it runs, so both lists are consistent if it
        // presents another alert right away.
        pending.takeFirst()(int(index));
    }
    // Covers answered and open alerts alike, in the order they were presented.
    [[nodiscard]] QStringList messages() const {
        QStringList result;
        for (const AlertRequest &alert : shown)
            result.append(alert.message);
        return result;
    }

    // The full history, which only grows; pending holds the handlers of the last alerts in it,
    // those still waiting for an answer.
    QList<AlertRequest> shown;
    QList<std::function<void(int)>> pending;
};

/// A Dropbox service that links and unlinks as its script says, reporting
/// on the main queue as the real one does.
class ScriptedDropboxService : public DropboxService {
public:
    explicit ScriptedDropboxService(LibraryManager &manager) : DropboxService(manager) {}

    [[nodiscard]] QString cloudServiceName() const override { return QStringLiteral("Dropbox Service"); }
    [[nodiscard]] QString cloudServiceHumanReadableName() const override { return QStringLiteral("DropboxService.db"); }
    // This and the other transfer methods return no operations, so enabling the service starts no
    // real traffic. Only removal, linking and unlinking follow a script.
    Operations prepareForUploadOperations(Store &) override { return {}; }
    Operations uploadOperations(const QList<ChangeSetPayload> &, Store &, const QString &,
                                const MissingChangeSetFilter &) override {
        return {};
    }
    Operations uploadOperations(const QStringList &, Store &) override { return {}; }
    Operations downloadOperations() override { return {}; }
    Operations deletionOperations(const QString &) override { return {}; }
    Operations removeAllStoresFromCloudOperations() override {
        // Noted when the operations are asked for, not when they run, so the journal shows the
        // order of the requests.
        journal.append(QStringLiteral("removeAll"));
        // Copied so that the operation does not refer back to the service, and so that changing
        // the script later does not alter an operation already handed out.
        const bool fails = removalFails;
        auto operation = std::make_shared<orvex::AsynchronousOperation>([fails](const orvex::AsynchronousOperation::EndCallback &end) {
            end(fails ? cloudtests::cloudError(QStringLiteral("removeAll")) : nullptr);
        });
        // As the real one: disabling the service right after does not stop it.
        operation->setIsInterruptable(false);
        return {operation};
    }

    // Follows the script in three steps: note the call, settle the enabled state, then post the
    // result. The completion is not called from inside this method, so callers see the same order
    // as with a result that arrives later.
    void activate(QObject *, ActivationCompletion completion) override {
        journal.append(QStringLiteral("activate"));
        std::shared_ptr<const ActivationError> error;
        // This case carries a code and a description, so it is built by its own factory function;
        // the others are made from the case alone.
        if (activationResult == ActivationCase::failedAuthentication)
            error = std::make_shared<ActivationError>(
                ActivationError::failedAuthentication(QStringLiteral("access_denied"), QStringLiteral("The user said no")));
        else if (activationResult)
            error = std::make_shared<ActivationError>(*activationResult);
        // The service is enabled before the completion is posted, so the completion already finds
        // it on. A failed link leaves the state as it was.
        if (!error)
            setIsEnabled(true);
        // Both values are captured by copy because the posted block runs after this method has
        // returned.
        platform::OperationQueue::main()->addOperation([completion, error] { completion(error); });
    }
    // The counterpart of activate: the attempt is noted even if it fails, and a failure leaves the
    // service enabled, as it is then still linked.
    void deactivate(ErrorCompletion completion) override {
        journal.append(QStringLiteral("deactivate"));
        const platform::ErrorPointer error = deactivationFails ? cloudtests::cloudError(QStringLiteral("unlink")) : nullptr;
        if (!error)
            setIsEnabled(false);
        platform::OperationQueue::main()->addOperation([completion, error] { completion(error); });
    }

    // Empty means that linking succeeds; otherwise it names the error to report.
    std::optional<ActivationCase> activationResult;
    bool deactivationFails = false;
    bool removalFails = false;
    // The requests in the order they came, so that a test can check that removal is asked for
    // before unlinking and that no other step was tried.
    QStringList journal;
};

/// A library whose services are iCloud and the Dropbox stand-in, either left
/// out on request.
class SwitchingLibrary {
public:
    // The order matters: the folder must exist and the factories must be registered before the
    // manager is created, and the in-memory database is set between setup and awake, so that the
    // service has it before the library starts.
    SwitchingLibrary(const QString &rootPath, bool withCloudKit, bool withDropbox) {
        // Also creates the root folder itself, as mkpath makes every missing parent.
        QDir().mkpath(rootPath + QStringLiteral("/Stores"));
        LibraryComponentRegistry registry = cloudtests::recordingRegistry();
        // These two factories replace whatever the registry holds for these services: iCloud gets
        // the real class, Dropbox the scripted one.
        registry.setServiceFactory(LibraryServiceType::cloudKitService,
                                   [](LibraryManager &m) { return std::make_shared<CloudKitService>(m); });
        registry.setServiceFactory(LibraryServiceType::dropboxService,
                                   [](LibraryManager &m) { return std::make_shared<ScriptedDropboxService>(m); });
        // A service left out of this list makes the manager return null for it, which is how the
        // tests stage a library without iCloud or without Dropbox.
        QList<LibraryServiceType> services;
        if (withCloudKit)
            services.append(LibraryServiceType::cloudKitService);
        if (withDropbox)
            services.append(LibraryServiceType::dropboxService);
        manager = LibraryManager::create(
            RootsConfiguration::custom(QUrl::fromLocalFile(rootPath), QUrl::fromLocalFile(rootPath)),
            QList<LibraryComponentType>{LibraryComponentType::storeManager, LibraryComponentType::changeSetManager,
                                        LibraryComponentType::revisionManager},
            services, registry);
        manager->setup();
        // Named after set-up, which points the service at its container.
        if (const auto cloudKit = manager->cloudKitService())
            cloudKit->setDatabase(cloud);
        // Comes after the database is in place, so that nothing started from here on reaches for
        // another one.
        manager->awake();
        manager->start(false);
    }
    ~SwitchingLibrary() {
        // Lets queued operations finish first, because they may still use the library that is
        // about to be torn down.
        settle();
        manager->tearDown();
    }
    // Waits for the primary and then the cloud queue of each service present, at most 20 seconds
    // for each queue. The main queue is run while waiting, since operations may need blocks posted
    // there in order to finish; simply blocking this thread could stall them.
    void settle() const {
        for (const std::shared_ptr<CloudService> &service :
             {std::shared_ptr<CloudService>(manager->cloudKitService()), std::shared_ptr<CloudService>(dropbox())})
            if (service)
                for (const auto &queue : {service->primaryOperationQueue(), service->cloudOperationQueue()})
                    platform::DispatchQueue::main()->runUntil([&queue] { return queue->operationCount() == 0; },
                                                               std::chrono::seconds(20));
    }
    // Null when the library was made without Dropbox, so callers check it before use.
    [[nodiscard]] std::shared_ptr<ScriptedDropboxService> dropbox() const {
        return std::dynamic_pointer_cast<ScriptedDropboxService>(manager->dropboxService());
    }

    // Declared before the manager, so it is ready when the constructor body hands it to the
    // service, and it is released after the manager. Tests also read it directly to see what is
    // left in the cloud, even when the iCloud service was left out.
    std::shared_ptr<testdoubles::MemoryCloudDatabase> cloud = std::make_shared<testdoubles::MemoryCloudDatabase>();
    std::shared_ptr<LibraryManager> manager;
};

class CloudServiceSwitcherTests : public ::testing::Test {
protected:
    void TearDown() override {
        // Registered defaults outlive the test; take them back.
        Preferences::registerDefault(QVariant(), cloudServicePreference::cloudKitSyncIsEnabledKey());
        Preferences::registerDefault(QVariant(), cloudServicePreference::dropboxSyncIsEnabledKey());
    }

    // Keeps saved preferences apart from other tests. It does not cover registered defaults, which
    // is why TearDown resets those by hand.
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
};

// Counts the calls as well as keeping the answer, so a completion that runs twice is noticed.
struct Outcome {
    int calls = 0;
    bool changed = false;
};

} // namespace

TEST_F(CloudServiceSwitcherTests, PreferenceReadsTheFlagsWithICloudFirstAndRegisteredDefaultsUntilSaved) {
    // With neither flag set, the answer is none.
    EXPECT_EQ(cloudServicePreference::retrieve(), Preference::none);
    cloudServicePreference::save(Preference::dropbox);
    EXPECT_EQ(cloudServicePreference::retrieve(), Preference::dropbox);
    // Set directly, past save, because save would not leave both flags on. The Dropbox flag is
    // still on from the line above.
    Preferences::set(true, cloudServicePreference::cloudKitSyncIsEnabledKey());
    EXPECT_EQ(cloudServicePreference::retrieve(), Preference::cloudKit);   // both flags on
    // Has to turn off both flags, not just the one that took precedence, or Dropbox would
    // reappear.
    cloudServicePreference::save(Preference::none);
    EXPECT_EQ(Preferences::boolValue(cloudServicePreference::cloudKitSyncIsEnabledKey()), false);
    EXPECT_EQ(Preferences::boolValue(cloudServicePreference::dropboxSyncIsEnabledKey()), false);
    EXPECT_EQ(cloudServicePreference::retrieve(), Preference::none);

    // A fresh install: nothing saved, so the registered default answers.
    librarytests::ScratchDefaults fresh;
    cloudServicePreference::registerAsDefault(Preference::cloudKit);
    EXPECT_EQ(cloudServicePreference::retrieve(), Preference::cloudKit);
    // The registered default still says iCloud, and iCloud wins when both flags are on. Saving
    // Dropbox must therefore also store an explicit off for iCloud, or the next read would still
    // give iCloud.
    cloudServicePreference::save(Preference::dropbox);
    EXPECT_EQ(cloudServicePreference::retrieve(), Preference::dropbox);

    EXPECT_EQ(cloudServicePreference::allCases(),
              (QList<Preference>{Preference::none, Preference::cloudKit, Preference::dropbox}));
    for (const Preference preference : cloudServicePreference::allCases()) {
        EXPECT_EQ(fromRawValue(std::type_identity<Preference>(), rawValue(preference)), preference);
        // A text missing from the string table comes back as its key, so a name that starts with
        // the key's prefix has not been translated.
        EXPECT_FALSE(cloudServicePreference::displayedString(preference).startsWith(QStringLiteral("services.")));
    }
    EXPECT_EQ(fromRawValue(std::type_identity<Preference>(), 3), std::nullopt);
}

// Each row runs one change on a library of its own and checks the answer, the saved preference,
// both services, the cloud and the alerts. Cancelling changes nothing. A failed removal is
// reported but does not stop the switch. If linking Dropbox fails after iCloud was left, the
// result is none, as iCloud is already off and is not turned back on. If unlinking Dropbox fails,
// Dropbox stays chosen.
TEST_F(CloudServiceSwitcherTests, EachEdgeAsksAndActsAsTheUserAnswers) {
    const QString iCloud = cloudServicePreference::displayedString(Preference::cloudKit);
    const QString dropboxName = cloudServicePreference::displayedString(Preference::dropbox);
    // The question names the service being left, not the one being chosen, so a change that starts
    // from none asks nothing.
    const QString leaveICloud = text("services.removeOndrixDataFromCloudServiceMessage", {iCloud});
    const QString leaveDropbox = text("services.removeOndrixDataFromCloudServiceMessage", {dropboxName});
    // Fields with a default may be left out of a row; the others are the results that each row
    // must state. The named initialisers have to follow the order of declaration, so moving a
    // field here means moving it in the rows too.
    const struct Case {
        const char *name;
        Preference from;
        Preference to;
        const char *answer;   // the button chosen in the confirmation, if one is shown
        bool withCloudKit = true;
        bool withDropbox = true;
        bool appInstalled = true;
        bool removalFails = false;
        bool deactivationFails = false;
        // Empty means that linking succeeds, so rows that expect an error have to name it.
        std::optional<ActivationCase> activation = std::nullopt;
        // What follows
        bool changed;
        // The preference saved at the end, which differs from both ends of the change when iCloud
        // was left but Dropbox could not be linked.
        Preference preference;
        bool cloudKitEnabled;
        bool dropboxEnabled;
        // Whether the in-memory iCloud database has no zones left. Removing data from Dropbox must
        // leave it untouched, so the rows that leave Dropbox expect false.
        bool cloudEmptied;
        // Every message in the order shown, question first and notices after it. The comparison is
        // exact, so an extra alert fails the row.
        QStringList alerts = {};
        QStringList dropboxJournal = {};
    } cases[] = {
        {.name = "equal", .from = Preference::cloudKit, .to = Preference::cloudKit, .answer = nullptr, .changed = true,
         .preference = Preference::cloudKit, .cloudKitEnabled = true, .dropboxEnabled = false, .cloudEmptied = false},
        {.name = "none to iCloud", .from = Preference::none, .to = Preference::cloudKit, .answer = nullptr, .changed = true,
         .preference = Preference::cloudKit, .cloudKitEnabled = true, .dropboxEnabled = false, .cloudEmptied = false},
        {.name = "none to iCloud, no iCloud", .from = Preference::none, .to = Preference::cloudKit, .answer = nullptr, .withCloudKit = false,
         .changed = false, .preference = Preference::none, .cloudKitEnabled = false, .dropboxEnabled = false,
         .cloudEmptied = false},
        {.name = "iCloud to none, keep", .from = Preference::cloudKit, .to = Preference::none, .answer = "services.keepDataButton", .changed = true,
         .preference = Preference::none, .cloudKitEnabled = false, .dropboxEnabled = false, .cloudEmptied = false,
         .alerts = {leaveICloud}},
        {.name = "iCloud to none, remove", .from = Preference::cloudKit, .to = Preference::none, .answer = "services.removeDataButton", .changed = true,
         .preference = Preference::none, .cloudKitEnabled = false, .dropboxEnabled = false, .cloudEmptied = true,
         .alerts = {leaveICloud}},
        {.name = "iCloud to Dropbox, cancel", .from = Preference::cloudKit, .to = Preference::dropbox, .answer = "alert.cancelButton",
         .changed = false, .preference = Preference::cloudKit, .cloudKitEnabled = true, .dropboxEnabled = false,
         .cloudEmptied = false, .alerts = {leaveICloud}},
        {.name = "iCloud to Dropbox, removal fails", .from = Preference::cloudKit, .to = Preference::dropbox, .answer = "services.removeDataButton",
         .removalFails = true, .changed = true, .preference = Preference::dropbox, .cloudKitEnabled = false,
         .dropboxEnabled = true, .cloudEmptied = false,
         .alerts = {leaveICloud, text("services.failedToRemoveDataMessage", {iCloud})},
         .dropboxJournal = {QStringLiteral("activate")}},
        {.name = "none to Dropbox, not installed", .from = Preference::none, .to = Preference::dropbox, .answer = nullptr, .appInstalled = false,
         .changed = false, .preference = Preference::none, .cloudKitEnabled = false, .dropboxEnabled = false,
         .cloudEmptied = false, .alerts = {text("services.dropboxAppIsNotInstalledMessage")}},
        {.name = "none to Dropbox, no Dropbox", .from = Preference::none, .to = Preference::dropbox, .answer = nullptr, .withDropbox = false,
         .changed = false, .preference = Preference::none, .cloudKitEnabled = false, .dropboxEnabled = false,
         .cloudEmptied = false},
        {.name = "iCloud to Dropbox, keep, linking busy", .from = Preference::cloudKit, .to = Preference::dropbox, .answer = "services.keepDataButton",
         .activation = ActivationCase::busy, .changed = false, .preference = Preference::none,
         .cloudKitEnabled = false, .dropboxEnabled = false, .cloudEmptied = false,
         .alerts = {leaveICloud, text("services.dropboxActivationOngoingMessage")},
         .dropboxJournal = {QStringLiteral("activate")}},
        {.name = "none to Dropbox, canceled by user", .from = Preference::none, .to = Preference::dropbox, .answer = nullptr,
         .activation = ActivationCase::canceledByUser, .changed = false, .preference = Preference::none,
         .cloudKitEnabled = false, .dropboxEnabled = false, .cloudEmptied = false,
         .alerts = {text("services.dropboxActivationCanceledMessage")}, .dropboxJournal = {QStringLiteral("activate")}},
        {.name = "none to Dropbox, canceled by the system", .from = Preference::none, .to = Preference::dropbox, .answer = nullptr,
         .activation = ActivationCase::canceledByOS, .changed = false, .preference = Preference::none,
         .cloudKitEnabled = false, .dropboxEnabled = false, .cloudEmptied = false,
         .alerts = {text("services.dropboxActivationFailedMessage")}, .dropboxJournal = {QStringLiteral("activate")}},
        {.name = "none to Dropbox, authentication fails", .from = Preference::none, .to = Preference::dropbox, .answer = nullptr,
         .activation = ActivationCase::failedAuthentication, .changed = false, .preference = Preference::none,
         .cloudKitEnabled = false, .dropboxEnabled = false, .cloudEmptied = false,
         .alerts = {text("services.dropboxActivationFailedMessage")}, .dropboxJournal = {QStringLiteral("activate")}},
        {.name = "Dropbox to iCloud, keep", .from = Preference::dropbox, .to = Preference::cloudKit, .answer = "services.keepDataButton",
         .changed = true, .preference = Preference::cloudKit, .cloudKitEnabled = true, .dropboxEnabled = false,
         .cloudEmptied = false, .alerts = {leaveDropbox}, .dropboxJournal = {QStringLiteral("deactivate")}},
        {.name = "Dropbox to iCloud, remove", .from = Preference::dropbox, .to = Preference::cloudKit, .answer = "services.removeDataButton",
         .changed = true, .preference = Preference::cloudKit, .cloudKitEnabled = true, .dropboxEnabled = false,
         .cloudEmptied = false, .alerts = {leaveDropbox},
         .dropboxJournal = {QStringLiteral("removeAll"), QStringLiteral("deactivate")}},
        {.name = "Dropbox to none, unlinking fails", .from = Preference::dropbox, .to = Preference::none, .answer = "services.keepDataButton",
         .deactivationFails = true, .changed = false, .preference = Preference::dropbox, .cloudKitEnabled = false,
         .dropboxEnabled = true, .cloudEmptied = false,
         .alerts = {leaveDropbox, text("services.cancelDropboxFailedMessage")},
         .dropboxJournal = {QStringLiteral("deactivate")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New for each row, so that a preference saved by the previous one is not read here.
        librarytests::ScratchDefaults scratch;
        // The folder is named after the row, so names must be unique or two libraries would share
        // their files.
        SwitchingLibrary library(folder.filePath(QString::fromLatin1(c.name)), c.withCloudKit, c.withDropbox);
        // One zone is put in the cloud beforehand; without it, an untouched cloud would look the
        // same as an emptied one.
        library.cloud->saveZones({platform::CKRecordZoneID{QStringLiteral("P1")}});
        // Makes the deletion of zones fail in the iCloud database. The flag is also passed to the
        // Dropbox service below, so it applies to whichever service the row leaves.
        if (c.removalFails)
            library.cloud->injectFailure(platform::CKError::Code::networkFailure, 1, QStringLiteral("deleteZones"));
        // The saved preference and the enabled flags of both services are brought into line with
        // the starting point before the switcher exists, as they would be in a running library.
        cloudServicePreference::save(c.from);
        if (const auto cloudKit = library.manager->cloudKitService())
            cloudKit->setIsEnabled(c.from == Preference::cloudKit);
        if (const auto dropbox = library.dropbox()) {
            dropbox->setIsEnabled(c.from == Preference::dropbox);
            dropbox->activationResult = c.activation;
            dropbox->deactivationFails = c.deactivationFails;
            dropbox->removalFails = c.removalFails;
        }
        auto presenter = std::make_shared<ScriptedPresenter>();
        const auto switcher = CloudServiceSwitcher::create(library.manager, presenter);
        // Set by the test so that the result does not depend on what is installed on the machine.
        switcher->setDropboxAppIsInstalled(c.appInstalled);

        // Shared with the completion, so a call that arrives after this pass of the loop, or after
        // an assertion has ended the test, still writes to live memory.
        auto outcome = std::make_shared<Outcome>();
        switcher->change(c.from, c.to, [outcome](bool changed) {
            ++outcome->calls;
            outcome->changed = changed;
        });
        // Rows without an answer expect no question; if one were shown, nobody would answer it and
        // the wait below would fail.
        if (c.answer) {
            EXPECT_EQ(outcome->calls, 0);   // the question comes first
            // The alert is posted to the main queue, so it can't be answered straight after the
            // call.
            ASSERT_TRUE(cloudtests::runUntil([&] { return !presenter->pending.isEmpty(); }));
            presenter->answer(text(c.answer));
        }
        ASSERT_TRUE(cloudtests::runUntil([&] { return outcome->calls > 0; }));
        // Notices are posted on their own; wait for the ones expected.
        cloudtests::runUntil([&] { return presenter->shown.size() >= c.alerts.size(); });
        // The completion may arrive while work is still queued, so the queues are emptied before
        // the state is compared.
        library.settle();
        // The condition is never met, so this just runs the main queue for 20 milliseconds. That
        // gives an unwanted second completion or an extra alert the chance to turn up before the
        // exact checks.
        platform::DispatchQueue::main()->runUntil([] { return false; }, std::chrono::milliseconds(20));

        EXPECT_EQ(outcome->calls, 1);
        EXPECT_EQ(outcome->changed, c.changed);
        EXPECT_EQ(cloudServicePreference::retrieve(), c.preference);
        if (const auto cloudKit = library.manager->cloudKitService()) {
            EXPECT_EQ(cloudKit->isEnabled(), c.cloudKitEnabled);
        }
        if (const auto dropbox = library.dropbox()) {
            EXPECT_EQ(dropbox->isEnabled(), c.dropboxEnabled);
            // An empty journal matters too: when the app is not installed, or the user cancels the
            // question, linking must not even be attempted.
            EXPECT_EQ(dropbox->journal, c.dropboxJournal);
        }
        // Holds for rows without the iCloud service as well, since the database belongs to the
        // library object and keeps its zone.
        EXPECT_EQ(library.cloud->zones().isEmpty(), c.cloudEmptied);
        EXPECT_EQ(presenter->messages(), c.alerts);
        // Covers the buttons and the information text too, which the rows do not spell out. A text
        // that still looks like a key has no translation.
        for (const AlertRequest &alert : presenter->shown)
            for (const QString &shown : QStringList{alert.message, alert.information} + alert.buttons)
                EXPECT_FALSE(shown.startsWith(QStringLiteral("services.")) || shown.startsWith(QStringLiteral("alert.")))
                    << shown.toStdString();
    }
}

TEST_F(CloudServiceSwitcherTests, TheConfirmationNamesBothServicesAndOffersRemoveCancelKeepInOrder) {
    SwitchingLibrary library(folder.filePath(QStringLiteral("library")), true, true);
    auto presenter = std::make_shared<ScriptedPresenter>();
    const auto switcher = CloudServiceSwitcher::create(library.manager, presenter);
    const QString iCloud = cloudServicePreference::displayedString(Preference::cloudKit);
    const QString dropboxName = cloudServicePreference::displayedString(Preference::dropbox);
    // The order is part of the contract, because the presenter reports a button by its position.
    // Moving one would turn a cancel into a removal unless the handler changed with it.
    const QStringList buttons{text("services.removeDataButton"), text("alert.cancelButton"), text("services.keepDataButton")};
    // Captured by reference, which works only because both questions are answered before the test
    // returns.
    int calls = 0;

    // The second change is asked for while the first still waits for its answer; both questions
    // must appear, in the order of the calls.
    switcher->change(Preference::cloudKit, Preference::dropbox, [&calls](bool) { ++calls; });
    switcher->change(Preference::cloudKit, Preference::none, [&calls](bool) { ++calls; });
    EXPECT_TRUE(presenter->shown.isEmpty());   // shown from the main queue, later
    ASSERT_TRUE(cloudtests::runUntil([&] { return presenter->shown.size() == 2; }));

    const AlertRequest toDropbox = presenter->shown.at(0);
    EXPECT_EQ(toDropbox.buttons, buttons);
    // The new service is substituted first and the old one second. The check below on their
    // positions guards against a text that swaps the two names.
    EXPECT_EQ(toDropbox.information, text("services.needToDisableOldCloudServiceInfo", {dropboxName, iCloud}));
    EXPECT_LT(toDropbox.information.indexOf(dropboxName), toDropbox.information.indexOf(iCloud));
    const AlertRequest toNone = presenter->shown.at(1);
    EXPECT_EQ(toNone.buttons, buttons);
    // Turning sync off has no new service to name, so this text takes only the one being left.
    EXPECT_EQ(toNone.information, text("services.disableCloudServiceInfo", {iCloud}));
    EXPECT_TRUE(toNone.information.contains(iCloud));

    // Each call answers the oldest open question, so the first cancels the move to Dropbox and the
    // second the move to none.
    presenter->answer(text("alert.cancelButton"));
    presenter->answer(text("alert.cancelButton"));
    // There is no wait before this check: cancelling has to run the completion from within the
    // answer itself.
    EXPECT_EQ(calls, 2);
}

// With nobody to ask, the switcher must behave as if the user had cancelled: it reports no change
// and leaves the preference, the service and the cloud data as they were.
TEST_F(CloudServiceSwitcherTests, WithoutAPresenterTheCautiousAnswerIsTaken) {
    SwitchingLibrary library(folder.filePath(QStringLiteral("library")), true, true);
    cloudServicePreference::save(Preference::cloudKit);
    library.manager->cloudKitService()->setIsEnabled(true);
    // Gives the cloud something to lose, so that the last check can show that no data was removed.
    library.cloud->saveZones({platform::CKRecordZoneID{QStringLiteral("P1")}});
    const auto switcher = CloudServiceSwitcher::create(library.manager, nullptr);
    // Starts empty so that a completion which has not run yet can be told from one that reported
    // false.
    std::optional<bool> result;
    switcher->change(Preference::cloudKit, Preference::none, [&result](bool changed) { result = changed; });
    // The result may come through the main queue even though no alert is shown, so the test waits
    // for it.
    ASSERT_TRUE(cloudtests::runUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(cloudServicePreference::retrieve(), Preference::cloudKit);
    EXPECT_TRUE(library.manager->cloudKitService()->isEnabled());
    EXPECT_FALSE(library.cloud->zones().isEmpty());
}
