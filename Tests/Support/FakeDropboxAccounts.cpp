/*
 * Plays the account side of Dropbox's OAuth flow in memory, for tests. An authorisation request
 * that passes its checks leaves a one-time code, tied to its PKCE challenge and redirect address,
 * which the token request later trades for an access and a refresh token. Sets of valid and
 * expired tokens decide what a token check answers, and a map from each access token to its
 * refresh token lets one revocation reach the whole family. No clock runs here: a token expires
 * only when expire() is called.
 */
#include "FakeDropboxAccounts.h"
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <utility>

namespace testdoubles {

namespace {

// Id128 writes the UUID as 32 hexadecimal digits without braces or dashes, so it needs no escaping
// in a URL.
QString freshText() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

// The last field is the redirect address, which stays empty for JSON answers; only authorize()
// fills it.
FakeDropboxAccounts::Answer json(const QJsonObject &object, int status = 200) {
    return {status, QJsonDocument(object).toJson(QJsonDocument::Compact), {}};
}

FakeDropboxAccounts::Answer oauthError(const QString &error, const QString &description) {
    return json(QJsonObject{{QStringLiteral("error"), error}, {QStringLiteral("error_description"), description}}, 400);
}

} // namespace

FakeDropboxAccounts::FakeDropboxAccounts(QString appKey) : m_appKey(std::move(appKey)) {}

FakeDropboxAccounts::TokenState FakeDropboxAccounts::check(const QString &accessToken) const {
    // Expired is told apart from invalid so that a client can learn to refresh its token and not
    // sign in again.
    if (m_expiredAccessTokens.contains(accessToken)) {
        return TokenState::expired;
    }
    return m_validAccessTokens.contains(accessToken) ? TokenState::valid : TokenState::invalid;
}

bool FakeDropboxAccounts::isRefreshTokenValid(const QString &refreshToken) const {
    return m_validRefreshTokens.contains(refreshToken);
}

FakeDropboxServer::Tokens FakeDropboxAccounts::issue() {
    const FakeDropboxServer::Tokens tokens{QStringLiteral("sl.") + freshText(), freshText() + freshText()};
    m_validAccessTokens.insert(tokens.accessToken);
    m_validRefreshTokens.insert(tokens.refreshToken);
    // revoke() finds related tokens through this map, so each access token handed out has to be
    // entered here, as the refresh branch of grant() also does.
    m_refreshTokenOfAccessToken.insert(tokens.accessToken, tokens.refreshToken);
    return tokens;
}

// The refresh token is left alone, so the client can still trade it for a new access token.
void FakeDropboxAccounts::expire(const QString &accessToken) {
    m_validAccessTokens.remove(accessToken);
    m_expiredAccessTokens.insert(accessToken);
}

// Withdraws the refresh token behind this access token and with it the other access tokens made
// from it. For an unknown token the lookup gives an empty string, which matches no entry, so
// nothing else is touched.
void FakeDropboxAccounts::revoke(const QString &accessToken) {
    const QString refreshToken = m_refreshTokenOfAccessToken.value(accessToken);
    m_validRefreshTokens.remove(refreshToken);
    for (auto it = m_refreshTokenOfAccessToken.begin(); it != m_refreshTokenOfAccessToken.end(); ++it) {
        if (it.value() == refreshToken) {
            m_validAccessTokens.remove(it.key());
        }
    }
    m_validAccessTokens.remove(accessToken);
}

FakeDropboxAccounts::Answer FakeDropboxAccounts::authorize(const QUrlQuery &query) {
    const auto item = [&](const char *name) { return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded); };
    // A SHA-256 hash has 32 bytes, which base64url without padding writes as 43 characters.
    static const QRegularExpression challengeForm(QStringLiteral("^[A-Za-z0-9._~-]{43}$"));
    QString refusal;
    if (item("client_id") != m_appKey) {
        refusal = QStringLiteral("unknown client_id");
    } else if (item("response_type") != QLatin1String("code")) {
        refusal = QStringLiteral("response_type must be code");
    } else if (item("code_challenge_method") != QLatin1String("S256")) {
        refusal = QStringLiteral("code_challenge_method must be S256");
    } else if (!challengeForm.match(item("code_challenge")).hasMatch()) {
        refusal = QStringLiteral("malformed code_challenge");
    } else if (item("redirect_uri").isEmpty()) {
        refusal = QStringLiteral("missing redirect_uri");
    } else if (item("token_access_type") != QLatin1String("offline")) {
        refusal = QStringLiteral("token_access_type must be offline for a refresh token");
    }
    // A faulty request is answered with a plain 400 and no redirect; only the user's own refusal,
    // below, travels back through the redirect address.
    if (!refusal.isEmpty()) {
        return {400, refusal.toUtf8(), {}};
    }
    QUrl redirect(item("redirect_uri"));
    QUrlQuery answer;
    // Reading the flag also resets it, so one request is declined and the next goes through.
    if (std::exchange(m_declineNext, false)) {
        answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        answer.addQueryItem(QStringLiteral("error_description"), QStringLiteral("The user chose not to give your app access."));
    } else {
        const QString code = freshText();
        // Both values are kept because grant() must compare them with what the token request
        // brings.
        m_codes.insert(code, Grant{item("code_challenge"), item("redirect_uri")});
        answer.addQueryItem(QStringLiteral("code"), code);
    }
    // The state goes back unchanged with a code or a refusal alike, so the client can match the
    // answer to its request.
    if (query.hasQueryItem(QStringLiteral("state"))) {
        answer.addQueryItem(QStringLiteral("state"), item("state"));
    }
    redirect.setQuery(answer);
    return {302, {}, redirect.toString(QUrl::FullyEncoded)};
}

FakeDropboxAccounts::Answer FakeDropboxAccounts::grant(const QMap<QString, QString> &form) {
    if (form.value(QStringLiteral("client_id")) != m_appKey) {
        return oauthError(QStringLiteral("invalid_client"), QStringLiteral("unknown client_id"));
    }
    const QString grantType = form.value(QStringLiteral("grant_type"));
    if (grantType == QLatin1String("authorization_code")) {
        const auto it = m_codes.find(form.value(QStringLiteral("code")));
        if (it == m_codes.end()) {
            return oauthError(QStringLiteral("invalid_grant"), QStringLiteral("code doesn't exist or has expired"));
        }
        // Copied before the erase, which invalidates the iterator.
        const Grant grantOfCode = *it;
        m_codes.erase(it);   // a code is good once, whatever follows
        const QString verifier = form.value(QStringLiteral("code_verifier"));
        // Repeats the S256 step of PKCE: hash the verifier, encode it as base64url without
        // padding, and compare it with the stored challenge. PKCE allows verifiers of 43 to 128
        // characters. As the code is already gone, a wrong verifier forces a new authorisation.
        const QString challenge = QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        if (verifier.size() < 43 || verifier.size() > 128 || challenge != grantOfCode.challenge) {
            return oauthError(QStringLiteral("invalid_grant"), QStringLiteral("invalid code verifier"));
        }
        if (form.value(QStringLiteral("redirect_uri")) != grantOfCode.redirectUri) {
            return oauthError(QStringLiteral("invalid_grant"), QStringLiteral("redirect_uri mismatch"));
        }
        const FakeDropboxServer::Tokens tokens = issue();
        // The lifetime is in seconds, so 14400 means four hours.
        return json(QJsonObject{{QStringLiteral("access_token"), tokens.accessToken},
            {QStringLiteral("token_type"), QStringLiteral("bearer")}, {QStringLiteral("expires_in"), 14400},
            {QStringLiteral("refresh_token"), tokens.refreshToken}, {QStringLiteral("uid"), QStringLiteral("12345")},
            {QStringLiteral("account_id"), QStringLiteral("dbid:fake")}});
    }
    if (grantType == QLatin1String("refresh_token")) {
        const QString refreshToken = form.value(QStringLiteral("refresh_token"));
        if (!m_validRefreshTokens.contains(refreshToken)) {
            return oauthError(QStringLiteral("invalid_grant"), QStringLiteral("refresh token is invalid or revoked"));
        }
        const QString accessToken = QStringLiteral("sl.") + freshText();
        m_validAccessTokens.insert(accessToken);
        // The new access token joins the family of the same refresh token, so revoking any member
        // ends it too. The refresh token stays valid and is not sent again.
        m_refreshTokenOfAccessToken.insert(accessToken, refreshToken);
        return json(QJsonObject{{QStringLiteral("access_token"), accessToken},
            {QStringLiteral("token_type"), QStringLiteral("bearer")}, {QStringLiteral("expires_in"), 14400}});
    }
    return oauthError(QStringLiteral("unsupported_grant_type"), grantType);
}

} // namespace testdoubles
