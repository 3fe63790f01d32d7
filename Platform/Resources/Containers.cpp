/*
 * Works out where group containers and the Documents folder live and returns them as folder URLs.
 * `containerURL` checks the identifier, appends it to `groupContainersRoot` and creates the
 * folder, while the other two functions only compute a location.
 */
#include "Platform/Resources/Containers.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

namespace {

QUrl directoryUrl(const QString &path) {
    // `cleanPath` drops a closing slash, so exactly one is added. It matters when names are
    // resolved against the URL: "x" against "/a/b/" gives "/a/b/x", but against "/a/b" it gives
    // "/a/x".
    return QUrl::fromLocalFile(QDir::cleanPath(path) + QLatin1Char('/'));
}

bool isSafePathComponent(const QString &name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

QString groupContainersRoot() {
    const QString overridden = qEnvironmentVariable("ONDRIX_GROUP_CONTAINERS_ROOT");
    // A relative override is resolved against the working directory.
    if (!overridden.isEmpty())
        return QDir::cleanPath(QDir(overridden).absolutePath());
    // The XDG base-directory rules ignore a relative XDG_DATA_HOME.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/group-containers"));
}

std::optional<QUrl> containerURL(const QString &forSecurityApplicationGroupIdentifier) {
    if (!isSafePathComponent(forSecurityApplicationGroupIdentifier))
        return std::nullopt;
    const QString path = groupContainersRoot() + QLatin1Char('/') + forSecurityApplicationGroupIdentifier;
    // Creates parent folders as needed and also succeeds when the folder is already there.
    if (!QDir().mkpath(path))
        return std::nullopt;
    return directoryUrl(path);
}

std::optional<QUrl> documentsDirectory() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty())
        return std::nullopt;
    return directoryUrl(path);
}

} // namespace platform
