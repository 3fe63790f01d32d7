#pragma once
#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrlQuery>
#include "FakeDropboxServer.h"

namespace testdoubles {

/// The fake hosts' side of OAuth: authorization codes with their proof-key
/// challenges, the access and refresh tokens handed out, and what ends them.
/// Not locked: the server calls it under its own lock.
class FakeDropboxAccounts {
public:
    explicit FakeDropboxAccounts(QString appKey);

    enum class TokenState { valid, expired, invalid };
    [[nodiscard]] TokenState check(const QString &accessToken) const;
    [[nodiscard]] bool isRefreshTokenValid(const QString &refreshToken) const;

    FakeDropboxServer::Tokens issue();
    void expire(const QString &accessToken);
    /// Ends the whole authorization `accessToken` belongs to: its refresh
    /// token and every access token that refresh token gave.
    void revoke(const QString &accessToken);
    void declineNext() { m_declineNext = true; }

    /// An HTTP answer: a status with a body, or a redirect.
    struct Answer {
        int status = 200;
        QByteArray body;
        QString location;
    };
    /// The authorization page's answer to its query: a redirect to the
    /// redirect URI with a code (or the user's refusal), or 400 with the
    /// reason the request is refused.
    [[nodiscard]] Answer authorize(const QUrlQuery &query);
    /// The token endpoint's answer to a form (authorization_code with its
    /// verifier, or refresh_token).
    [[nodiscard]] Answer grant(const QMap<QString, QString> &form);

private:
    QString m_appKey;
    QSet<QString> m_validAccessTokens;
    QSet<QString> m_expiredAccessTokens;
    QMap<QString, QString> m_refreshTokenOfAccessToken;
    QSet<QString> m_validRefreshTokens;
    struct Grant {
        QString challenge;
        QString redirectUri;
    };
    QMap<QString, Grant> m_codes;
    bool m_declineNext = false;
};

} // namespace testdoubles
