/*
 * Drives a library manager through its states, from setup to tearDown, and checks which components
 * and services are visited, in what order, and where a failure leaves the manager. Stubs note
 * their visits in a shared journal, and onCreate plants a failure in a stub chosen by name; it
 * must be set before setup, the step that creates the stubs. An ordinary error in setup, awake,
 * start or tearDown comes out wrapped, a state error quietly ends that step's visits, and a failed
 * suspend or unsuspend is logged while the others go on. Later tests cover default lists,
 * factories and the suppression of undo registration.
 */
#include "LibraryManager/LibraryManager.h"
#include <atomic>
#include <thread>
#include <vector>

#include "LibraryManager/Components/ContactsManager/ContactsManager.h"
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/Services/Sync/CloudKit/CloudKitService.h"
#include "LibraryTestSupport.h"

using namespace ondrix;
using namespace librarytests;
using S = LibraryComponentState;
using C = LibraryComponentType;
using V = LibraryServiceType;

namespace {

// Managers made here share one set of stubs and one journal, so a test that needs an unmixed
// journal for a second manager brings its own StubFactories.
class LibraryManagerLifecycleTests : public ::testing::Test {
protected:
    [[nodiscard]] QUrl root() const { return QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Library"))); }

    // The optionals carry a distinction: nullopt asks for the default kinds, while an empty list
    // asks for none.
    std::shared_ptr<LibraryManager> makeManager(const std::optional<QList<C>> &components,
                                                const std::optional<QList<V>> &services) {
        return LibraryManager::create(RootsConfiguration::custom(root(), root()), components, services, stubs.registry());
    }

    // Three components and three services, listed in the order that the upward list expects.
    // Changing one without the other breaks the order checks.
    std::shared_ptr<LibraryManager> makeStandardManager() {
        return makeManager(QList<C>{C::storeManager, C::changeSetManager, C::contactsManager},
                           QList<V>{V::uiDatabase, V::fullTextSearchService, V::undoService});
    }

    // Waits for the name lookup that awake starts, so it cannot finish in the middle of a later
    // step of the test.
    static void awaken(const std::shared_ptr<LibraryManager> &manager) {
        manager->awake();
        settleDeviceNameRefresh(manager);
    }

    testsupport::ScratchFolder scratch;
    StubFactories stubs;
};

// The visiting order of setup, awake, start and unsuspend: components as listed, then services as
// listed.
const QStringList upward = {QStringLiteral("storeManager"), QStringLiteral("changeSetManager"),
                            QStringLiteral("contactsManager"), QStringLiteral("uiDatabase"),
                            QStringLiteral("fullTextSearchService"), QStringLiteral("undoService")};
// The order of suspend, waiting and tearDown. It is not the upward list read backwards: each group
// is reversed on its own and components still come first, so contactsManager leads and uiDatabase
// is last. A full reversal would begin with undoService.
const QStringList downward = {QStringLiteral("contactsManager"), QStringLiteral("changeSetManager"),
                              QStringLiteral("storeManager"), QStringLiteral("undoService"),
                              QStringLiteral("fullTextSearchService"), QStringLiteral("uiDatabase")};

/// A CloudKit service that only records the container it was given.
class RecordingCloudKitService : public CloudKitService {
public:
    // The manager is held by reference, so the service must not be used after the manager is gone.
    explicit RecordingCloudKitService(LibraryManager &manager) : CloudKitService(manager), m_manager(manager) {}
    [[nodiscard]] LibraryManager &libraryManager() const override { return m_manager; }
    [[nodiscard]] S state() const override { return m_state; }
    // The steps set the new state without checking the old one, so this service does not refuse a
    // step taken out of order.
    void setup() override { m_state = S::setUp; }
    void awake() override { m_state = S::awake; }
    void start(bool inSuspendedState) override { m_state = inSuspendedState ? S::suspended : S::started; }
    void suspend() override { m_state = S::suspended; }
    void unsuspend() override { m_state = S::started; }
    void waitUntilFinished() override {}
    void tearDown() override { m_state = S::tornDown; }
    // The handler is called before this returns, with null as its argument, so a caller must be
    // ready for completion inside its own call.
    void processUpdate(const std::shared_ptr<Store> &, const StoreUpdateInfo &, CompletionHandler handler) override {
        handler(nullptr);
    }
    void processDeletion(const QString &, CompletionHandler handler) override { handler(nullptr); }
    [[nodiscard]] QSet<QString> identifiersOfStoresUploadingForOnlyTheLocalDevice() const override { return {}; }
    void setIdentifiersOfStoresUploadingForOnlyTheLocalDevice(const QSet<QString> &) override {}
    void interruptProcessing() override {}
    void uploadAllStoresIfNecessary() override {}
    [[nodiscard]] QString ubiquityContainerIdentifier() const override { return m_identifier; }
    void setUbiquityContainerIdentifier(const QString &identifier) override { m_identifier = identifier; }

private:
    LibraryManager &m_manager;
    S m_state = S::uninitialized;
    // Changed by the setter alone, which lets a test see what the manager passed in.
    QString m_identifier;
};

} // namespace

TEST_F(LibraryManagerLifecycleTests, VisitsComponentsBeforeServicesAndInReverseOnTheWayDown) {
    const auto manager = makeStandardManager();
    manager->setup();
    // The journal is filtered by step name, so these comparisons do not disturb each other
    // although all visits land in one journal.
    EXPECT_EQ(stubs.journal->names(QStringLiteral("setup")), upward);
    EXPECT_EQ(manager->state(), S::setUp);

    awaken(manager);
    EXPECT_EQ(stubs.journal->names(QStringLiteral("awake")), upward);
    manager->start(false);
    EXPECT_EQ(stubs.journal->names(QStringLiteral("start")), upward);
    EXPECT_EQ(manager->state(), S::started);

    manager->suspend();
    EXPECT_EQ(stubs.journal->names(QStringLiteral("suspend")), downward);
    EXPECT_EQ(manager->state(), S::suspended);
    manager->unsuspend();
    EXPECT_EQ(stubs.journal->names(QStringLiteral("unsuspend")), upward);
    EXPECT_EQ(manager->state(), S::started);
    // Waiting changes no state. It is done while the manager is started, and tear-down follows
    // directly.
    manager->waitUntilFinished();
    EXPECT_EQ(stubs.journal->names(QStringLiteral("wait")), downward);
    manager->tearDown();
    EXPECT_EQ(stubs.journal->names(QStringLiteral("tearDown")), downward);
    EXPECT_EQ(manager->state(), S::tornDown);
    // The registries keep their entries.
    EXPECT_EQ(manager->components().size(), 3u);
    EXPECT_EQ(manager->services().size(), 3u);
}

// An illegal step throws LibraryComponentStateError itself, without the wrapping given to
// component failures, and leaves the state as it was. The exception is unsuspend on a started
// manager, which returns without doing anything.
TEST_F(LibraryManagerLifecycleTests, StepsInTheWrongStateThrowUnwrappedOrDoNothing) {
    const auto manager = makeStandardManager();
    EXPECT_THROW(manager->suspend(), LibraryComponentStateError);   // never started
    manager->setup();
    EXPECT_THROW(manager->setup(), LibraryComponentStateError);
    // The refused second setup stops before visiting anything: the journal holds six entries, not
    // twelve.
    EXPECT_EQ(stubs.journal->names(QStringLiteral("setup")).size(), upward.size());   // visited once only
    awaken(manager);
    EXPECT_THROW(manager->awake(), LibraryComponentStateError);

    // A suspended start leads directly to suspended, so both a further suspend and a second start
    // are refused below, while unsuspend is allowed.
    manager->start(true);
    EXPECT_EQ(manager->state(), S::suspended);
    EXPECT_THROW(manager->suspend(), LibraryComponentStateError);   // already suspended
    EXPECT_THROW(manager->start(false), LibraryComponentStateError);
    manager->unsuspend();
    EXPECT_EQ(manager->state(), S::started);
    // Counts the entries of all steps, so an unexpected visit of whatever kind would show up in
    // the comparison.
    const qsizetype visits = stubs.journal->snapshot().size();
    manager->unsuspend();   // started: nothing to do, nothing visited
    EXPECT_EQ(stubs.journal->snapshot().size(), visits);
    EXPECT_EQ(manager->state(), S::started);

    manager->tearDown();
    EXPECT_THROW(manager->tearDown(), LibraryComponentStateError);
    EXPECT_EQ(manager->state(), S::tornDown);
}

// Tear-down is accepted even from the uninitialized state. Components are created during setup, so
// there is nothing yet to visit.
TEST_F(LibraryManagerLifecycleTests, TearDownOfANeverSetUpManagerVisitsNothing) {
    const auto manager = makeStandardManager();
    manager->tearDown();
    EXPECT_EQ(manager->state(), S::tornDown);
    EXPECT_TRUE(stubs.journal->snapshot().isEmpty());
}

// Each case plants the same error in the middle component and fails one step. The wrapper must
// carry that step's text, the domain of the manager and the code of the cause, and keep the cause
// itself as underlying error.
TEST_F(LibraryManagerLifecycleTests, ComponentFailuresAreWrappedWithTheStepsText) {
    const struct {
        const char *step;
        QString text;
        // The state of the unfinished step: a failure neither completes the step nor returns to
        // the state before it.
        S stateAfter;
    } cases[] = {
        {"setup", QStringLiteral("Could not set up the Ondrix library at path %1 because of error: disk on fire"), S::settingUp},
        {"awake", QStringLiteral("Could not awaken up the Ondrix library: disk on fire"), S::awaking},
        {"start", QStringLiteral("Could not start up the Ondrix library: disk on fire"), S::starting},
        {"tearDown", QStringLiteral("Could not tear down the Ondrix library: disk on fire"), S::tearingDown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        StubFactories factories;
        const QString step = QString::fromLatin1(c.step);
        // The callback captures step by reference, which holds because the stubs are created and
        // used within this round of the loop.
        factories.onCreate = [&](StubBehaviour &behaviour) {
            if (behaviour.m_name == QStringLiteral("changeSetManager"))
                behaviour.failStep(step, StepFailure::error, QStringLiteral("disk on fire"));
        };
        testsupport::ScratchFolder folder;
        const QUrl libraryRoot = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Library")));
        const auto manager = LibraryManager::create(RootsConfiguration::custom(libraryRoot, libraryRoot),
                                                    QList<C>{C::storeManager, C::changeSetManager, C::contactsManager},
                                                    QList<V>{V::uiDatabase}, factories.registry());
        // Turns a step name into the call. Names other than the first three end in tearDown, so a
        // new case needs a branch here.
        const auto runStep = [&](const char *name) {
            const QString stepName = QString::fromLatin1(name);
            if (stepName == QStringLiteral("setup"))
                manager->setup();
            else if (stepName == QStringLiteral("awake"))
                manager->awake();
            else if (stepName == QStringLiteral("start"))
                manager->start(false);
            else
                manager->tearDown();
        };
        // Brings the manager to the point just before the failing step. For start it runs setup
        // and awake and then breaks off; for setup it runs nothing; for tearDown no name matches
        // and all three run.
        for (const char *earlier : {"setup", "awake", "start"}) {
            if (QString::fromLatin1(earlier) == step)
                break;
            runStep(earlier);
            if (QString::fromLatin1(earlier) == QStringLiteral("awake"))
                settleDeviceNameRefresh(manager);
        }
        // The state error is caught ahead of the general error, so that it is reported as a
        // failure and not examined as a wrapped one.
        try {
            runStep(c.step);
            ADD_FAILURE() << "no error";
        } catch (const LibraryComponentStateError &) {
            ADD_FAILURE() << "a component's failure came out as a state error";
        } catch (const platform::Error &error) {
            // The setup text is the one with a place for the path. The others have no %1, so arg()
            // returns them unchanged.
            EXPECT_EQ(error.description(), c.text.arg(libraryRoot.toString()));
            EXPECT_EQ(error.domain(), QStringLiteral("LibraryManager"));
            EXPECT_EQ(error.code(), 7);   // the underlying error's code
            ASSERT_TRUE(error.underlyingError());
            EXPECT_EQ(error.underlyingError()->domain(), QStringLiteral("StubError"));
            EXPECT_EQ(error.underlyingError()->description(), QStringLiteral("disk on fire"));
        }
        EXPECT_EQ(manager->state(), c.stateAfter);
        // The visit stopped at the failing component.
        QStringList expectedVisits = {QStringLiteral("storeManager"), QStringLiteral("changeSetManager")};
        // Tear-down goes downward, so contactsManager is reached before the failing component and
        // storeManager is not reached at all. In the upward steps it is the other way round.
        if (step == QStringLiteral("tearDown"))
            expectedVisits = {QStringLiteral("contactsManager"), QStringLiteral("changeSetManager")};
        EXPECT_EQ(factories.journal->names(step), expectedVisits);
    }
}

// Components are created and set up one at a time, and a component is registered before its setup
// is called. The failing one is therefore present, while the next one and all the services do not
// exist.
TEST_F(LibraryManagerLifecycleTests, ComponentsMadeBeforeAFailedSetUpStayRegistered) {
    stubs.onCreate = [](StubBehaviour &behaviour) {
        if (behaviour.m_name == QStringLiteral("changeSetManager"))
            behaviour.failStep(QStringLiteral("setup"), StepFailure::error, QStringLiteral("no"));
    };
    const auto manager = makeStandardManager();
    EXPECT_THROW(manager->setup(), platform::Error);
    EXPECT_TRUE(manager->component(C::storeManager));
    EXPECT_TRUE(manager->component(C::changeSetManager));
    EXPECT_FALSE(manager->component(C::contactsManager));
    EXPECT_TRUE(manager->services().empty());
    // A half set-up library can still be torn down.
    manager->tearDown();
    EXPECT_EQ(manager->state(), S::tornDown);
    // The component whose setup failed is torn down too, since being registered is enough to be
    // visited.
    EXPECT_EQ(stubs.journal->names(QStringLiteral("tearDown")),
              (QStringList{QStringLiteral("changeSetManager"), QStringLiteral("storeManager")}));
}

// A state error from a component is not treated as a failure of the library: the manager reaches
// awake although the third component and the services were passed over.
TEST_F(LibraryManagerLifecycleTests, AStateErrorFromAComponentEndsTheStepsVisitsQuietly) {
    stubs.onCreate = [](StubBehaviour &behaviour) {
        if (behaviour.m_name == QStringLiteral("changeSetManager"))
            behaviour.failStep(QStringLiteral("awake"), StepFailure::stateError);
    };
    const auto manager = makeStandardManager();
    manager->setup();
    EXPECT_NO_THROW(awaken(manager));
    EXPECT_EQ(manager->state(), S::awake);
    // The refusing component is in the list because its visit is noted even when the step fails.
    EXPECT_EQ(stubs.journal->names(QStringLiteral("awake")),
              (QStringList{QStringLiteral("storeManager"), QStringLiteral("changeSetManager")}));
}

// As creation goes together with the visit, the state error in the first component also keeps the
// rest from being made. A manager that is set up may therefore lack kinds that were listed.
TEST_F(LibraryManagerLifecycleTests, AStateErrorDuringSetUpSkipsTheRestAndStillEndsSetUp) {
    stubs.onCreate = [](StubBehaviour &behaviour) {
        if (behaviour.m_name == QStringLiteral("storeManager"))
            behaviour.failStep(QStringLiteral("setup"), StepFailure::stateError);
    };
    const auto manager = makeStandardManager();
    EXPECT_NO_THROW(manager->setup());
    EXPECT_EQ(manager->state(), S::setUp);
    EXPECT_EQ(manager->components().size(), 1u);
    EXPECT_TRUE(manager->services().empty());
}

// Suspending and resuming treat errors differently from the other steps: the manager logs them,
// goes on to the remaining components and still takes its new state.
TEST_F(LibraryManagerLifecycleTests, SuspensionFailuresAreLoggedAndTheOthersStillMove) {
    stubs.onCreate = [](StubBehaviour &behaviour) {
        if (behaviour.m_name == QStringLiteral("changeSetManager"))
            behaviour.failStep(QStringLiteral("suspend"), StepFailure::error, QStringLiteral("stuck"));
        if (behaviour.m_name == QStringLiteral("storeManager"))
            behaviour.failStep(QStringLiteral("unsuspend"), StepFailure::error, QStringLiteral("still stuck"));
    };
    const auto manager = makeStandardManager();
    manager->setup();
    awaken(manager);
    manager->start(false);
    // Stays in place for both steps, so the messages of suspend and unsuspend are collected in one
    // text.
    LogCapture log;
    EXPECT_NO_THROW(manager->suspend());
    EXPECT_EQ(manager->state(), S::suspended);
    EXPECT_EQ(stubs.journal->names(QStringLiteral("suspend")), downward);
    // storeManager comes after the failing component on the way down, so its state shows that the
    // visits went on.
    EXPECT_EQ(stubs.components.at(C::storeManager)->state(), S::suspended);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Failed to suspend StubComponent due to error: stuck")));

    EXPECT_NO_THROW(manager->unsuspend());
    EXPECT_EQ(manager->state(), S::started);
    // The change-set manager never got suspended, so it is not resumed either
    // (its unsuspend is refused quietly); the others are.
    EXPECT_EQ(stubs.journal->names(QStringLiteral("unsuspend")), upward);
    // contactsManager comes after both troubled components on the way up, and it is started again
    // all the same.
    EXPECT_EQ(stubs.components.at(C::contactsManager)->state(), S::started);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Failed to unsuspend StubComponent due to error: still stuck")));
}

// A component counts as active when it is started or suspended. The state error at contactsManager
// ends the start visits, so of the six listed kinds just storeManager and changeSetManager become
// active, and the later steps leave out the other four.
TEST_F(LibraryManagerLifecycleTests, OnlyActiveComponentsAreSuspendedResumedAndWaitedFor) {
    stubs.onCreate = [](StubBehaviour &behaviour) {
        if (behaviour.m_name == QStringLiteral("contactsManager"))
            behaviour.failStep(QStringLiteral("start"), StepFailure::stateError);
    };
    const auto manager = makeStandardManager();
    manager->setup();
    awaken(manager);
    manager->start(false);   // the contacts manager refuses: nothing after it starts
    EXPECT_EQ(manager->state(), S::started);
    manager->suspend();
    EXPECT_EQ(stubs.journal->names(QStringLiteral("suspend")),
              (QStringList{QStringLiteral("changeSetManager"), QStringLiteral("storeManager")}));
    manager->waitUntilFinished();   // suspended is active
    EXPECT_EQ(stubs.journal->names(QStringLiteral("wait")),
              (QStringList{QStringLiteral("changeSetManager"), QStringLiteral("storeManager")}));
    // The same two components are resumed, now in upward order: storeManager first.
    manager->unsuspend();
    EXPECT_EQ(stubs.journal->names(QStringLiteral("unsuspend")),
              (QStringList{QStringLiteral("storeManager"), QStringLiteral("changeSetManager")}));
}

// A manager that is set up but not started is not active. Waiting then returns at once, where
// suspend in a wrong state would throw.
TEST_F(LibraryManagerLifecycleTests, WaitingOnAnInactiveManagerVisitsNothing) {
    const auto manager = makeStandardManager();
    manager->setup();
    manager->waitUntilFinished();
    EXPECT_TRUE(stubs.journal->names(QStringLiteral("wait")).isEmpty());
}

// Omitting both lists gives six components followed by five services, in the order below. The
// mirror service is not among the defaults.
TEST_F(LibraryManagerLifecycleTests, OmittedListsGiveTheDefaultsAndEmptyListsStayEmpty) {
    const auto defaults = makeManager(std::nullopt, std::nullopt);
    defaults->setup();
    EXPECT_EQ(stubs.journal->names(QStringLiteral("setup")),
              (QStringList{QStringLiteral("storeManager"), QStringLiteral("changeSetManager"), QStringLiteral("ioManager"),
                           QStringLiteral("revisionManager"), QStringLiteral("calendarManager"),
                           QStringLiteral("contactsManager"), QStringLiteral("uiDatabase"),
                           QStringLiteral("fullTextSearchService"), QStringLiteral("cloudKitService"),
                           QStringLiteral("undoService"), QStringLiteral("dropboxService")}));
    EXPECT_FALSE(defaults->mirrorService());

    // A separate set of stubs, because the fixture's journal already holds the setup visits of the
    // default manager.
    StubFactories none;
    testsupport::ScratchFolder folder;
    const QUrl emptyRoot = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Empty")));
    const auto empty = LibraryManager::create(RootsConfiguration::custom(emptyRoot, emptyRoot), QList<C>{}, QList<V>{},
                                              none.registry());
    // Setup has to succeed with nothing to create; empty lists must not be replaced by the
    // defaults.
    empty->setup();
    EXPECT_TRUE(empty->components().empty());
    EXPECT_TRUE(empty->services().empty());
    EXPECT_TRUE(none.journal->snapshot().isEmpty());
}

TEST_F(LibraryManagerLifecycleTests, StoreManagerOnlyLibraryHasNoUIServices) {
    const auto manager = makeManager(QList<C>{C::storeManager}, QList<V>{});
    manager->setup();
    awaken(manager);
    manager->start(false);
    EXPECT_EQ(manager->state(), S::started);
    EXPECT_TRUE(manager->component(C::storeManager));
    EXPECT_FALSE(manager->uiDatabase());
    EXPECT_FALSE(manager->undoService());
    // Without a UI database there are no stored devices to compare, and the check has to pass
    // instead of failing on the absent service.
    EXPECT_NO_THROW(manager->verifyDeviceCompatibility());
    // Shows that the body really runs: without an undo service there is nothing to suppress, but
    // the work itself must not be skipped.
    bool ran = false;
    manager->performSuppressingUndoRegistration([&] { ran = true; });
    EXPECT_TRUE(ran);
    manager->tearDown();
}

// A missing factory is noticed when setup tries to create the component, not when the manager is
// made. It arrives as an ordinary wrapped error, and the kind listed first, contactsManager, is
// the one it names.
TEST_F(LibraryManagerLifecycleTests, AKindWithoutFactoryFailsSetUpWithAWrappedError) {
    testsupport::ScratchFolder folder;
    const QUrl libraryRoot = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Library")));
    const auto manager = LibraryManager::create(RootsConfiguration::custom(libraryRoot, libraryRoot),
                                                QList<C>{C::contactsManager, C::storeManager}, QList<V>{},
                                                LibraryComponentRegistry());
    try {
        manager->setup();
        ADD_FAILURE() << "no error";
    } catch (const platform::Error &error) {
        // Start and end are compared separately because the scratch path lies between them.
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Could not set up the Ondrix library at path ")));
        EXPECT_TRUE(error.description().endsWith(QStringLiteral("No component of the kind contactsManager can be created in this program")));
    }
    EXPECT_EQ(manager->state(), S::settingUp);
}

// Leaving out the registry selects the standard table, so this covers the real contacts manager
// through the same steps as the stubs.
TEST_F(LibraryManagerLifecycleTests, TheStandardTableMakesTheContactsManager) {
    const auto manager = LibraryManager::create(RootsConfiguration::custom(root(), root()), QList<C>{C::contactsManager},
                                                QList<V>{});
    manager->setup();
    ASSERT_TRUE(manager->contactsManager());
    // Compares addresses: the component must refer back to the manager that created it, not to
    // another or a copy.
    EXPECT_EQ(&manager->contactsManager()->libraryManager(), manager.get());
    EXPECT_EQ(manager->contactsManager()->state(), S::setUp);
    awaken(manager);
    manager->start(false);
    EXPECT_EQ(manager->contactsManager()->state(), S::started);
    manager->tearDown();
    // The component can still be reached after tear-down because the manager keeps its entries.
    EXPECT_EQ(manager->contactsManager()->state(), S::tornDown);
}

TEST_F(LibraryManagerLifecycleTests, TheCloudKitServiceIsToldItsContainer) {
    LibraryComponentRegistry registry;
    // One factory is enough, since setup asks for factories of the listed kinds and this is the
    // only one listed.
    registry.setServiceFactory(V::cloudKitService, [](LibraryManager &manager) {
        return std::make_shared<RecordingCloudKitService>(manager);
    });
    const auto manager = LibraryManager::create(RootsConfiguration::custom(root(), root()), QList<C>{},
                                                QList<V>{V::cloudKitService}, registry);
    manager->setup();
    ASSERT_TRUE(manager->cloudKitService());
    // The recorder changes its field nowhere but in the setter, so a match shows that setup handed
    // the container over.
    EXPECT_EQ(manager->cloudKitService()->ubiquityContainerIdentifier(), LibraryManager::ubiquityContainerIdentifier());
}

// Suppressions are counted, and registration is switched just when the count leaves zero or
// returns to it. This allows nested calls without the inner one turning registration on too early.
TEST_F(LibraryManagerLifecycleTests, UndoRegistrationIsSuppressedOnlyOnceStartingWithNesting) {
    const auto manager = makeStandardManager();
    manager->setup();
    awaken(manager);
    // Taken after setup, because the stub service does not exist before that step.
    StubUndoService &undo = *stubs.undoService;

    manager->performSuppressingUndoRegistration([&] { EXPECT_TRUE(undo.registrationEnabled); });   // not yet starting
    manager->start(false);
    // The outer call raises the count from 0 to 1 and switches registration off. The inner one
    // goes to 2 and back to 1 without a switch, and the end of the outer one reaches 0 and
    // switches it on: two switches in all.
    manager->performSuppressingUndoRegistration([&] {
        EXPECT_FALSE(undo.registrationEnabled);
        manager->performSuppressingUndoRegistration([&] { EXPECT_EQ(undo.activeUndoDisableCount(), 2); });
        EXPECT_FALSE(undo.registrationEnabled);   // the inner call leaves it off
    });
    EXPECT_TRUE(undo.registrationEnabled);
    EXPECT_EQ(undo.switchCount, 2);

    // The body's exception must reach the caller and still lower the count. If the count stayed at
    // 1, registration would remain off for the rest of the library's life.
    EXPECT_THROW(manager->performSuppressingUndoRegistration([] { throw platform::Error(QStringLiteral("Body"), 1); }),
                 platform::Error);
    EXPECT_EQ(undo.activeUndoDisableCount(), 0);
    EXPECT_TRUE(undo.registrationEnabled);
    manager->tearDown();
}

TEST_F(LibraryManagerLifecycleTests, SuppressionsOnSeveralThreadsAtOnceLeaveTheCountAtZero) {
    const auto manager = makeStandardManager();
    manager->setup();
    awaken(manager);
    manager->start(false);
    // One stub shared by all the threads below, so they all work on the same count.
    StubUndoService &undo = *stubs.undoService;

    // Each raise and lower is one step: were the count read and written
    // apart, overlapping suppressions would lose changes and leave it off.
    constexpr int threadCount = 4;
    // Four threads of 2000 rounds make 8000 raises and as many lowers, which gives overlaps many
    // chances to occur.
    constexpr int rounds = 2000;
    std::atomic<int> insideAtOnce = 0;
    std::atomic<bool> overlapped = false;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread)
        threads.emplace_back([&] {
            for (int round = 0; round < rounds; ++round)
                manager->performSuppressingUndoRegistration([&] {
                    // fetch_add returns the value before the addition, so a result above zero
                    // means that another thread is inside its body at this moment.
                    if (insideAtOnce.fetch_add(1) > 0)
                        overlapped = true;
                    insideAtOnce.fetch_sub(1);
                });
        });
    // The threads use locals of this test by reference, so they must all end before the checks and
    // before those locals go away.
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(undo.activeUndoDisableCount(), 0);
    EXPECT_TRUE(undo.registrationEnabled);
    EXPECT_EQ(undo.switchCount % 2, 0);   // every switch off was followed by a switch on
    // Overlap depends on the scheduler and cannot be forced here. A run without it proves less, so
    // it is noted in the log but does not fail.
    if (!overlapped)
        GTEST_LOG_(INFO) << "the suppressions happened not to overlap on this run";
    manager->tearDown();
}

TEST_F(LibraryManagerLifecycleTests, AnUndoServiceWithoutUndoManagerSuppressesNothing) {
    // Set before setup, since it has to be known when the stub service is created.
    stubs.undoServiceHasUndoManager = false;
    const auto manager = makeStandardManager();
    manager->setup();
    awaken(manager);
    manager->start(false);
    // The service exists and the library is started, yet the count stays at 0 inside the body:
    // suppression needs an undo manager to act on.
    manager->performSuppressingUndoRegistration([&] { EXPECT_EQ(stubs.undoService->activeUndoDisableCount(), 0); });
    EXPECT_EQ(stubs.undoService->switchCount, 0);
    manager->tearDown();
}

// Kinds that no manager can create, and a root that is not an absolute file location, stop the
// process inside create. A missing factory is different: it is an error thrown by setup that a
// caller can catch.
TEST(LibraryManagerLifecycleDeathTests, ListingAKindNoManagerCanCreateStopsTheProcess) {
    // This style runs the test program anew for the child process instead of continuing after a
    // bare fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::ScratchFolder folder;
    const QUrl libraryRoot = QUrl::fromLocalFile(folder.path());
    EXPECT_DEATH((void)LibraryManager::create(RootsConfiguration::custom(libraryRoot, libraryRoot), QList<C>{C::ioComponent}),
                 "cannot create components of the kind ioComponent");
    // Services are checked in the same way as components, with a message of their own.
    EXPECT_DEATH((void)LibraryManager::create(RootsConfiguration::custom(libraryRoot, libraryRoot), QList<C>{},
                                              QList<V>{V::none}),
                 "cannot create services of the kind none");
    // An empty URL names no file location, so the roots are refused before a manager exists. The
    // lists are left out because they play no part here.
    EXPECT_DEATH((void)LibraryManager::create(RootsConfiguration::custom(QUrl(), libraryRoot)), "absolute file location");
}
