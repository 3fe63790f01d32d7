#pragma once
#include "OndrixDropboxClientExport.h"
#include "Platform/Dropbox/DropboxTokenStore.h"

namespace platform {

/// Tokens in the desktop keyring, through the Secret Service (libsecret):
/// one secret per app key and kind ("access", "refresh"), under a schema of
/// our own, in the default collection.
class ONDRIX_DROPBOX_CLIENT_EXPORT SecretServiceTokenStore final : public DropboxTokenStore {
public:
    SecretServiceTokenStore();
    ~SecretServiceTokenStore() override;

    /// The schema's name, which keyring browsers show.
    static const char *const schemaName;

    /// Whether a keyring answers on the session bus (asked each time).
    [[nodiscard]] bool isAvailable() override;
    [[nodiscard]] std::optional<DropboxTokens> load(const QString &appKey) override;
    bool save(const QString &appKey, const DropboxTokens &tokens) override;
    void remove(const QString &appKey) override;
};

} // namespace platform
