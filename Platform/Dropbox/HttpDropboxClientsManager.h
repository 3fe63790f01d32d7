#pragma once
#include "OndrixDropboxClientExport.h"
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include "Platform/Dropbox/DropboxClientsManager.h"
#include "Platform/Dropbox/HttpDropboxClient.h"

namespace platform {

class DropboxHttpTransport;
class DropboxTokenStore;
class FallbackTokenStore;
class UserDefaults;

/// Links a Dropbox account over HTTP: the OAuth 2 authorization-code flow
/// with a proof key (PKCE, S256) and a random `state` that the redirect must
/// bring back, offline access (a refresh token), the tokens kept in the
/// keyring (else a file only the user may read), and a revoke on unlink.
///
/// The redirect comes back as "db-<app key>://oauth2redirect?…", a URL the
/// program receives from the desktop (its .desktop file registers the
/// x-scheme-handler) and hands to `handleRedirectURL`.
class ONDRIX_DROPBOX_CLIENT_EXPORT HttpDropboxClientsManager final : public DropboxClientsManager {
public:
    struct Configuration {
        /// Used when `setupWithAppKey` is given an empty key.
        QString appKey;
        /// The hosts, clock and retry bounds of the clients it makes; their
        /// hosts also serve the token endpoints.
        HttpDropboxClient::Configuration client;
        /// Where tokens are kept; null: the keyring, else a file (see
        /// `setTokenFileFolder`).
        std::shared_ptr<DropboxTokenStore> tokenStore;
    };

    explicit HttpDropboxClientsManager(Configuration configuration);
    ~HttpDropboxClientsManager() override;

    /// A manager from the program's settings (see DropboxSettings).
    [[nodiscard]] static std::shared_ptr<HttpDropboxClientsManager> fromSettings(const UserDefaults &defaults);

    void setupWithAppKey(const QString &appKey) override;
    [[nodiscard]] std::shared_ptr<DropboxUserClient> authorizedClient() const override;
    /// Throws `platform::Error` (domain "DropboxClientsManager") when no app
    /// key is set.
    [[nodiscard]] QUrl beginAuthorization() override;
    bool handleRedirectURL(const QUrl &url, RedirectCompletion completion) override;
    void unlinkAndResetClients() override;
    void setTokenFileFolder(const QString &folder) override;

    [[nodiscard]] QString appKey() const;
    /// "db-<app key>://oauth2redirect".
    [[nodiscard]] QString redirectUri() const;

    /// The S256 challenge of a PKCE verifier: the SHA-256 of its ASCII bytes
    /// in URL-safe base64 without padding.
    [[nodiscard]] static QString codeChallenge(const QString &verifier);

private:
    void linkWithTokens(const DropboxTokens &tokens);   // under m_mutex

    Configuration m_configuration;
    std::shared_ptr<FallbackTokenStore> m_fallbackStore;   // when no store was given

    mutable std::mutex m_mutex;
    QString m_appKey;
    std::shared_ptr<HttpDropboxClient> m_client;
    struct PendingAuthorization {
        QString verifier;
        QString state;
        QString redirectUri;
    };
    std::optional<PendingAuthorization> m_pending;
    // Last, so it stops (answering an exchange under way) while the rest stands.
    std::unique_ptr<DropboxHttpTransport> m_transport;   // the token exchange's
};

} // namespace platform
