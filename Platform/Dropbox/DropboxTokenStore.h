#pragma once
#include "OndrixDropboxClientExport.h"
#include <QString>
#include <optional>
#include "Platform/Dropbox/DropboxTokens.h"

namespace platform {

/// Where the tokens of a linked Dropbox account are kept between runs, one
/// set per app key. Implementations never log or show a token.
class ONDRIX_DROPBOX_CLIENT_EXPORT DropboxTokenStore {
public:
    virtual ~DropboxTokenStore();

    /// Whether the store can keep anything now (a keyring that answers).
    [[nodiscard]] virtual bool isAvailable() { return true; }
    /// The tokens kept for `appKey`; none when nothing is kept or what is
    /// kept may not be used.
    [[nodiscard]] virtual std::optional<DropboxTokens> load(const QString &appKey) = 0;
    /// Keeps the tokens for `appKey`; false when they could not be kept.
    virtual bool save(const QString &appKey, const DropboxTokens &tokens) = 0;
    /// Forgets what is kept for `appKey`.
    virtual void remove(const QString &appKey) = 0;

protected:
    DropboxTokenStore() = default;
};

} // namespace platform
