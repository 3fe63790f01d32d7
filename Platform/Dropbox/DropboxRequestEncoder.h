#pragma once
#include "OndrixDropboxClientExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

class QJsonObject;

namespace platform {

/// How the Dropbox client writes what it sends.
class ONDRIX_DROPBOX_CLIENT_EXPORT DropboxRequestEncoder {
public:
    /// Compact JSON that an HTTP header can carry (Dropbox-API-Arg): every
    /// character past ASCII, and DEL, as a \u escape.
    [[nodiscard]] static QByteArray headerSafeJson(const QJsonObject &object);
    /// An application/x-www-form-urlencoded body, every value escaped.
    /// The URL of `route` ("/2/files/upload") on a host base URL, which may
    /// carry a path of its own.
    [[nodiscard]] static QUrl endpoint(const QUrl &host, const char *route);
    [[nodiscard]] static QByteArray formBody(const QList<std::pair<QString, QString>> &fields);
};

} // namespace platform
