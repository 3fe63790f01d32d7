// Linking an account against the loopback Dropbox hosts: the authorization
// page checks the proof key and the offline access, the token endpoint the
// verifier, so a link that works here keeps the protocol.
#include "Platform/Dropbox/HttpDropboxClientsManager.h"

#include <gtest/gtest.h>
#include <QUrlQuery>
#include <map>
#include "DropboxClientTestSupport.h"
#include "Platform/Core/Error.h"
#include "Platform/Dropbox/DropboxTokenStore.h"
#include "Support/FakeDropboxServer.h"

using namespace platform;
using dropboxtests::Answer;
using dropboxtests::eventually;
using testdoubles::FakeDropboxServer;
using Route = FakeDropboxServer::Route;

namespace {

/// Tokens in memory, as a keyring would keep them.
class MemoryTokenStore final : public DropboxTokenStore {
public:
    std::optional<DropboxTokens> load(const QString &appKey) override {
        // Tests read the store from their own thread while a manager may save from another, so
        // every access to the map takes this lock.
        std::lock_guard lock(mutex);
        const auto it = kept.find(appKey);
        // The tokens are copied into the optional, so the caller holds nothing that points into
        // the map once the lock is released. An unknown key gives an empty optional.
        return it == kept.end() ? std::nullopt : std::optional(it->second);
    }
    bool save(const QString &appKey, const DropboxTokens &tokens) override {
        std::lock_guard lock(mutex);
        kept[appKey] = tokens;
        return true;
    }
    void remove(const QString &appKey) override {
        std::lock_guard lock(mutex);
        kept.erase(appKey);
    }
    // The lock is left to load: taking it here as well would deadlock, since std::mutex is not
    // recursive.
    std::optional<DropboxTokens> keptFor(const QString &appKey) { return load(appKey); }

private:
    std::mutex mutex;
    std::map<QString, DropboxTokens> kept;
};

/// The outcome of a redirect, caught on the manager's thread.
struct Outcome {
    std::mutex mutex;
    std::optional<DropboxOAuthResult> result;
    int count = 0;

    // The returned callback captures this, so the Outcome has to outlive the redirect it was
    // handed to. Raising the count under the same lock as the result means a waiter that sees the
    // count also sees the answer.
    DropboxClientsManager::RedirectCompletion completion() {
        return [this](const DropboxOAuthResult &answer) {
            std::lock_guard lock(mutex);
            result = answer;
            ++count;
        };
    }
    // Polls until a completion has arrived, taking the lock afresh on each check so that the
    // completion can get in between. If none arrives, the expectation fails and a made-up error of
    // kind "none" is returned, so the test goes on to fail on its comparisons instead of reading
    // an empty optional.
    DropboxOAuthResult wait() {
        EXPECT_TRUE(eventually([this] {
            std::lock_guard lock(mutex);
            return count > 0;
        }));
        std::lock_guard lock(mutex);
        return result.value_or(DropboxOAuthResult{DropboxOAuthResult::Kind::error, QStringLiteral("none"), std::nullopt});
    }
};

struct ClientsManagerFixture {
    ClientsManagerFixture() : store(std::make_shared<MemoryTokenStore>()) {}

    // Every manager made by one fixture shares its server and token store. A second call therefore
    // stands for a later run of the app that finds the tokens the first one saved.
    std::shared_ptr<HttpDropboxClientsManager> makeManager(const QString &appKey = QStringLiteral("fakeappkey")) {
        HttpDropboxClientsManager::Configuration configuration;
        configuration.appKey = appKey;
        configuration.client.hosts = DropboxHosts::allAt(server.baseUrl());
        configuration.client.requestTimeout = std::chrono::seconds(10);
        configuration.tokenStore = store;
        auto manager = std::make_shared<HttpDropboxClientsManager>(std::move(configuration));
        manager->setupWithAppKey(QString());
        return manager;
    }

    /// Runs a whole linking; the redirect URL the browser would hand back.
    QUrl approve(HttpDropboxClientsManager &manager) {
        QString refusal;
        // This calls beginAuthorization itself, so each approve starts a new linking with a new
        // state instead of continuing an earlier one.
        const QUrl redirect = server.authorize(manager.beginAuthorization(), &refusal);
        // A non-fatal expectation is needed because the ASSERT macros return without a value and
        // do not compile in a function that returns a QUrl.
        EXPECT_FALSE(redirect.isEmpty()) << refusal.toStdString();
        return redirect;
    }

    // Managers are locals declared after the fixture in the tests, so they are released before
    // this server goes away.
    FakeDropboxServer server;
    std::shared_ptr<MemoryTokenStore> store;
};

bool listingWorks(DropboxUserClient &client) {
    Answer<DropboxListFolderResult> answer;
    DropboxListFolderArg arg;
    client.listFolder(arg, answer.completion());
    // The result is looked at only once the wait has succeeded. An answer that carries an error
    // counts as a listing that does not work.
    return answer.wait() && answer.result().has_value();
}

// Old values are removed first because addQueryItem appends: setting state to "forged" on
// "state=abc" would otherwise leave both in the query. A name that is not there yet is simply
// added.
QUrl withQuery(QUrl url, const QString &name, const QString &value) {
    QUrlQuery query(url);
    query.removeAllQueryItems(name);
    query.addQueryItem(name, value);
    url.setQuery(query);
    return url;
}

} // namespace

// Checks codeChallenge against a fixed pair, which lets the linking test below use the same
// function to compare the verifier sent with the challenge shown. A SHA-256 hash is 32 bytes,
// which makes 43 characters of unpadded base64url.
TEST(HttpDropboxClientsManagerTests, ProofKeyChallengeIsTheRfcOne) {
    const struct {
        const char *verifier;
        const char *challenge;
    } cases[] = {
        {"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HttpDropboxClientsManager::codeChallenge(QString::fromLatin1(c.verifier)), QString::fromLatin1(c.challenge));
    }
}

TEST(HttpDropboxClientsManagerTests, WithoutAnAppKeyNothingCanBeLinked) {
    ClientsManagerFixture f;
    const auto manager = f.makeManager(QString());
    try {
        (void)manager->beginAuthorization();
        // Reached only if the call returned normally; without it, a missing exception would let
        // the test pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const Error &error) {
        EXPECT_EQ(error.domain(), QStringLiteral("DropboxClientsManager"));
        EXPECT_TRUE(error.recoverySuggestion().contains(QStringLiteral("dropboxAppKey")));
    }
    Outcome outcome;
    EXPECT_FALSE(manager->handleRedirectURL(QUrl(QStringLiteral("db-://oauth2redirect?code=x")), outcome.completion()));
    EXPECT_FALSE(manager->authorizedClient());
}

TEST(HttpDropboxClientsManagerTests, LinkingExchangesTheCodeWithItsVerifierAndKeepsTheTokens) {
    ClientsManagerFixture f;
    const auto manager = f.makeManager();
    EXPECT_FALSE(manager->authorizedClient());
    const QUrl page = manager->beginAuthorization();
    const QUrlQuery asked(page);
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("token_access_type")), QStringLiteral("offline"));
    EXPECT_GE(asked.queryItemValue(QStringLiteral("state")).size(), 16);
    // Each linking has its own verifier and state.
    const QUrl again = manager->beginAuthorization();
    EXPECT_NE(QUrlQuery(again).queryItemValue(QStringLiteral("state")), asked.queryItemValue(QStringLiteral("state")));
    EXPECT_NE(QUrlQuery(again).queryItemValue(QStringLiteral("code_challenge")), asked.queryItemValue(QStringLiteral("code_challenge")));

    // Only the second page is approved, so the redirect carries the second state and its code is
    // bound to the second challenge.
    const QUrl redirect = f.server.authorize(again);
    ASSERT_EQ(redirect.scheme(), QStringLiteral("db-fakeappkey"));
    Outcome outcome;
    // The return value says at once whether the URL was accepted as an answer. How the linking
    // ended comes later, through the completion.
    ASSERT_TRUE(manager->handleRedirectURL(redirect, outcome.completion()));
    const DropboxOAuthResult result = outcome.wait();
    ASSERT_EQ(result.kind, DropboxOAuthResult::Kind::success) << result.errorKind.toStdString();
    const std::shared_ptr<DropboxUserClient> client = manager->authorizedClient();
    ASSERT_TRUE(client);
    EXPECT_TRUE(listingWorks(*client));
    const std::optional<DropboxTokens> kept = f.store->keptFor(QStringLiteral("fakeappkey"));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(f.server.isAccessTokenValid(kept->accessToken));
    EXPECT_TRUE(f.server.isRefreshTokenValid(kept->refreshToken));
    // Calling value(0) yields a default request if none was recorded, so a missing exchange shows
    // up as failed comparisons and not as an out-of-range access.
    const QMap<QString, QString> form = f.server.requests(Route::token).value(0).form;
    EXPECT_EQ(form.value(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
    // Hashing the verifier that was sent must give the challenge of the second page. A manager
    // that kept the first verifier would fail here.
    EXPECT_EQ(HttpDropboxClientsManager::codeChallenge(form.value(QStringLiteral("code_verifier"))),
        QUrlQuery(again).queryItemValue(QStringLiteral("code_challenge")));

    // The same answer again is not one of a linking under way.
    Outcome replay;
    EXPECT_FALSE(manager->handleRedirectURL(redirect, replay.completion()));

    // The next run links again from the kept tokens.
    const auto relaunched = f.makeManager();
    // No redirect is handled by this manager; its client can only come from the tokens in the
    // shared store.
    ASSERT_TRUE(relaunched->authorizedClient());
    EXPECT_TRUE(listingWorks(*relaunched->authorizedClient()));
}

TEST(HttpDropboxClientsManagerTests, OnlyTheAnswerOfTheLinkingUnderWayIsTaken) {
    ClientsManagerFixture f;
    const auto manager = f.makeManager();
    Outcome early;
    EXPECT_FALSE(manager->handleRedirectURL(QUrl(QStringLiteral("db-fakeappkey://oauth2redirect?code=c&state=s")),
        early.completion()));   // nothing under way
    const QUrl redirect = f.approve(*manager);
    // Each variant spoils one thing in an otherwise valid redirect: a wrong state, no state at all
    // (the parameter is renamed to "stat"), the scheme of another app key, and a scheme that is
    // not the app's.
    const QUrl others[] = {
        withQuery(redirect, QStringLiteral("state"), QStringLiteral("forged")),
        QUrl(redirect.toString().replace(QStringLiteral("state="), QStringLiteral("stat="))),
        QUrl(redirect.toString().replace(QStringLiteral("db-fakeappkey"), QStringLiteral("db-otherkey"))),
        QUrl(redirect.toString().replace(QStringLiteral("db-fakeappkey"), QStringLiteral("https"))),
    };
    for (const QUrl &url : others) {
        Outcome outcome;
        EXPECT_FALSE(manager->handleRedirectURL(url, outcome.completion())) << url.toString().toStdString();
    }
    // The mismatches must be turned down before any code is exchanged, so the token endpoint has
    // seen no request by now.
    EXPECT_TRUE(f.server.requests(Route::token).isEmpty());
    // The linking still waits for its own answer.
    Outcome outcome;
    ASSERT_TRUE(manager->handleRedirectURL(redirect, outcome.completion()));
    EXPECT_EQ(outcome.wait().kind, DropboxOAuthResult::Kind::success);
    // A redirect that is turned down reports only through the false return value; its completion
    // is not called.
    EXPECT_EQ(early.count, 0);
}

TEST(HttpDropboxClientsManagerTests, DeclinedAndRefusedLinkingsReportTheirOutcome) {
    ClientsManagerFixture f;
    const auto manager = f.makeManager();
    // This applies to the next authorization only, so it has to come before approve. The declined
    // page still yields a redirect, which the manager reports as a cancel and not as an error.
    f.server.declineNextAuthorization();
    Outcome declined;
    ASSERT_TRUE(manager->handleRedirectURL(f.approve(*manager), declined.completion()));
    EXPECT_EQ(declined.wait().kind, DropboxOAuthResult::Kind::cancel);

    // A code the token endpoint refuses (used already, by a copy of the answer).
    const QUrl redirect = f.approve(*manager);
    const QString code = QUrlQuery(redirect).queryItemValue(QStringLiteral("code"));
    Outcome first;
    ASSERT_TRUE(manager->handleRedirectURL(redirect, first.completion()));
    ASSERT_EQ(first.wait().kind, DropboxOAuthResult::Kind::success);
    // The new linking supplies a state the manager accepts, while the code is the one already
    // spent above. The refusal thus comes from the token endpoint and not from the manager's own
    // check of the URL.
    const QUrl second = withQuery(f.approve(*manager), QStringLiteral("code"), code);
    Outcome refused;
    ASSERT_TRUE(manager->handleRedirectURL(second, refused.completion()));
    const DropboxOAuthResult result = refused.wait();
    EXPECT_EQ(result.kind, DropboxOAuthResult::Kind::error);
    EXPECT_EQ(result.errorKind, QStringLiteral("invalid_grant"));
    EXPECT_TRUE(result.errorDescription.has_value());

    // Dropping the whole query removes the code and the state together, leaving a redirect that
    // carries nothing but the error.
    const QUrl failing = withQuery(QUrl(f.approve(*manager).toString(QUrl::RemoveQuery)), QStringLiteral("error"),
        QStringLiteral("server_error"));
    Outcome serverError;
    // The state has to come from the linking begun last. Beginning one here replaces the one
    // approve started, so its state is the one put into the URL.
    const QUrl withState = withQuery(failing, QStringLiteral("state"),
        QUrlQuery(manager->beginAuthorization()).queryItemValue(QStringLiteral("state")));
    ASSERT_TRUE(manager->handleRedirectURL(withState, serverError.completion()));
    const DropboxOAuthResult error = serverError.wait();
    EXPECT_EQ(error.kind, DropboxOAuthResult::Kind::error);
    EXPECT_EQ(error.errorKind, QStringLiteral("server_error"));
    // The redirect carried no description, so the field stays empty instead of holding an empty
    // text.
    EXPECT_FALSE(error.errorDescription.has_value());
}

TEST(HttpDropboxClientsManagerTests, ARefreshedTokenIsKeptAndUnlinkingRevokesAndForgetsIt) {
    ClientsManagerFixture f;
    const auto manager = f.makeManager();
    Outcome linked;
    ASSERT_TRUE(manager->handleRedirectURL(f.approve(*manager), linked.completion()));
    ASSERT_EQ(linked.wait().kind, DropboxOAuthResult::Kind::success);
    const DropboxTokens first = f.store->keptFor(QStringLiteral("fakeappkey")).value();

    // Only the server learns that the token has expired. The client still sends the old one, so
    // the listing can succeed only after a refresh.
    f.server.expireAccessToken(first.accessToken);
    ASSERT_TRUE(listingWorks(*manager->authorizedClient()));
    const DropboxTokens refreshed = f.store->keptFor(QStringLiteral("fakeappkey")).value();
    EXPECT_NE(refreshed.accessToken, first.accessToken);
    // A refresh replaces the access token alone; the stored refresh token must survive it, or the
    // next refresh would have nothing to send.
    EXPECT_EQ(refreshed.refreshToken, first.refreshToken);

    manager->unlinkAndResetClients();
    EXPECT_FALSE(manager->authorizedClient());
    EXPECT_FALSE(f.store->keptFor(QStringLiteral("fakeappkey")));
    // The client and the stored tokens are gone as soon as the call returns, but the revocation
    // reaches the server in the background, so it is polled for. The access token is checked after
    // that for the same reason.
    EXPECT_TRUE(eventually([&] { return !f.server.isRefreshTokenValid(first.refreshToken); }));
    EXPECT_FALSE(f.server.isAccessTokenValid(refreshed.accessToken));
    EXPECT_FALSE(f.makeManager()->authorizedClient());
}

TEST(HttpDropboxClientsManagerTests, TheSharedManagerIsTheHttpOneUnlessAnotherIsSet) {
    // Setting null takes out whatever an earlier test left, so the next shared() has to make the
    // default manager. The previous one is kept to be put back at the end.
    const std::shared_ptr<DropboxClientsManager> before = DropboxClientsManager::setShared(nullptr);
    const std::shared_ptr<DropboxClientsManager> shared = DropboxClientsManager::shared();
    EXPECT_TRUE(std::dynamic_pointer_cast<HttpDropboxClientsManager>(shared));
    EXPECT_EQ(DropboxClientsManager::shared(), shared);   // made once
    ClientsManagerFixture f;
    const auto other = f.makeManager();
    EXPECT_EQ(DropboxClientsManager::setShared(other), shared);
    EXPECT_EQ(DropboxClientsManager::shared(), other);
    // The shared manager outlives this test, so the earlier one is restored before the fixture and
    // its server are destroyed.
    DropboxClientsManager::setShared(before);
}
