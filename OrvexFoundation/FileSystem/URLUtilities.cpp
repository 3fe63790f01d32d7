/*
 * Answers questions about local files, tags folders for backup tools, hashes file content and
 * finds the user's standard folders. URL arguments are first reduced to a local path; the tests
 * then answer false for other URLs, while tagging and hashing throw. The tag is recognized by its
 * leading bytes, both before it is written and before it is removed.
 */
#include "OrvexFoundation/FileSystem/URLUtilities.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "Platform/FileSystem/AtomicFileWrite.h"
#include <QStandardPaths>
#include "OrvexFoundation/Core/MakeError.h"

namespace orvex {

namespace {

const QString errorDomainName = QStringLiteral("OrvexFoundation.FileSystem");
// The numbers are passed to makeError as error codes, so changing one changes what callers see.
enum ErrorCode { notADirectory = 1, cannotWriteTag = 2, cannotRemoveTag = 3, cannotReadFile = 4 };

const QString cacheDirectoryTagName = QStringLiteral("CACHEDIR.TAG");
// The first line is fixed by the cache-directory tag convention; tools look
// for exactly these bytes at the start of the file.
const QByteArray cacheDirectoryTagSignature = QByteArrayLiteral("Signature: 8a477f597d28d172789f06886806bc55");
// Built from the signature above, which must stay defined first: constants in one source file are
// initialized in the order they are written.
const QByteArray cacheDirectoryTagContents = cacheDirectoryTagSignature
    + QByteArrayLiteral("\n# This file is a cache directory tag: the folder holds derived data that can be rebuilt.\n"
                        "# For information about cache directory tags see https://bford.info/cachedir/\n");

std::optional<QString> localPath(const QUrl &url) {
    if (!url.isLocalFile())
        return std::nullopt;
    return url.toLocalFile();
}

// Runs a path test on a URL's local path; the test is not called when there is none.
template <typename Test>
bool testLocal(const QUrl &url, Test test) {
    const auto path = localPath(url);
    return path && test(*path);
}

// True only when the file opens and begins with the signature; text after it may differ, so tags
// written by other programs count too.
bool hasTag(const QString &tagPath) {
    QFile file(tagPath);
    return file.open(QIODevice::ReadOnly) && file.read(cacheDirectoryTagSignature.size()) == cacheDirectoryTagSignature;
}

} // namespace

bool resourceExists(const QString &path) { return !path.isEmpty() && QFileInfo::exists(path); }
bool resourceIsDirectory(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }
// Existence and readability are asked of one QFileInfo, which follows symbolic links, so a
// dangling link is not readable.
bool resourceIsReadable(const QString &path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && info.isReadable();
}
bool resourceIsReadableFile(const QString &path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isReadable();
}
bool resourceIsReadableDirectory(const QString &path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.isDir() && info.isReadable();
}

bool resourceExists(const QUrl &url) { return testLocal(url, [](const QString &p) { return resourceExists(p); }); }
bool resourceIsDirectory(const QUrl &url) { return testLocal(url, [](const QString &p) { return resourceIsDirectory(p); }); }
bool resourceIsReadable(const QUrl &url) { return testLocal(url, [](const QString &p) { return resourceIsReadable(p); }); }
bool resourceIsReadableFile(const QUrl &url) {
    return testLocal(url, [](const QString &p) { return resourceIsReadableFile(p); });
}
bool resourceIsReadableDirectory(const QUrl &url) {
    return testLocal(url, [](const QString &p) { return resourceIsReadableDirectory(p); });
}

void markAsExcludedFromBackup(const QUrl &url, bool excluded) {
    const auto path = localPath(url);
    if (!path || !resourceIsDirectory(*path))
        throw *makeError(errorDomainName, notADirectory,
                         QStringLiteral("Only a folder can be excluded from backups: '%1'").arg(url.toString()));
    const QString tagPath = QDir(*path).filePath(cacheDirectoryTagName);
    if (excluded) {
        // An existing valid tag is left untouched, so marking a folder twice writes once. A file
        // of that name without the signature does not stop the write below.
        if (hasTag(tagPath))
            return;
        QString reason;
        if (!platform::writeFileAtomically(tagPath, QByteArray(cacheDirectoryTagContents), &reason))
            throw *makeError(errorDomainName, cannotWriteTag,
                             QStringLiteral("Could not write the cache directory tag '%1': %2").arg(tagPath, reason));
    } else if (hasTag(tagPath) && !QFile::remove(tagPath)) {
        // Reached only for a file that carries the signature: a missing tag, or some other file
        // under that name, is left alone without an error.
        throw *makeError(errorDomainName, cannotRemoveTag,
                         QStringLiteral("Could not remove the cache directory tag '%1'").arg(tagPath));
    }
}

QString sha1(const QUrl &at) {
    const auto path = localPath(at);
    // A URL that is not local gives an empty name here; the check of path below throws before the
    // file is opened.
    QFile file(path.value_or(QString()));
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The order matters: path is dereferenced only after it is known to be set, and folders are
    // ruled out before opening. Reading happens inside addData, which returns false when the
    // device fails before its end.
    if (!path || !QFileInfo(*path).isFile() || !file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw *makeError(errorDomainName, cannotReadFile,
                         QStringLiteral("Could not read the file '%1'").arg(at.toString()));
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<QUrl> url(SearchPathDirectory forUserDirectory) {
    QStandardPaths::StandardLocation location = QStandardPaths::DocumentsLocation;
    switch (forUserDirectory) {
    case SearchPathDirectory::documentDirectory: location = QStandardPaths::DocumentsLocation; break;
    case SearchPathDirectory::cachesDirectory: location = QStandardPaths::CacheLocation; break;
    case SearchPathDirectory::applicationSupportDirectory: location = QStandardPaths::AppDataLocation; break;
    }
    const QString path = QStandardPaths::writableLocation(location);
    // mkpath also succeeds when the folder already exists, so repeated calls give the same URL.
    if (path.isEmpty() || !QDir().mkpath(path))
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

} // namespace orvex
