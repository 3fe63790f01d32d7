// Switching to and from Dropbox with the real Dropbox service over the
// in-memory Dropbox, then over the HTTP client and the loopback Dropbox: the user's answers come from a scripted presenter, the
// account linking from a handler that answers as the user's browser would.
#include <QDir>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <optional>
#include "Core/AlertPresenter.h"
#include "Core/FoundationBundle.h"
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "LibraryManager/Services/Sync/CloudServiceSwitcher.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxMonitor.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxService.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Modules/Sync/LibraryManager/Services/Sync/CloudServiceTestSupport.h"
#include "Modules/Sync/LibraryManager/Services/Sync/Dropbox/DropboxTestSupport.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dropbox/DropboxTokenStore.h"
#include "Platform/Dropbox/HttpDropboxClientsManager.h"
#include "Support/FakeDropboxServer.h"

using namespace ondrix;
using Preference = CloudServicePreference;
using testdoubles::DropboxCall;

namespace {

// The expected messages and the button titles in this file go through this one lookup, so the
// comparisons hold in whatever language the bundle answers.
QString text(const char *key) { return orvex::localized(QString::fromLatin1(key), foundationBundle()); }

/// Answers every confirmation with the button of one title, later, as a user would.
class AnsweringPresenter : public AlertPresenter {
public:
    // A modal alert is answered with 1 at once and is not added to shown, so the alert counts
    // below cover only what comes through present.
    int runModal(const AlertRequest &) override { return 1; }
    void present(const AlertRequest &alert, std::function<void(int)> completionHandler) override {
        shown.append(alert.message);
        // With the buttons {A, B} and the answer B the index is 1. A title that is not among the
        // buttons gives -1, which the clamp below turns into 0, the first button.
        const qsizetype index = alert.buttons.indexOf(answer);
        // The block holds copies of the handler and the index, not the presenter or the alert, so
        // it can run after present has returned and the alert is gone.
        platform::DispatchQueue::main()->async(
            [completionHandler, index] { completionHandler(int(std::max<qsizetype>(index, 0))); });
    }
    // Matched against the titles as shown, so it must hold the localized text and not the key.
    QString answer;
    // Messages in the order they were presented. Each is added before its answer is sent, so an
    // alert counts even while its answer is still waiting on the main queue.
    QStringList shown;
};

/// A library whose only service is the real Dropbox service.
class DropboxLibrary {
public:
    explicit DropboxLibrary(const QString &rootPath) {
        QDir().mkpath(rootPath + QStringLiteral("/Stores"));
        // Starts from the recording registry of the test support and replaces the factory for
        // Dropbox alone, so the service under test is the real one.
        LibraryComponentRegistry registry = cloudtests::recordingRegistry();
        registry.setServiceFactory(LibraryServiceType::dropboxService,
                                   [](LibraryManager &m) { return std::make_shared<DropboxService>(m); });
        manager = LibraryManager::create(
            RootsConfiguration::custom(QUrl::fromLocalFile(rootPath), QUrl::fromLocalFile(rootPath)),
            QList<LibraryComponentType>{LibraryComponentType::storeManager, LibraryComponentType::changeSetManager,
                                        LibraryComponentType::revisionManager},
            QList<LibraryServiceType>{LibraryServiceType::dropboxService}, registry);
        // The constructor returns with the library set up, awake and started. Whatever the service
        // should find at start, such as the app key or a linked account, has to be in place before
        // a DropboxLibrary is made.
        manager->setup();
        manager->awake();
        manager->start(false);
    }
    // Takes the library down from the outside in: the service's own queues run empty first, then
    // the monitor's operations are cancelled and waited for, and only then is the manager torn
    // down. The waits run the main queue instead of blocking it, because operations may need that
    // queue to finish, and each is bounded by the test support's patience.
    ~DropboxLibrary() {
        settle();
        if (const auto monitor = dropbox()->dropboxMonitor()) {
            monitor->operationQueue()->cancelAllOperations();
            monitor->reset();
            // A listing still waiting for the client's answer ends before
            // the library it reports to goes.
            platform::DispatchQueue::main()->runUntil(
                [&monitor] { return monitor->operationQueue()->operationCount() == 0; }, dropboxtests::patience);
        }
        manager->tearDown();
    }
    // Runs the main queue until the primary queue is empty, then until the cloud queue is. The
    // monitor's queue is not among them, which is why the destructor and the tests wait for that
    // one separately. A wait that runs out of patience is not reported here; the expectations that
    // follow have to show it.
    void settle() const {
        for (const auto &queue : {dropbox()->primaryOperationQueue(), dropbox()->cloudOperationQueue()})
            platform::DispatchQueue::main()->runUntil([&queue] { return queue->operationCount() == 0; },
                                                       dropboxtests::patience);
    }
    [[nodiscard]] std::shared_ptr<DropboxService> dropbox() const { return manager->dropboxService(); }

    std::shared_ptr<LibraryManager> manager;
};

/// What one change through the switcher ended with.
struct SwitchOutcome {
    std::optional<bool> changed;   // none: the change never finished
    QStringList shown;             // the alerts the user saw
};

/// Changes from `from` to `to`, answering every confirmation with the button
/// titled `answer` (none: the first), then waits for the alerts expected and
/// for the library's queues to settle.
SwitchOutcome switchServices(DropboxLibrary &library, Preference from, Preference to, const char *answer,
                             qsizetype expectedAlerts) {
    // Drives one change from request to rest: the presenter answers through the main queue, the
    // switcher reports through the callback, and the two waits below keep that queue running
    // meanwhile.
    auto presenter = std::make_shared<AnsweringPresenter>();
    // The case tables pass localization keys, so the key is turned into the button's title here.
    // An empty string skips the lookup and leaves the presenter to fall back to the first button.
    // The pointer itself must not be null.
    presenter->answer = answer[0] ? text(answer) : QString();
    const auto switcher = CloudServiceSwitcher::create(library.manager, presenter);
    // Shared, so that an answer arriving after a timed-out wait lands safely.
    const auto changed = std::make_shared<std::optional<bool>>();
    switcher->change(from, to, [changed](bool result) { *changed = result; });
    // On a timeout the outcome has no value in changed, which the callers assert on before they
    // read it.
    if (!cloudtests::runUntil([&] { return changed->has_value(); }))
        return {};
    // An alert may come after the change has reported its result, as one about a failed removal
    // can. With 0 expected alerts the condition holds at once. The result of the wait is ignored,
    // since a missing alert shows up as a wrong count in expectAlerts.
    cloudtests::runUntil([&] { return presenter->shown.size() >= expectedAlerts; });
    // The alerts are read only after the queues have settled, so one alert too many, raised by the
    // remaining work, is caught as well.
    library.settle();
    return {*changed, presenter->shown};
}

/// Compares the alerts shown with those expected; "confirmation" and
/// "failure" stand for any text of that kind.
void expectAlerts(const QStringList &shown, const QStringList &expected) {
    // A wrong count is recorded but does not stop the comparison. The loop runs to the shorter of
    // the two lists, so it stays in range: with 1 alert shown and 2 expected, only index 0 is
    // compared.
    EXPECT_EQ(shown.size(), expected.size());
    for (qsizetype index = 0; index < std::min(shown.size(), expected.size()); ++index) {
        // The placeholders match by prefix and check only that some alert stood at this position.
        // For {confirmation, failure} any two messages pass, while a localized text in the list
        // must match exactly.
        if (!expected.at(index).startsWith(QLatin1String("confirmation"))
            && !expected.at(index).startsWith(QLatin1String("failure"))) {
            EXPECT_EQ(shown.at(index), expected.at(index));
        }
    }
}

} // namespace

// Runs each case in a world of its own: preferences, folder, fake account and library are made
// anew, the starting side is set directly, and one change goes through the switcher. The checks
// then compare the stored preference, the service, the link, the tree and the alerts, because a
// change that fails must leave all of them as they were.
TEST(DropboxServiceSwitchingTests, EachDropboxEdgeLinksUnlinksAndRemovesAsAnswered) {
    using Answer = QList<std::pair<QString, QString>>;
    // Designated initializers have to follow the order of these fields. A field without a default
    // that a case leaves out becomes false or zero without an error, so each case should spell out
    // changed, preference, enabled and linked.
    const struct Case {
        const char *name;
        Preference from;
        Preference to;
        const char *answer;          // the confirmation's button
        bool appKey = true;
        // What the handler reports back to the service. False also means that no redirect is sent,
        // whatever the case says about one.
        bool handlerStarts = true;
        // The query items of the redirect. A code links the account, an error ends in the failed
        // message, and an answer with neither, such as {"nothing", "x"}, ends in the canceled
        // message.
        Answer redirect = {};        // the authorization's answer; none: no redirect comes
        // Makes the removal fail, so a second alert follows the confirmation. The change itself
        // still succeeds and the service still ends unlinked.
        bool treeMissing = false;    // nothing under the root to remove
        // What follows
        bool changed;
        Preference preference;
        bool enabled;
        bool linked;
        // Compared with whether anything is left under /sync. It is therefore also true where the
        // tree was missing from the start and nothing was really removed.
        bool treeRemoved = false;
        QStringList alerts = {};
    } cases[] = {
        {.name = "none to Dropbox, linked", .from = Preference::none, .to = Preference::dropbox, .answer = "",
         .redirect = {{"code", "abc"}}, .changed = true, .preference = Preference::dropbox, .enabled = true, .linked = true},
        {.name = "none to Dropbox, cancelled", .from = Preference::none, .to = Preference::dropbox, .answer = "",
         .redirect = {{"nothing", "x"}}, .changed = false, .preference = Preference::none, .enabled = false,
         .linked = false, .alerts = {text("services.dropboxActivationCanceledMessage")}},
        {.name = "none to Dropbox, refused", .from = Preference::none, .to = Preference::dropbox, .answer = "",
         .redirect = {{"error", "access_denied"}}, .changed = false, .preference = Preference::none, .enabled = false,
         .linked = false, .alerts = {text("services.dropboxActivationFailedMessage")}},
        {.name = "none to Dropbox, not started", .from = Preference::none, .to = Preference::dropbox, .answer = "",
         .handlerStarts = false, .changed = false, .preference = Preference::none, .enabled = false, .linked = false,
         .alerts = {text("services.dropboxActivationFailedMessage")}},
        {.name = "none to Dropbox, no app key", .from = Preference::none, .to = Preference::dropbox, .answer = "",
         .appKey = false, .changed = false, .preference = Preference::none, .enabled = false, .linked = false,
         .alerts = {text("services.dropboxActivationFailedMessage")}},
        {.name = "Dropbox to none, keep", .from = Preference::dropbox, .to = Preference::none,
         .answer = "services.keepDataButton", .changed = true, .preference = Preference::none, .enabled = false,
         .linked = false, .alerts = {QStringLiteral("confirmation")}},
        {.name = "Dropbox to none, remove", .from = Preference::dropbox, .to = Preference::none,
         .answer = "services.removeDataButton", .changed = true, .preference = Preference::none, .enabled = false,
         .linked = false, .treeRemoved = true, .alerts = {QStringLiteral("confirmation")}},
        {.name = "Dropbox to none, removal fails", .from = Preference::dropbox, .to = Preference::none,
         .answer = "services.removeDataButton", .treeMissing = true, .changed = true, .preference = Preference::none,
         .enabled = false, .linked = false, .treeRemoved = true,
         .alerts = {QStringLiteral("confirmation"), QStringLiteral("failure")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Locals are destroyed in reverse order, so the library declared further down goes first,
        // while the preferences, the folder and the fake account it uses are still there. Keep it
        // declared after them.
        librarytests::ScratchDefaults scratch;
        testsupport::ScratchFolder folder;
        dropboxtests::FakeDropbox dropbox(c.from == Preference::dropbox);
        if (c.appKey)
            Preferences::set(QStringLiteral("testkey"), DropboxService::appKeyPreferenceKey());
        // One file is enough to tell keeping from removing: it survives the keep case and is gone
        // after the remove case.
        if (!c.treeMissing)
            dropbox.tree->putFile(QStringLiteral("/sync/P1/C1"), "x");
        DropboxLibrary library(folder.filePath(QStringLiteral("library")));
        const auto service = library.dropbox();
        // The starting side is written straight into the preference and the service, without the
        // switcher, so that the change under test is the only one that can raise alerts.
        cloudServicePreference::save(c.from);
        service->setIsEnabled(c.from == Preference::dropbox);
        // Stands in for the browser. It captures the case and the fake by reference, which holds
        // because it is used only within this turn of the loop.
        service->setActivationHandler([&](QObject *, std::function<void(bool)> result) {
            (void)dropbox.manager->beginAuthorization();
            // The start is reported before the redirect is sent, in the order a real linking has:
            // first the page opens, then the user answers.
            result(c.handlerStarts);
            // Without a redirect the handler's own result is all the service hears, and for a
            // handler that did not start this must be enough to end the change.
            if (c.handlerStarts && !c.redirect.isEmpty()) {
                const QUrl url = dropbox.manager->redirectURL(c.redirect);
                // Posted rather than called, so the service receives the redirect after this
                // handler has returned and not from within its own activation. The block owns its
                // copies of the service and the URL.
                platform::DispatchQueue::main()->async([service, url] { service->handleRedirectURL(url, {}); });
            }
        });
        const SwitchOutcome outcome = switchServices(library, c.from, c.to, c.answer, c.alerts.size());
        // Guards the dereference below. A change that never finished ends the whole test here, not
        // just this case.
        ASSERT_TRUE(outcome.changed.has_value());

        EXPECT_EQ(*outcome.changed, c.changed);
        EXPECT_EQ(cloudServicePreference::retrieve(), c.preference);
        EXPECT_EQ(service->isEnabled(), c.enabled);
        EXPECT_EQ(dropbox.manager->authorizedClient() != nullptr, c.linked);
        expectAlerts(outcome.shown, c.alerts);
        EXPECT_EQ(dropbox.tree->paths(QStringLiteral("/sync")).isEmpty(), c.treeRemoved);
        // Being linked is not enough: a folder listing must also reach the account, which shows
        // that syncing really began. It runs on its own time, hence the wait.
        if (c.linked) {
            EXPECT_TRUE(dropboxtests::eventually([&] { return dropbox.client().callCount(DropboxCall::listFolder) > 0; }));
        }
        // The settling in switchServices leaves out the monitor's queue, so its last operations
        // are waited for here before the monitor is expected to have stopped.
        if (c.from == Preference::dropbox) {
            service->dropboxMonitor()->operationQueue()->waitUntilAllOperationsAreFinished();
            EXPECT_FALSE(service->dropboxMonitor()->isRunning());
        }
        // Also a long-poll counted but not yet waiting, so that the
        // library's tear-down does not wait for it.
        dropbox.client().setLongpollsTimeOutAtOnce(true);
    }
}

// No registry is passed to create, so this covers the service the library makes by default,
// without the factory the other cases install. With neither an app key nor an account, the service
// and its monitor must exist but stay idle.
TEST(DropboxServiceSwitchingTests, TheStandardLibrarySetsUpTheDropboxServiceHarmlesslyWithoutAnAccount) {
    librarytests::ScratchDefaults scratch;
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("library"));
    QDir().mkpath(path + QStringLiteral("/Stores"));
    const auto manager = LibraryManager::create(
        RootsConfiguration::custom(QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)),
        QList<LibraryComponentType>{LibraryComponentType::storeManager, LibraryComponentType::changeSetManager,
                                    LibraryComponentType::revisionManager},
        QList<LibraryServiceType>{LibraryServiceType::dropboxService});
    manager->setup();
    manager->awake();
    manager->start(false);
    const auto service = manager->dropboxService();
    ASSERT_TRUE(service);
    EXPECT_FALSE(service->isEnabled());
    // The monitor is there even while the service is disabled; only its running depends on the
    // link.
    EXPECT_TRUE(service->dropboxMonitor());
    EXPECT_FALSE(service->dropboxMonitor()->isRunning());
    EXPECT_EQ(service->appKey(), QString());
    manager->tearDown();
}

// -- The same edges over the HTTP client and the loopback Dropbox ----------------------

namespace {

/// Tokens in memory (the user's keyring is never touched).
class SwitchingTokenStore final : public platform::DropboxTokenStore {
public:
    // The app key is ignored and there is a single slot, which is enough because each case makes
    // its own store and uses one key. The result is a copy taken under the lock, and empty before
    // the first save and after a removal.
    std::optional<platform::DropboxTokens> load(const QString &) override {
        const std::lock_guard lock(m_mutex);
        return m_kept;
    }
    // A later save replaces the earlier tokens, and reporting true tells the caller that they were
    // kept.
    bool save(const QString &, const platform::DropboxTokens &tokens) override {
        const std::lock_guard lock(m_mutex);
        m_kept = tokens;
        return true;
    }
    void remove(const QString &) override {
        const std::lock_guard lock(m_mutex);
        m_kept.reset();
    }

private:
    // Guards m_kept, since the HTTP manager may reach the store from a thread other than the
    // test's.
    std::mutex m_mutex;
    std::optional<platform::DropboxTokens> m_kept;
};

/// The authorization page's redirect carrying `error`, for the linking the
/// page URL belongs to.
QUrl refusal(const QUrl &page, const QString &error) {
    // The answer is built from the page's own query, without asking the server. Both values are
    // read fully decoded, so that %3A is a colon again before the address is parsed.
    const QUrlQuery asked(page);
    QUrl redirect(asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("error"), error);
    // The state goes back unchanged, because it is what ties a redirect to the linking that asked
    // for it; OAuth clients turn away an answer whose state does not match.
    answer.addQueryItem(QStringLiteral("state"), asked.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    // Replaces whatever query the redirect address had, so the answer carries just the error and
    // the state.
    redirect.setQuery(answer);
    return redirect;
}

} // namespace

// The same edges as above, but the link, the tokens and the requests now go through the HTTP
// client to a server on the loopback. Besides the local outcome it can therefore check what
// reached the server, such as the listing after linking and the revocation after unlinking.
TEST(DropboxServiceSwitchingTests, EachDropboxEdgeOverTheHttpClientEndsAsAnswered) {
    // For approve and decline the server answers the page, for refuse the test builds the redirect
    // itself, and for none no redirect comes.
    enum class Authorization { approve, decline, refuse, none };
    const struct Case {
        const char *name;
        Preference from;
        Preference to;
        const char *answer;   // the confirmation's button
        bool appKey = true;
        bool handlerStarts = true;
        Authorization authorization = Authorization::none;
        bool treeMissing = false;   // nothing under the root to remove
        // What follows
        bool changed;
        Preference preference;
        bool enabled;
        bool linked;
        bool treeRemoved = false;
        QStringList alerts = {};
    } cases[] = {
        {.name = "none to Dropbox, linked", .from = Preference::none, .to = Preference::dropbox, .answer = "",
         .authorization = Authorization::approve, .changed = true, .preference = Preference::dropbox, .enabled = true,
         .linked = true},
        {.name = "none to Dropbox, declined on the page", .from = Preference::none, .to = Preference::dropbox, .answer = "",
         .authorization = Authorization::decline, .changed = false, .preference = Preference::none, .enabled = false,
         .linked = false, .alerts = {text("services.dropboxActivationCanceledMessage")}},
        {.name = "none to Dropbox, refused", .from = Preference::none, .to = Preference::dropbox, .answer = "",
         .authorization = Authorization::refuse, .changed = false, .preference = Preference::none, .enabled = false,
         .linked = false, .alerts = {text("services.dropboxActivationFailedMessage")}},
        {.name = "none to Dropbox, not started", .from = Preference::none, .to = Preference::dropbox, .answer = "",
         .handlerStarts = false, .changed = false, .preference = Preference::none, .enabled = false, .linked = false,
         .alerts = {text("services.dropboxActivationFailedMessage")}},
        {.name = "none to Dropbox, no app key", .from = Preference::none, .to = Preference::dropbox, .answer = "",
         .appKey = false, .changed = false, .preference = Preference::none, .enabled = false, .linked = false,
         .alerts = {text("services.dropboxActivationFailedMessage")}},
        {.name = "Dropbox to none, keep", .from = Preference::dropbox, .to = Preference::none,
         .answer = "services.keepDataButton", .changed = true, .preference = Preference::none, .enabled = false,
         .linked = false, .alerts = {QStringLiteral("confirmation")}},
        {.name = "Dropbox to none, remove", .from = Preference::dropbox, .to = Preference::none,
         .answer = "services.removeDataButton", .changed = true, .preference = Preference::none, .enabled = false,
         .linked = false, .treeRemoved = true, .alerts = {QStringLiteral("confirmation")}},
        {.name = "Dropbox to none, removal fails", .from = Preference::dropbox, .to = Preference::none,
         .answer = "services.removeDataButton", .treeMissing = true, .changed = true, .preference = Preference::none,
         .enabled = false, .linked = false, .treeRemoved = true,
         .alerts = {QStringLiteral("confirmation"), QStringLiteral("failure")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        librarytests::ScratchDefaults scratch;
        testsupport::ScratchFolder folder;
        testdoubles::FakeDropboxServer::Options options;
        options.longpollSecond = std::chrono::milliseconds(10);
        testdoubles::FakeDropboxServer server(options);
        platform::HttpDropboxClientsManager::Configuration configuration;
        configuration.appKey = options.appKey;
        // Every host of the client points at the fake, so the requests stay on this machine.
        configuration.client.hosts = platform::DropboxHosts::allAt(server.baseUrl());
        configuration.client.requestTimeout = std::chrono::seconds(10);
        configuration.client.firstRetryDelay = std::chrono::milliseconds(10);
        // An explicit store keeps the manager from its default of the keyring or the library's
        // file, and a new one for each case keeps a link from carrying over to the next.
        configuration.tokenStore = std::make_shared<SwitchingTokenStore>();
        // The configuration is moved from here, so the app key is read from options further down.
        const auto manager = std::make_shared<platform::HttpDropboxClientsManager>(std::move(configuration));
        // Declared before the library, so the library is destroyed while this manager is still the
        // one in scope.
        const testdoubles::ScopedDropboxClientsManager scope(manager);
        if (c.appKey)
            Preferences::set(options.appKey, DropboxService::appKeyPreferenceKey());
        if (!c.treeMissing)
            server.putFile(QStringLiteral("/sync/P1/C1"), "x");
        if (c.from == Preference::dropbox) {
            // Linked in an earlier run.
            manager->setupWithAppKey(QString());
            // Atomic because the answer may arrive on another thread. The callback holds a
            // reference to this local, so the wait below has to come before the end of the block.
            std::atomic<bool> linked{false};
            // The whole linking without a service: the manager opens the page, the server approves
            // it, and the redirect goes straight back to the manager. This happens before the
            // library is made, so that the service starts with an account already there.
            ASSERT_TRUE(manager->handleRedirectURL(server.authorize(manager->beginAuthorization()),
                                                   [&linked](const platform::DropboxOAuthResult &) { linked = true; }));
            ASSERT_TRUE(dropboxtests::eventually([&linked] { return linked.load(); }));
            // The callback sets its flag for any result, a failed one included. The client is what
            // proves the link.
            ASSERT_TRUE(manager->authorizedClient());
        }
        DropboxLibrary library(folder.filePath(QStringLiteral("library")));
        const auto service = library.dropbox();
        cloudServicePreference::save(c.from);
        service->setIsEnabled(c.from == Preference::dropbox);
        // Plays the user at the authorization page. The linking is begun even where the handler
        // then reports that it did not start, so those cases also show that a linking left open
        // does not count as a link.
        service->setActivationHandler([&](QObject *, std::function<void(bool)> result) {
            const QUrl page = manager->beginAuthorization();
            result(c.handlerStarts);
            if (!c.handlerStarts || c.authorization == Authorization::none)
                return;
            // Has to be set before the page is handed to authorize below, as it applies to the
            // next authorization only.
            if (c.authorization == Authorization::decline)
                server.declineNextAuthorization();
            // The two ways of saying no end differently: a decline on the page gives the canceled
            // message, while server_error gives the failed one.
            const QUrl url = c.authorization == Authorization::refuse ? refusal(page, QStringLiteral("server_error"))
                                                                      : server.authorize(page);
            platform::DispatchQueue::main()->async([service, url] { service->handleRedirectURL(url, {}); });
        });
        const SwitchOutcome outcome = switchServices(library, c.from, c.to, c.answer, c.alerts.size());
        ASSERT_TRUE(outcome.changed.has_value());

        EXPECT_EQ(*outcome.changed, c.changed);
        EXPECT_EQ(cloudServicePreference::retrieve(), c.preference);
        EXPECT_EQ(service->isEnabled(), c.enabled);
        EXPECT_EQ(manager->authorizedClient() != nullptr, c.linked);
        expectAlerts(outcome.shown, c.alerts);
        // The slash at the end of the prefix leaves out the root folder itself: /sync/P1/C1 counts
        // as left over, a bare /sync does not.
        QStringList underRoot;
        for (const QString &path : server.paths())
            if (path.startsWith(QLatin1String("/sync/")))
                underRoot.append(path);
        EXPECT_EQ(underRoot.isEmpty(), c.treeRemoved) << underRoot.join(QLatin1Char(' ')).toStdString();
        if (c.linked) {
            EXPECT_TRUE(dropboxtests::eventually([&] { return !server.requests(testdoubles::FakeDropboxServer::Route::listFolder).isEmpty(); }));
        }
        // These checks hold for keeping the data as well as for removing it, since both answers
        // unlink the account.
        if (c.from == Preference::dropbox) {
            // Unlinking revoked the token at the server too.
            EXPECT_TRUE(dropboxtests::eventually(
                [&] { return !server.requests(testdoubles::FakeDropboxServer::Route::revoke).isEmpty(); }));
            service->dropboxMonitor()->operationQueue()->waitUntilAllOperationsAreFinished();
            EXPECT_FALSE(service->dropboxMonitor()->isRunning());
        }
    }
}
