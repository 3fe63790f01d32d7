/*
 * Derives display text and a type identifier from a URL, in both cases treating local files apart
 * from other schemes.
 */
#include "OrvexFoundation/FileSystem/URLRepresentation.h"

#include <QFileInfo>
#include "Platform/TypeIdentifiers/TypeIdentifierRegistry.h"

namespace orvex {

QString uiRepresentation(const QUrl &url) {
    if (url.isLocalFile())
        return url.toLocalFile();
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return url.path(QUrl::FullyDecoded);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        QString text = url.toDisplayString(QUrl::RemoveScheme | QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
        // Removing the scheme leaves "//example.com", so the two slashes go as well.
        if (text.startsWith(QLatin1String("//")))
            text.remove(0, 2);
        return text;
    }
    return url.toDisplayString();
}

std::optional<QString> utiString(const QUrl &url) {
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        if (info.isDir())
            return QStringLiteral("public.folder");
    }
    const QString path = url.path();
    const QString lastComponent = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = lastComponent.lastIndexOf(u'.');
    // No dot gives -1 and a leading dot gives 0, so "README" and ".profile" both count as having
    // no extension; "archive.tar.gz" is looked up as "gz".
    if (dot <= 0)
        return std::nullopt;
    return platform::TypeIdentifierRegistry::shared().typeIdentifierForFilenameExtension(lastComponent.mid(dot + 1));
}

} // namespace orvex
