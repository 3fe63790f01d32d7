/*
 * Files are collected in a temporary folder and later offered to another repository. Both addBlob
 * overloads vet the name, clear the destination and then write or copy, so the last blob added
 * under a name wins. The folder URL set by the constructor is the only state, and blob paths are
 * built from it. The folder must outlive the handover: empty passes URLs of files inside it, and
 * the destructor deletes them.
 */
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include "Core/FileOperations.h"
#include "Core/FileURL.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Core/Error.h"

namespace ondrix {

namespace {

/// One plain file name: a blob can be neither outside the folder nor hidden
/// (hidden files are never handed on, so a hidden blob would be lost).
bool isBlobFilename(const QString &name) {
    return isSafePathComponent(name) && !name.startsWith(QLatin1Char('.'));
}

} // namespace

StagingBlobRepository::StagingBlobRepository() {
    const QString path = QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // If this throws, the constructor has not finished, so the destructor does not run and the URL
    // is never set.
    createDirectory(path);
    m_rootDirectoryURL = QUrl::fromLocalFile(path);
}

StagingBlobRepository::~StagingBlobRepository() {
    remove();
}

// Joins without checking the name; both callers pass it through isBlobFilename first.
QString StagingBlobRepository::destinationPath(const QString &filename) const {
    return cleanLocalPath(m_rootDirectoryURL) + QLatin1Char('/') + filename;
}

std::optional<QString> StagingBlobRepository::addBlob(const QString &withFilename, const QByteArray &contents) {
    // "photo.png" is stored under its full name but known to callers as "photo".
    const QString identifier = deletingPathExtension(withFilename);
    if (identifier.isEmpty() || !isBlobFilename(withFilename)) {
        orvex::Log().error([&] { return QStringLiteral("Invalid filename when adding blob: ") + withFilename; });
        return std::nullopt;
    }
    const QString destination = destinationPath(withFilename);
    // Usually there is nothing to delete, so the error is dropped. Whatever cannot be deleted is
    // truncated by the open below or makes it fail.
    try {
        removeItem(destination);
    } catch (const platform::Error &) {
    }
    QFile file(destination);
    // A short write counts as a failure. The flush is part of the test because write may only have
    // filled the file object's buffer, and a full disk would show up only when that is written
    // out.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size() || !file.flush()) {
        // The reason is read before close, which resets the file's error. The partial file is then
        // deleted so that empty cannot hand it on as a blob.
        const QString reason = file.errorString();
        file.close();
        QFile::remove(destination);
        orvex::Log().error([&] { return QStringLiteral("Failed to copy source URL into staging repo: ") + reason; });
        return std::nullopt;
    }
    return identifier;
}

std::optional<QString> StagingBlobRepository::addBlob(const QUrl &from) {
    const QString filename = lastPathComponent(from);
    const QString identifier = deletingPathExtension(filename);
    // A URL without a usable file name is turned down without a log entry, unlike the bad names
    // below.
    if (filename.isEmpty() || identifier.isEmpty())
        return std::nullopt;
    if (!isBlobFilename(filename)) {
        orvex::Log().error([&] { return QStringLiteral("Invalid filename when adding blob: ") + filename; });
        return std::nullopt;
    }
    const QString destination = destinationPath(filename);
    if (QDir::cleanPath(from.toLocalFile()) == destination)
        return identifier;   // already staged: deleting the destination would delete the source
    // QFile::copy does not overwrite, so an earlier blob of this name has to go first or the copy
    // fails.
    try {
        removeItem(destination);
    } catch (const platform::Error &) {
    }
    QFile source(from.toLocalFile());
    if (!source.copy(destination)) {
        const QString reason = source.errorString();
        orvex::Log().error([&] { return QStringLiteral("Failed to copy source URL into staging repo: ") + reason; });
        return std::nullopt;
    }
    return identifier;
}

bool StagingBlobRepository::empty(WritableBlobRepository &into) const {
    const QString root = cleanLocalPath(m_rootDirectoryURL);
    const QFileInfo folder(root);
    // Tested up front because entryList gives an empty list for an unreadable folder, which would
    // look the same as a folder without blobs.
    if (!folder.isDir() || !folder.isReadable()) {
        orvex::Log().error([&] {
            return QStringLiteral("Error while emptying staging repository into another repository: The folder '")
                + root + QStringLiteral("' cannot be listed.");
        });
        return false;
    }
    // Hidden and system entries are included so that a file merely flagged hidden is still handed
    // on; names that start with a dot are dropped in the loop.
    const QStringList names =
        QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        (void)into.addBlob(QUrl::fromLocalFile(root + QLatin1Char('/') + name));
    }
    // True means that the folder was listed, not that each blob was accepted: the results of
    // addBlob are discarded.
    return true;
}

// May run more than once, as when an explicit call is followed by the destructor. The URL stays
// set, so the second run finds no folder and its error is swallowed, which also keeps it from
// escaping the destructor.
void StagingBlobRepository::remove() const {
    if (m_rootDirectoryURL.isEmpty())
        return;
    try {
        removeItem(cleanLocalPath(m_rootDirectoryURL));
    } catch (const platform::Error &) {
    }
}

} // namespace ondrix
