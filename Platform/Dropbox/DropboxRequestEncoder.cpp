/*
 * Turns JSON, routes and form fields into what a request carries, keeping no state between calls.
 */
#include "Platform/Dropbox/DropboxRequestEncoder.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace platform {

QByteArray DropboxRequestEncoder::headerSafeJson(const QJsonObject &object) {
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x7f) {
            out.append(static_cast<char>(c.unicode()));
        } else {
            // Works on UTF-16 units, so a character above U+FFFF comes out as its surrogate pair,
            // which is how JSON escapes it.
            out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1());
        }
    }
    return out;
}

QUrl DropboxRequestEncoder::endpoint(const QUrl &host, const char *route) {
    QUrl url = host;
    QString path = host.path();
    // The route brings its own leading slash: "/base/" with "/2/files/upload" gives
    // "/base/2/files/upload".
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url.setPath(path + QLatin1String(route));
    return url;
}

QByteArray DropboxRequestEncoder::formBody(const QList<std::pair<QString, QString>> &fields) {
    QByteArray body;
    for (const auto &[name, value] : fields) {
        // Even a field with an empty name leaves "=", so an empty body means no field was written
        // yet.
        if (!body.isEmpty()) {
            body.append('&');
        }
        body.append(QUrl::toPercentEncoding(name));
        body.append('=');
        body.append(QUrl::toPercentEncoding(value));
    }
    return body;
}

} // namespace platform
