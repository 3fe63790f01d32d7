#pragma once
#include "OndrixDropboxClientExport.h"
#include <QString>
#include <QUrl>
#include <chrono>

namespace platform {

class UserDefaults;

/// Where the Dropbox API lives: the three API hosts and the page that asks
/// the user to allow access. Tests point them all at a loopback server.
struct ONDRIX_DROPBOX_CLIENT_EXPORT DropboxHosts {
    QUrl api;
    QUrl content;
    QUrl notify;
    QUrl authorizationPage;

    /// Dropbox's public hosts.
    [[nodiscard]] static DropboxHosts standard();
    /// Every host at one base URL ("http://127.0.0.1:8080"), the page at
    /// "/oauth2/authorize" below it.
    [[nodiscard]] static DropboxHosts allAt(const QUrl &base);

    friend bool operator==(const DropboxHosts &, const DropboxHosts &) = default;
};

/// The settings of the Dropbox connection, in the program's own defaults:
///   "dropboxAppKey"                  the app key (no key is built in: set it to link an account)
///   "dropboxAPIHost", "dropboxContentHost", "dropboxNotifyHost", "dropboxAuthorizationPage"
///                                    base URLs replacing the public hosts
///   "dropboxLongpollClientTimeout"   seconds the client waits for a 30-second long-poll (default 130)
/// A host URL must be https, or http on the loopback interface (a token is
/// never sent in the clear over a network); a value that is not is ignored
/// with a warning and the public host is used.
class ONDRIX_DROPBOX_CLIENT_EXPORT DropboxSettings {
public:
    static const QString appKeyKey;
    static const QString apiHostKey;
    static const QString contentHostKey;
    static const QString notifyHostKey;
    static const QString authorizationPageKey;
    static const QString longpollClientTimeoutKey;

    /// The app key; empty when none is set.
    [[nodiscard]] static QString appKey(const UserDefaults &defaults);
    [[nodiscard]] static DropboxHosts hosts(const UserDefaults &defaults);
    [[nodiscard]] static std::chrono::seconds longpollClientTimeout(const UserDefaults &defaults);

    /// Whether requests carrying a token may go to `url`.
    [[nodiscard]] static bool isAcceptableHost(const QUrl &url);
};

} // namespace platform
