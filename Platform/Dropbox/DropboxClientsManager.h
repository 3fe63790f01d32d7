#pragma once
#include "OndrixDropboxClientExport.h"
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class DropboxUserClient;

/// How an account linking ended, as the authorization answer tells it.
struct ONDRIX_DROPBOX_CLIENT_EXPORT DropboxOAuthResult {
    enum class Kind { success, error, cancel };

    Kind kind = Kind::success;
    /// The OAuth 2 error ("access_denied", "invalid_grant", …) of an error.
    QString errorKind;
    std::optional<QString> errorDescription;
};

/// Links a Dropbox account and hands out the client of the linked one: the
/// authorization-code flow with PKCE, whose answer comes back to the program
/// as a redirect URL; the tokens are kept as secrets between runs.
class ONDRIX_DROPBOX_CLIENT_EXPORT DropboxClientsManager {
public:
    using RedirectCompletion = std::function<void(const DropboxOAuthResult &result)>;

    virtual ~DropboxClientsManager();

    /// Sets the manager up for a desktop program with its app key; a token
    /// kept from an earlier run links the account again.
    virtual void setupWithAppKey(const QString &appKey) = 0;
    /// The client of the linked account; null when none is linked.
    [[nodiscard]] virtual std::shared_ptr<DropboxUserClient> authorizedClient() const = 0;
    /// Starts a linking and returns the authorization page to open in the
    /// user's browser; its answer comes back through `handleRedirectURL`.
    /// Throws when the manager has no app key.
    [[nodiscard]] virtual QUrl beginAuthorization() = 0;
    /// Hands over a URL the program received. False when it is not the answer
    /// of a linking started here (the completion is then never called); else
    /// true, and the completion gets the outcome once, after a success's code
    /// has been exchanged for tokens.
    virtual bool handleRedirectURL(const QUrl &url, RedirectCompletion completion) = 0;
    /// Unlinks: revokes the token, forgets the kept tokens; no authorised
    /// client afterwards.
    virtual void unlinkAndResetClients() = 0;
    /// Names the folder (of the library's private root) that keeps the
    /// tokens where no keyring answers; until one is named they last only for
    /// the run. Managers that keep tokens otherwise ignore it.
    virtual void setTokenFileFolder(const QString &folder) { Q_UNUSED(folder); }

    /// The manager the sync service uses: the HTTP one made from the
    /// program's settings at the first call, unless another was set.
    [[nodiscard]] static std::shared_ptr<DropboxClientsManager> shared();
    /// Sets it (tests set a fake; null goes back to the HTTP one at the
    /// next call); returns the one it replaces.
    static std::shared_ptr<DropboxClientsManager> setShared(std::shared_ptr<DropboxClientsManager> manager);

protected:
    DropboxClientsManager() = default;
};

} // namespace platform
