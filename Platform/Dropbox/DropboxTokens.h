#pragma once
#include "OndrixDropboxClientExport.h"
#include <QString>

namespace platform {

/// The secrets of a linked Dropbox account: the short-lived access token
/// every call carries and the refresh token that gets a new one. Neither is
/// ever logged or shown.
struct ONDRIX_DROPBOX_CLIENT_EXPORT DropboxTokens {
    QString accessToken;
    QString refreshToken;

    [[nodiscard]] bool isEmpty() const { return accessToken.isEmpty() && refreshToken.isEmpty(); }
    friend bool operator==(const DropboxTokens &, const DropboxTokens &) = default;
};

} // namespace platform
