/*
 * Reads the Dropbox settings from the defaults on each call and caches nothing. hosts() starts
 * from the public addresses and replaces them one by one, each only if its stored text passes
 * isAcceptableHost(), so one bad setting does not affect the others.
 */
#include "Platform/Dropbox/DropboxSettings.h"
#include <QHostAddress>
#include <QtGlobal>
#include "Platform/Defaults/UserDefaults.h"

namespace platform {

const QString DropboxSettings::appKeyKey = QStringLiteral("dropboxAppKey");
const QString DropboxSettings::apiHostKey = QStringLiteral("dropboxAPIHost");
const QString DropboxSettings::contentHostKey = QStringLiteral("dropboxContentHost");
const QString DropboxSettings::notifyHostKey = QStringLiteral("dropboxNotifyHost");
const QString DropboxSettings::authorizationPageKey = QStringLiteral("dropboxAuthorizationPage");
const QString DropboxSettings::longpollClientTimeoutKey = QStringLiteral("dropboxLongpollClientTimeout");

DropboxHosts DropboxHosts::standard() {
    return DropboxHosts{QUrl(QStringLiteral("https://api.dropboxapi.com")),
        QUrl(QStringLiteral("https://content.dropboxapi.com")), QUrl(QStringLiteral("https://notify.dropboxapi.com")),
        QUrl(QStringLiteral("https://www.dropbox.com/oauth2/authorize"))};
}

DropboxHosts DropboxHosts::allAt(const QUrl &base) {
    QUrl page = base;
    page.setPath(base.path() + QStringLiteral("/oauth2/authorize"));
    return DropboxHosts{base, base, base, page};
}

bool DropboxSettings::isAcceptableHost(const QUrl &url) {
    // Text without a host, such as a bare path, is refused, and so is a URL carrying a user name
    // or password.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return false;
    }
    if (url.scheme() == QLatin1String("https")) {
        return true;
    }
    if (url.scheme() != QLatin1String("http")) {
        return false;
    }
    const QHostAddress address(url.host());
    return url.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

QString DropboxSettings::appKey(const UserDefaults &defaults) {
    return defaults.string(appKeyKey).value_or(QString()).trimmed();
}

DropboxHosts DropboxSettings::hosts(const UserDefaults &defaults) {
    DropboxHosts hosts = DropboxHosts::standard();
    const auto read = [&](const QString &key, QUrl *slot) {
        const std::optional<QString> text = defaults.string(key);
        // Unset or empty keeps the public address silently; only unusable text is warned about.
        if (!text || text->isEmpty()) {
            return;
        }
        // Strict parsing leaves malformed text invalid instead of repairing it, and
        // isAcceptableHost() then refuses it.
        const QUrl url(*text, QUrl::StrictMode);
        if (!isAcceptableHost(url)) {
            qWarning("Dropbox: the setting %s is not an https URL (or http on this computer); the public host is used",
                qPrintable(key));
            return;
        }
        *slot = url;
    };
    read(apiHostKey, &hosts.api);
    read(contentHostKey, &hosts.content);
    read(notifyHostKey, &hosts.notify);
    read(authorizationPageKey, &hosts.authorizationPage);
    return hosts;
}

std::chrono::seconds DropboxSettings::longpollClientTimeout(const UserDefaults &defaults) {
    const qint64 seconds = defaults.integer(longpollClientTimeoutKey);
    // Zero and negative values also give 130, so the wait is never empty.
    return std::chrono::seconds(seconds > 0 ? seconds : 130);
}

} // namespace platform
