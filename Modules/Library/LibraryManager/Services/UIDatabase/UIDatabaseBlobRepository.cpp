/*
 * Reaches the blobs of one store through the store manager of a shared UIDatabase. Standard
 * exceptions end here as an empty optional, so callers test the result instead of catching.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseBlobRepository.h"
#include <QFileInfo>
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

UIDatabaseBlobRepository::UIDatabaseBlobRepository(QString storeIdentifier, std::shared_ptr<UIDatabase> uiDatabase)
    : m_storeIdentifier(std::move(storeIdentifier)), m_uiDatabase(std::move(uiDatabase)) {}

std::optional<QUrl> UIDatabaseBlobRepository::fileURL(const QString &forBlobIdentifiedBy) {
    try {
        return m_uiDatabase->storeManager()->blobURL(m_storeIdentifier, forBlobIdentifiedBy);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QString> UIDatabaseBlobRepository::addBlob(const QUrl &from) {
    try {
        const QString fileName = from.fileName();
        // The base name ends at the last dot: "photo.tar.gz" gives "photo.tar", while ".png" gives
        // an empty name and is refused.
        const QString blobIdentifier = fileName.isEmpty() ? QString() : QFileInfo(fileName).completeBaseName();
        // Thrown inside the try block, so a bad name is logged the same way as a failed import.
        if (fileName.isEmpty() || blobIdentifier.isEmpty())
            throw platform::Error(QStringLiteral("UIDatabaseBlobRepository.Error"), 0, QStringLiteral("invalidSourceURL"));
        m_uiDatabase->storeManager()->importBlob(m_storeIdentifier, from, fileName);
        return blobIdentifier;
    } catch (const std::exception &error) {
        orvex::Log().error([&] { return QStringLiteral("Error adding blob: ") + QString::fromUtf8(error.what()); });
        return std::nullopt;
    }
}

std::shared_ptr<UIDatabaseBlobRepository> UIDatabase::makeBlobRepository(const QString &forStoreWithIdentifier) {
    // The repository shares ownership and keeps the database alive. The database must already be
    // held by a shared_ptr, or shared_from_this throws.
    return std::make_shared<UIDatabaseBlobRepository>(forStoreWithIdentifier, shared_from_this());
}

} // namespace ondrix
