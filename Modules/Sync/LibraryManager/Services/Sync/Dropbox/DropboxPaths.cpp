/*
 * Builds the paths of the library's Dropbox tree and takes listed paths apart again. The builders
 * join their parts with "/", and the parsers split on "/" and check the number of parts, the root
 * and the folder name. Both sides share the folder names and suffixes below, so a change there
 * moves writing and reading together, but no longer matches files already in Dropbox.
 */
#include "LibraryManager/Services/Sync/Dropbox/DropboxPaths.h"

namespace ondrix {

namespace {

const QString blobsFolderName = QStringLiteral("blobs");
const QString bundlesFolderName = QStringLiteral("bundles");
const QString payloadSuffix = QStringLiteral("-payload");
const QString metadataSuffix = QStringLiteral("-metadata");

// The leading "/" comes from the root itself: "/sync", "A", "c1" give "/sync/A/c1". An empty part
// after the first still adds its separator, so "/sync" and "" give "/sync/".
QString joined(std::initializer_list<QString> parts) {
    QString path;
    for (const QString &part : parts) {
        if (!path.isEmpty())
            path += QLatin1Char('/');
        path += part;
    }
    return path;
}

} // namespace

const QStringList &reservedStoreFolderNames() {
    static const QStringList names{blobsFolderName, bundlesFolderName};
    return names;
}

QString changeSetDropboxPath(const QString &rootDropboxPath, const QString &storeIdentifier,
                             const QString &changeSetIdentifier) {
    return joined({rootDropboxPath, storeIdentifier, changeSetIdentifier});
}

QString blobDropboxPath(const QString &rootDropboxPath, const QString &storeIdentifier, const QString &blobIdentifier) {
    return joined({rootDropboxPath, storeIdentifier, blobsFolderName, blobIdentifier});
}

QString bundleFileDropboxPath(const QString &rootDropboxPath, const QString &storeIdentifier,
                              const QString &bundleIdentifier, const QString &suffix) {
    return joined({rootDropboxPath, storeIdentifier, bundlesFolderName, bundleIdentifier + suffix});
}

QString bundlePayloadDropboxPath(const QString &rootDropboxPath, const QString &storeIdentifier,
                                 const QString &bundleIdentifier) {
    return bundleFileDropboxPath(rootDropboxPath, storeIdentifier, bundleIdentifier, payloadSuffix);
}

QString bundleMetadataDropboxPath(const QString &rootDropboxPath, const QString &storeIdentifier,
                                  const QString &bundleIdentifier) {
    return bundleFileDropboxPath(rootDropboxPath, storeIdentifier, bundleIdentifier, metadataSuffix);
}

// The marker lies beside the store's folder, not in it. "/sync/A-deleted" has as many parts as
// "/sync/A", so only the suffix tells them apart.
QString deletedStoreMarkerDropboxPath(const QString &rootDropboxPath, const QString &storeIdentifier) {
    return joined({rootDropboxPath, storeIdentifier + QStringLiteral("-deleted")});
}

std::optional<QStringList> dropboxPathComponents(const QString &path, const QString &rootDropboxPath,
                                                 qsizetype expectedCount) {
    const QStringList parts = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    // Refusing counts below two keeps at(1) in range.
    if (parts.size() != expectedCount || expectedCount < 2)
        return std::nullopt;
    // "/sync/A/blobs/b1" splits into "", "sync", "A", "blobs", "b1". A part holds no "/", so a
    // root of several nested folders never matches.
    if (!parts.at(0).isEmpty() || parts.at(1) != rootDropboxPath.mid(1))
        return std::nullopt;
    return parts;
}

std::optional<std::pair<QString, QString>> blobIdentifiers(const QString &fromDropboxPath,
                                                           const QString &rootDropboxPath) {
    const auto parts = dropboxPathComponents(fromDropboxPath, rootDropboxPath, 5);
    if (!parts || parts->at(3) != blobsFolderName)
        return std::nullopt;
    return std::pair{parts->at(2), parts->at(4)};
}

std::optional<std::pair<QString, QString>> bundleMetadataIdentifiers(const QString &fromDropboxPath,
                                                                     const QString &rootDropboxPath) {
    const auto parts = dropboxPathComponents(fromDropboxPath, rootDropboxPath, 5);
    // The suffix has no "/", so testing the end of the whole path tests the file name; payload
    // files are refused here.
    if (!parts || parts->at(3) != bundlesFolderName || !fromDropboxPath.endsWith(metadataSuffix))
        return std::nullopt;
    // "X-metadata" gives "X". A file named just "-metadata" gives an empty identifier, which
    // isUsableDropboxIdentifier() refuses.
    return std::pair{parts->at(2), parts->at(4).chopped(metadataSuffix.size())};
}

bool isUsableDropboxIdentifier(const QString &identifier) {
    if (identifier.isEmpty() || identifier == QLatin1String(".") || identifier == QLatin1String(".."))
        return false;
    for (const QChar character : identifier)
        if (character == QLatin1Char('/') || character == QLatin1Char('\\') || character.unicode() == 0)
            return false;
    return true;
}

} // namespace ondrix
