// The Dropbox service over the real HTTP client, against the loopback fake
// Dropbox: account linking through the authorization page and the redirect,
// tokens kept in the library's private root where no keyring answers, and
// two libraries that converge through one account with the monitor's own
// loop, a fault of the wire on the way.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <atomic>
#include <map>
#include <mutex>
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Modules/Sync/LibraryManager/Services/Sync/Dropbox/DropboxInstallation.h"
#include "Platform/ChildProcessSupport.h"
#include "Platform/Dropbox/DropboxTokenStore.h"
#include "Platform/Dropbox/FileTokenStore.h"
#include "Platform/Dropbox/HttpDropboxClientsManager.h"
#include "Support/FakeDropboxClient.h"
#include "Support/FakeDropboxServer.h"

using namespace ondrix;
using dropboxtests::DropboxInstallation;
using dropboxtests::eventually;
using testdoubles::FakeDropboxServer;
using Route = FakeDropboxServer::Route;
using Fault = FakeDropboxServer::Fault;

namespace {

const QString project = QStringLiteral("P1");
const QString title = QStringLiteral("Section:S1:title");

/// Tokens in memory, as a keyring would keep them (the user's own keyring
/// is never touched by these tests).
class MemoryTokenStore final : public platform::DropboxTokenStore {
public:
    std::optional<platform::DropboxTokens> load(const QString &appKey) override {
        const std::lock_guard lock(m_mutex);
        const auto it = m_kept.find(appKey);
        return it == m_kept.end() ? std::nullopt : std::optional(it->second);
    }
    bool save(const QString &appKey, const platform::DropboxTokens &tokens) override {
        const std::lock_guard lock(m_mutex);
        m_kept[appKey] = tokens;
        return true;
    }
    void remove(const QString &appKey) override {
        const std::lock_guard lock(m_mutex);
        m_kept.erase(appKey);
    }

private:
    std::mutex m_mutex;
    std::map<QString, platform::DropboxTokens> m_kept;
};

/// A manager over the fake's hosts, with short waits between retries;
/// `tokenStore` null: the keyring, else the library's file.
std::shared_ptr<platform::HttpDropboxClientsManager>
makeManager(const FakeDropboxServer &server, std::shared_ptr<platform::DropboxTokenStore> tokenStore) {
    platform::HttpDropboxClientsManager::Configuration configuration;
    configuration.appKey = server.options().appKey;
    configuration.client.hosts = platform::DropboxHosts::allAt(server.baseUrl());
    configuration.client.requestTimeout = std::chrono::seconds(10);
    configuration.client.firstRetryDelay = std::chrono::milliseconds(10);
    configuration.client.maximumRetryDelay = std::chrono::milliseconds(50);
    configuration.tokenStore = std::move(tokenStore);
    return std::make_shared<platform::HttpDropboxClientsManager>(std::move(configuration));
}

FakeDropboxServer::Options quickOptions() {
    FakeDropboxServer::Options options;
    options.longpollSecond = std::chrono::milliseconds(10);
    return options;
}

/// Links the installation's service to the account as the user would: the
/// program opens the authorization page, the user approves, the desktop hands
/// the redirect back. True once the service reports the link.
bool link(DropboxInstallation &library, platform::DropboxClientsManager &manager, const FakeDropboxServer &server) {
    auto page = std::make_shared<std::optional<QUrl>>();
    library.service->setActivationHandler([&manager, page](QObject *, std::function<void(bool)> result) {
        *page = manager.beginAuthorization();
        result(true);
    });
    auto outcome = std::make_shared<std::atomic<int>>(0);   // 1 linked, 2 failed
    library.service->activate(nullptr, [outcome](std::shared_ptr<const DropboxService::ActivationError> error) {
        outcome->store(error ? 2 : 1);
    });
    if (!eventually([page] { return page->has_value(); }))
        return false;
    QString refusal;
    const QUrl redirect = server.authorize(**page, &refusal);
    EXPECT_FALSE(redirect.isEmpty()) << refusal.toStdString();
    bool handled = false;
    library.service->handleRedirectURL(redirect, [&handled](bool taken) { handled = taken; });
    EXPECT_TRUE(handled);
    return eventually([outcome] { return outcome->load() != 0; }) && outcome->load() == 1;
}

/// The system clock with every wait a thousand times shorter: the monitor's
/// pause after a failed listing (seconds, then minutes without a network
/// backend) passes in a blink, and what follows it is real.
class HurriedClock final : public platform::Clock {
public:
    [[nodiscard]] TimePoint now() const override { return m_system->now(); }
    CallIdentifier callAt(TimePoint deadline, std::function<void()> action) override {
        const TimePoint start = m_system->now();
        return m_system->callAt(start + (deadline - start) / 1000, std::move(action));
    }
    bool cancelCall(CallIdentifier identifier) override { return m_system->cancelCall(identifier); }

private:
    std::shared_ptr<platform::Clock> m_system = platform::Clock::system();
};

mode_t modeOf(const QString &path) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

class DropboxServiceOverHttpTests : public ::testing::Test {
protected:
    DropboxServiceOverHttpTests() {
        Preferences::set(server.options().appKey, DropboxService::appKeyPreferenceKey());
    }

    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder folder;
    FakeDropboxServer server{quickOptions()};
};

} // namespace

// -- Tokens without a keyring ------------------------------------------------------

TEST_F(DropboxServiceOverHttpTests, WithoutAKeyringALinkOutlivesItsManager) {
    testsupport::ScratchFolder home;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // A session bus that is not there: no keyring can answer.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    // The child runs its one test whichever shard of the suite this is.
    environment.insert(QStringLiteral("GTEST_TOTAL_SHARDS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GTEST_SHARD_INDEX"), QStringLiteral("0"));
    QProcess child;
    testsupport::startChild(child, QStringLiteral("DropboxServiceOverHttpTests.DISABLED_NoKeyringChild"),
                            QStringLiteral("DropboxNoKeyringChild"), environment);
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST_F(DropboxServiceOverHttpTests, DISABLED_NoKeyringChild) {
    if (!testsupport::isChild(QStringLiteral("DropboxNoKeyringChild")))
        GTEST_SKIP();
    const QString root = folder.filePath(QStringLiteral("library"));
    QString tokenFile;
    {
        const auto manager = makeManager(server, nullptr);
        const testdoubles::ScopedDropboxClientsManager scope(manager);
        DropboxInstallation library(root);
        ASSERT_TRUE(link(library, *manager, server));
        tokenFile = QDir(library.service->tokenFileFolder()).filePath(platform::FileTokenStore::fileName);
        EXPECT_TRUE(tokenFile.startsWith(root + QLatin1Char('/')));
        ASSERT_TRUE(QFileInfo::exists(tokenFile));
        EXPECT_EQ(modeOf(tokenFile), mode_t(0600));
        EXPECT_EQ(modeOf(library.service->tokenFileFolder()), mode_t(0700));
        library.service->dropboxMonitor()->operationQueue()->cancelAllOperations();
    }
    // The next run: a new manager, the same library.
    const auto manager = makeManager(server, nullptr);
    const testdoubles::ScopedDropboxClientsManager scope(manager);
    EXPECT_EQ(manager->authorizedClient(), nullptr);
    DropboxInstallation library(root);
    const auto client = manager->authorizedClient();
    ASSERT_NE(client, nullptr);
    server.createFolder(library.service->rootDropboxPath());
    auto listing = std::make_shared<DropboxListOperation>(library.service->rootDropboxPath(), true, std::nullopt);
    EXPECT_EQ(dropboxtests::run(listing), nullptr);
}

// -- Two libraries, one account -------------------------------------------------------

namespace {

/// Makes every access token handed out so far expire (401; the refresh
/// token still gives a new one).
void expireTokensInUse(FakeDropboxServer &server) {
    for (const FakeDropboxServer::Request &request : server.requests()) {
        if (request.authorization.startsWith(QLatin1String("Bearer ")))
            server.expireAccessToken(request.authorization.mid(7));
    }
}

/// The picture's bytes in the library, none while they have not come.
QByteArray blobOf(const DropboxInstallation &library) {
    try {
        return library.stores().store(project, true)->blobDataAtPath(QStringLiteral("blob1"));
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

TEST_F(DropboxServiceOverHttpTests, TwoLibrariesConvergeThroughTheHttpClientDespiteAFault) {
    const struct Case {
        const char *name;
        std::function<void(FakeDropboxServer &)> fault;   // scripted before the other library downloads
    } cases[] = {
        {"expired token", expireTokensInUse},
        {"too many requests", [](FakeDropboxServer &s) { s.scheduleFault(Route::download, Fault{Fault::Kind::tooManyRequests, 429, 1}); }},
        {"dropped download", [](FakeDropboxServer &s) { s.scheduleFault(Route::download, Fault{Fault::Kind::dropConnection}); }},
        {"reset cursor", [](FakeDropboxServer &s) { s.resetCursors(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDropboxServer dropbox(quickOptions());
        const auto manager = makeManager(dropbox, std::make_shared<MemoryTokenStore>());
        const testdoubles::ScopedDropboxClientsManager scope(manager);
        testsupport::ScratchFolder roots;
        DropboxInstallation here(roots.filePath(QStringLiteral("here")));
        DropboxInstallation there(roots.filePath(QStringLiteral("there")));
        for (DropboxInstallation *library : {&here, &there}) {
            // The monitor belongs to the service: it holds the service weakly.
            const std::weak_ptr<DropboxService> service = library->service;
            library->monitor().setClock(std::make_shared<HurriedClock>());
            library->monitor().setRemoteUpdateRequest([service] {
                if (const auto live = service.lock())
                    live->enqueueRemoteUpdate([](platform::ErrorPointer) {});
            });
        }
        // One account for both: the second linking replaces the first's
        // tokens, and both libraries go on with the manager's client.
        ASSERT_TRUE(link(here, *manager, dropbox));
        ASSERT_TRUE(link(there, *manager, dropbox));
        ASSERT_TRUE(here.service->isEnabled());
        ASSERT_TRUE(there.service->isEnabled());

        auto store = here.write(project, {{title, QStringLiteral("From here")}});
        const QString picture = testsupport::writtenFile(roots.filePath(QStringLiteral("picture")), "picture bytes");
        store->writeBlobFromPath(picture, QStringLiteral("blob1"));
        c.fault(dropbox);
        ASSERT_EQ(here.sync(store), nullptr);
        EXPECT_EQ(dropbox.fileContents(QStringLiteral("/sync/P1/blobs/blob1")), QByteArray("picture bytes"));

        // The other library's monitor sees it and downloads it.
        EXPECT_TRUE(eventually([&there] {
            return there.values(project).value(title) == QStringLiteral("From here") && blobOf(there) == QByteArray("picture bytes");
        }));
        there.settle();
        EXPECT_EQ(there.values(project), here.values(project));

        // Its edit comes back the same way.
        auto theirs = there.stores().store(project, true);
        there.write(project, {{title, QStringLiteral("From there")}});
        ASSERT_EQ(there.sync(theirs), nullptr);
        EXPECT_TRUE(eventually([&here] { return here.values(project).value(title) == QStringLiteral("From there"); }));
        here.settle();
        EXPECT_EQ(there.values(project), here.values(project));

        // A store deleted here goes there too.
        EXPECT_EQ(cloudtests::await([&](auto done) { here.service->processDeletion(project, done); }), nullptr);
        EXPECT_EQ(dropbox.fileContents(QStringLiteral("/sync/P1-deleted")), QByteArray("P1"));
        EXPECT_TRUE(eventually([&there] { return !there.stores().storeExists(project); }));
        there.settle();
        EXPECT_TRUE(there.monitor().deletedStoreIdentifiers().isEmpty());
    }
}
