/*
 * Sets a document's attachment files aside when it is deleted, so that an undo can bring them
 * back. Keeping copies the files into one folder per store under a common root beside the database
 * file, restoring imports them from there, and the final cleanup drops the whole root. The copies
 * must be made while the store can still be looked up and its files exist. File errors are logged
 * instead of being passed on, so a lost attachment does not stop the deletion or the undo.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseLog.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"

namespace ondrix {

namespace {

// For a database file /a/b/ui.db the root is /a/b/Kept Blobs.
QString keptBlobsRoot(const QUrl &databaseURL) {
    return QFileInfo(databaseURL.toLocalFile()).absoluteDir().filePath(QStringLiteral("Kept Blobs"));
}

} // namespace

QString UIDatabase::keptBlobsFolder(const QString &forStoreIdentifier) const {
    // Store identifiers are single path components (the store manager
    // refuses others), so the folder stays inside the root.
    return QDir(keptBlobsRoot(url())).filePath(forStoreIdentifier);
}

void UIDatabase::keepBlobsForUndo(const QString &ofStoreWithIdentifier) {
    // Only an undoable deletion needs them back.
    if (!m_context || !m_context->undoManager())
        return;
    const std::shared_ptr<Store> deleted = storeManager()->store(ofStoreWithIdentifier, false);
    if (!deleted)
        return;
    const QStringList paths = deleted->absolutePathsForBlobsWithPrefix(QString());
    if (paths.isEmpty())
        return;
    const QString folder = keptBlobsFolder(ofStoreWithIdentifier);
    // Leftovers of an earlier deletion of the same store go first: QFile::copy does not overwrite
    // an existing file, and stale files would later be restored with the new ones.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) {
        orvex::Log().error([&] { return QStringLiteral("Failed to keep the attachments of document ") + ofStoreWithIdentifier; },
                           uiDatabaseLogChannel());
        return;
    }
    for (const QString &path : paths) {
        // Only the last path component is kept, so /x/y/a.png is stored as a.png; the restore
        // passes that name back to importBlob.
        const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
        if (!QFile::copy(path, target))
            orvex::Log().error([&] { return QStringLiteral("Failed to keep attachment ") + path; }, uiDatabaseLogChannel());
    }
}

void UIDatabase::restoreBlobsKeptForUndo(const QString &intoStoreWithIdentifier) {
    const QString folder = keptBlobsFolder(intoStoreWithIdentifier);
    QDir kept(folder);
    if (!kept.exists())
        return;
    bool restoredAll = true;
    // Hidden files are listed as well, or a blob whose name starts with a dot would be skipped and
    // then deleted with the folder.
    for (const QFileInfo &file : kept.entryInfoList(QDir::Files | QDir::Hidden)) {
        // The try block is inside the loop, so one failed import does not keep the remaining files
        // from being restored.
        try {
            storeManager()->importBlob(intoStoreWithIdentifier, QUrl::fromLocalFile(file.absoluteFilePath()), file.fileName());
        } catch (const std::exception &error) {
            restoredAll = false;
            orvex::Log().error([&] {
                return QStringLiteral("Failed to restore attachment ") + file.fileName() + QStringLiteral(": ") +
                       QString::fromUtf8(error.what());
            }, uiDatabaseLogChannel());
        }
    }
    // Files that could not go back stay for the next attempt.
    if (restoredAll)
        kept.removeRecursively();
}

void UIDatabase::removeBlobsKeptForUndo() {
    // Removing the root takes the folders of all stores at once.
    if (m_libraryManager)
        QDir(keptBlobsRoot(url())).removeRecursively();
}

} // namespace ondrix
