/*
 * Builds a store's database under a hidden name beside the store's folder, then puts it in place
 * on request. `make` encodes the changes, claims the name and writes the file; the object carries
 * name and claim until `putInPlace` or the destructor uses them up. An empty `m_made` marks the
 * name as spent. SQLite errors leave here as ChangeLogStoreError.
 */
#include "OrvexFoundation/KeyValueStore/PreparedStoreFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include "OrvexFoundation/Database/SQLiteError.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"

namespace orvex {

namespace {

using PreparedCase = ChangeLogStoreError::Case;

// Cleaning drops a trailing slash: "/s/abc/" becomes "/s/abc", so `fileName()` in `make` gives
// "abc" rather than an empty string.
QString preparedStoreFolder(const QUrl &location) {
    if (!location.isLocalFile() || location.toLocalFile().isEmpty())
        throw ChangeLogStoreError(PreparedCase::invalidLocation, location.toString());
    return QDir::cleanPath(QFileInfo(location.toLocalFile()).absoluteFilePath());
}

ChangeLogStoreError preparedStoreFailure(const QString &folder, const SQLiteError &error) {
    ChangeLogStoreError failure(PreparedCase::databaseFailure, folder + QStringLiteral(": ") + error.description());
    failure.setUnderlyingError(std::make_shared<SQLiteError>(error));
    return failure;
}

} // namespace

std::unique_ptr<PreparedStoreFile> PreparedStoreFile::make(const QUrl &location, const ChangesByDevice &changesByDevice) {
    const QString folder = preparedStoreFolder(location);
    QList<std::pair<QString, QList<detail::EncodedChange>>> encoded;
    encoded.reserve(changesByDevice.size());
    // Encoded before the disk is touched, so a throw here leaves nothing to clean up.
    for (const auto &[device, changes] : changesByDevice)
        encoded.append({device, detail::encodedAppendedChanges(changes)});
    const QFileInfo info(folder);
    // Beside the store's folder, hidden: the folders of stores are listed
    // without hidden entries.
    const QString made = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".new-")
                         + QUuid::createUuid().toString(QUuid::Id128);
    if (!QDir().mkpath(info.absolutePath()))
        throw ChangeLogStoreError(PreparedCase::invalidLocation, QStringLiteral("cannot make the folder ") + info.absolutePath());
    try {
        // If writing the file throws, unwinding destroys `hold`, which releases the claim.
        detail::NewStoreFileHold hold = detail::NewStoreFileHold::claim(made);
        detail::ChangeLogDatabase::makeUnplacedFileWithChanges(made, encoded);
        return std::unique_ptr<PreparedStoreFile>(new PreparedStoreFile(folder, made, std::move(hold)));
    } catch (const SQLiteError &error) {
        throw preparedStoreFailure(folder, error);
    }
}

PreparedStoreFile::~PreparedStoreFile() {
    // The file goes before the claim; the other way round, a sweep could meet it unheld.
    if (!m_made.isEmpty())
        detail::ChangeLogDatabase::removeUnplacedFile(m_made);
    m_hold.release();
}

bool PreparedStoreFile::putInPlace() {
    if (m_made.isEmpty())
        return false;
    // Cleared up front, so a second call returns false and the destructor leaves the name alone,
    // even if a step below throws.
    const QString made = std::exchange(m_made, QString());
    // Let go of once the file is placed or removed, whichever way this ends.
    const detail::NewStoreFileHold hold = std::move(m_hold);
    const QFileInfo info(m_folder);
    // `mkpath` also succeeds for a folder that is already there, so that case goes on to the
    // placing.
    if ((info.exists() && !info.isDir()) || !QDir().mkpath(m_folder)) {
        detail::ChangeLogDatabase::removeUnplacedFile(made);
        throw ChangeLogStoreError(PreparedCase::invalidLocation, QStringLiteral("cannot make the folder ") + m_folder);
    }
    try {
        return detail::ChangeLogDatabase::placeNewFile(made, m_folder + QLatin1Char('/') + ChangeLogStore::databaseFileName());
    } catch (const SQLiteError &error) {
        throw preparedStoreFailure(m_folder, error);
    }
}

} // namespace orvex
