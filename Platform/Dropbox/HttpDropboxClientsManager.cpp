/*
 * Links one Dropbox account through the browser and holds the client that results.
 * beginAuthorization stores a one-time verifier and state and returns the page to open;
 * handleRedirectURL takes that record, trades the code for tokens on m_transport, saves them and
 * builds the client through linkWithTokens. setupWithAppKey reaches the same point from tokens
 * already in the store. The app key, the client and the pending linking are shared under m_mutex,
 * while m_configuration is read without it because nothing changes it after the constructor.
 */
#include "Platform/Dropbox/HttpDropboxClientsManager.h"
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <thread>
#include "Platform/Core/Error.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dropbox/DropboxHttpTransport.h"
#include "Platform/Dropbox/DropboxRequestEncoder.h"
#include "Platform/Dropbox/DropboxResponseDecoder.h"
#include "Platform/Dropbox/DropboxTokenStore.h"
#include "Platform/Dropbox/FallbackTokenStore.h"

namespace platform {

namespace {

/// `count` bytes from the system's random source in URL-safe base64.
QString randomText(int count) {
    // The bytes may start uninitialized because every one is overwritten: each gets the low eight
    // bits of its own random number. 16 bytes come out as 22 characters.
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// `kind` is the error code as text, either the server's or one made here such as "network_error";
// the enumerator is `error` in each case.
DropboxOAuthResult failure(const QString &kind, std::optional<QString> description) {
    return DropboxOAuthResult{DropboxOAuthResult::Kind::error, kind, std::move(description)};
}

} // namespace

// Starts unlinked: the app key is taken over, but no tokens are loaded before setupWithAppKey.
HttpDropboxClientsManager::HttpDropboxClientsManager(Configuration configuration)
    : m_configuration(std::move(configuration)) {
    if (!m_configuration.tokenStore) {
        // The same store is held twice, once as the general store and once under its own type, so
        // that setTokenFileFolder can still reach it.
        m_fallbackStore = std::make_shared<FallbackTokenStore>();
        m_configuration.tokenStore = m_fallbackStore;
    }
    // Read from the member, since the parameter has already been moved from.
    m_transport = std::make_unique<DropboxHttpTransport>(m_configuration.client.clock);
    m_appKey = m_configuration.appKey;
}

// Defined here because the unique_ptr needs the complete DropboxHttpTransport to delete it.
HttpDropboxClientsManager::~HttpDropboxClientsManager() = default;

// The retry bounds keep their defaults, and with no token store given the constructor supplies the
// fallback one.
std::shared_ptr<HttpDropboxClientsManager> HttpDropboxClientsManager::fromSettings(const UserDefaults &defaults) {
    Configuration configuration;
    configuration.appKey = DropboxSettings::appKey(defaults);
    configuration.client.hosts = DropboxSettings::hosts(defaults);
    configuration.client.longpollClientTimeout = DropboxSettings::longpollClientTimeout(defaults);
    return std::make_shared<HttpDropboxClientsManager>(std::move(configuration));
}

// The digest is always 32 bytes, so the challenge is 43 characters whatever the verifier's length.
QString HttpDropboxClientsManager::codeChallenge(const QString &verifier) {
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Takes the lock, so code that already holds m_mutex must read m_appKey directly: a std::mutex
// cannot be locked twice by one thread.
QString HttpDropboxClientsManager::appKey() const {
    std::lock_guard lock(m_mutex);
    return m_appKey;
}

QString HttpDropboxClientsManager::redirectUri() const {
    return QStringLiteral("db-") + appKey() + QStringLiteral("://oauth2redirect");
}

// Does nothing when the configuration brought its own store. It loads nothing either, so a folder
// set after setupWithAppKey does not change what was loaded there.
void HttpDropboxClientsManager::setTokenFileFolder(const QString &folder) {
    if (m_fallbackStore) {
        m_fallbackStore->setFileFolder(folder);
    }
}

// A blank key falls back to the configured one, and " abc " counts as "abc". Calling again with
// the same key keeps the client and any linking under way.
void HttpDropboxClientsManager::setupWithAppKey(const QString &appKey) {
    const QString key = appKey.trimmed().isEmpty() ? m_configuration.appKey : appKey.trimmed();
    // Loaded before the lock is taken, so a slow store does not hold up other callers.
    const std::optional<DropboxTokens> kept = key.isEmpty() ? std::nullopt : m_configuration.tokenStore->load(key);
    std::lock_guard lock(m_mutex);
    // Both belong to the old key: a pending redirect would come back under the old key's scheme
    // and could no longer match.
    if (key != m_appKey) {
        m_client.reset();
        m_pending.reset();
    }
    m_appKey = key;
    // An existing client is kept, as its tokens may have been refreshed since the store was read.
    if (kept && !kept->isEmpty() && !m_client) {
        linkWithTokens(*kept);
    }
}

void HttpDropboxClientsManager::linkWithTokens(const DropboxTokens &tokens) {
    HttpDropboxClient::Configuration clientConfiguration = m_configuration.client;
    clientConfiguration.appKey = m_appKey;
    // The callback holds the store and the key by value instead of `this`. A client handed out can
    // outlive the manager, and its refreshed tokens must go under the key it was linked with, even
    // after m_appKey has changed.
    const std::shared_ptr<DropboxTokenStore> store = m_configuration.tokenStore;
    const QString key = m_appKey;
    m_client = std::make_shared<HttpDropboxClient>(std::move(clientConfiguration), tokens,
        [store, key](const DropboxTokens &refreshed) { store->save(key, refreshed); });
}

// Null while no account is linked. The caller shares ownership, so a client in use survives an
// unlink.
std::shared_ptr<DropboxUserClient> HttpDropboxClientsManager::authorizedClient() const {
    std::lock_guard lock(m_mutex);
    return m_client;
}

QUrl HttpDropboxClientsManager::beginAuthorization() {
    std::lock_guard lock(m_mutex);
    if (m_appKey.isEmpty()) {
        Error error(QStringLiteral("DropboxClientsManager"), 1,
            QStringLiteral("No Dropbox app key is set, so no account can be linked."));
        error.setRecoverySuggestion(QStringLiteral("Set the app key of a Dropbox app in the program's setting \"%1\".")
                                        .arg(DropboxSettings::appKeyKey));
        throw error;
    }
    // 32 random bytes make the 43-character verifier; a new linking replaces
    // one under way, whose answer then no longer matches.
    PendingAuthorization pending{randomText(32), randomText(16),
        QStringLiteral("db-") + m_appKey + QStringLiteral("://oauth2redirect")};
    QUrl url = m_configuration.client.hosts.authorizationPage;
    QUrlQuery query;
    // Encoded by hand so that reserved characters do not end up bare in the query: the "://" of
    // the redirect URI becomes "%3A%2F%2F". The verifier's challenge and the state are URL-safe
    // already.
    query.addQueryItem(QStringLiteral("client_id"), QString::fromLatin1(QUrl::toPercentEncoding(m_appKey)));
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("code_challenge"), codeChallenge(pending.verifier));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("token_access_type"), QStringLiteral("offline"));
    query.addQueryItem(QStringLiteral("redirect_uri"), QString::fromLatin1(QUrl::toPercentEncoding(pending.redirectUri)));
    query.addQueryItem(QStringLiteral("state"), pending.state);
    url.setQuery(query);
    m_pending = std::move(pending);
    return url;
}

// True means the URL belonged to the pending linking, even if it carried an error; on false it was
// not used and `completion` is not called.
bool HttpDropboxClientsManager::handleRedirectURL(const QUrl &url, RedirectCompletion completion) {
    PendingAuthorization pending;
    QString key;
    const QUrlQuery query(url);
    {
        std::lock_guard lock(m_mutex);
        // The case is ignored because QUrl lowercases schemes: for the key "AbC" the redirect
        // arrives as "db-abc".
        if (m_appKey.isEmpty() || !m_pending
            || url.scheme().compare(QStringLiteral("db-") + m_appKey, Qt::CaseInsensitive) != 0) {
            return false;
        }
        // Only the answer to the linking started here counts: a URL without
        // its state (or with another) is someone else's and leaves the
        // linking waiting for its own.
        if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_pending->state) {
            return false;
        }
        // Taking the record out makes it good for one answer; the same URL delivered twice returns
        // false the second time.
        pending = *std::exchange(m_pending, std::nullopt);
        key = m_appKey;
    }
    const auto report = [this, completion](DropboxOAuthResult result) {
        m_transport->schedule([completion, result = std::move(result)] {
            if (completion) {
                completion(result);
            }
        });
    };
    if (query.hasQueryItem(QStringLiteral("error"))) {
        const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        std::optional<QString> description;
        if (query.hasQueryItem(QStringLiteral("error_description"))) {
            // Form encoding writes a space as "+", which QUrl leaves alone: "access+denied" reads
            // "access denied".
            description = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded)
                              .replace(QLatin1Char('+'), QLatin1Char(' '));
        }
        // The user's "Cancel" on the authorization page comes back as a denial.
        if (error == QLatin1String("access_denied")) {
            report(DropboxOAuthResult{DropboxOAuthResult::Kind::cancel, error, description});
        } else {
            report(failure(error, description));
        }
        return true;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) {
        report(failure(QStringLiteral("invalid_request"), QStringLiteral("The answer carries neither a code nor an error.")));
        return true;
    }
    DropboxHttpTransport::Request request;
    request.url = DropboxRequestEncoder::endpoint(m_configuration.client.hosts.api, "/oauth2/token");
    request.timeout = m_configuration.client.requestTimeout;
    request.headers.emplaceBack("Content-Type", "application/x-www-form-urlencoded");
    // The redirect URI must be the one sent to the authorization page, and the verifier the one
    // whose challenge went there, so both come from the record.
    request.body = DropboxRequestEncoder::formBody({{QStringLiteral("code"), code},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")}, {QStringLiteral("client_id"), key},
        {QStringLiteral("code_verifier"), pending.verifier}, {QStringLiteral("redirect_uri"), pending.redirectUri}});
    m_transport->post(std::move(request), [this, key, completion](const DropboxHttpTransport::Response &response) {
        DropboxOAuthResult result;
        std::optional<DropboxResponseDecoder::TokenAnswer> answer;
        if (response.failed) {
            result = failure(QStringLiteral("network_error"), response.failure);
        } else if (response.status == 200 && (answer = DropboxResponseDecoder::tokenAnswer(response.body))) {
            const DropboxTokens tokens{answer->accessToken, answer->refreshToken.value_or(QString())};
            // Saved even if the app key changed during the exchange; setupWithAppKey finds the
            // tokens when that key returns.
            m_configuration.tokenStore->save(key, tokens);
            // The guard ends with this branch, so `completion` below runs unlocked and may call
            // authorizedClient.
            std::lock_guard lock(m_mutex);
            if (key == m_appKey) {
                linkWithTokens(tokens);
            }
        } else if (const auto oauth = DropboxResponseDecoder::oauthError(response.body)) {
            result = failure(oauth->error, oauth->description);
        } else {
            // Neither tokens nor a readable OAuth error, for example a 502 with an HTML page.
            result = failure(QStringLiteral("server_error"),
                QStringLiteral("The token endpoint answered with HTTP status %1.").arg(response.status));
        }
        if (completion) {
            completion(result);
        }
    });
    return true;
}

// The client is detached under the lock, while the store and the network are used after it is
// released.
void HttpDropboxClientsManager::unlinkAndResetClients() {
    std::shared_ptr<HttpDropboxClient> client;
    QString key;
    {
        std::lock_guard lock(m_mutex);
        client = std::exchange(m_client, nullptr);
        m_pending.reset();
        key = m_appKey;
    }
    if (!key.isEmpty()) {
        m_configuration.tokenStore->remove(key);
    }
    if (!client) {
        return;
    }
    // The tokens are forgotten here whatever the server says; the revoke ends
    // them there too. The client lives until its answer has come.
    HttpDropboxClient *revoking = client.get();
    // The callback takes over `client`, so the call goes through the raw pointer.
    revoking->revokeToken([client = std::move(client)](DropboxCallErrorPointer error) mutable {
        if (error) {
            qWarning("Dropbox: revoking the unlinked account's token failed: %s", qPrintable(error->description()));
        }
        // This runs on the client's own thread. Dropping the last reference here would destroy the
        // client on that thread, so another one does it.
        std::thread([client = std::move(client)]() mutable { client.reset(); }).detach();
    });
}

} // namespace platform
