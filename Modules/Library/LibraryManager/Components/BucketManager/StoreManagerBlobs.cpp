// The store manager's blob members: each finds the store by identifier
// (opened and loaded through the cache) and then uses the store's own.

#include "LibraryManager/Components/BucketManager/StoreManager.h"

#include "LibraryManager/Components/BucketManager/BlobError.h"
#include "Models/Attachment.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

// The attachment names its store and its file. An attachment without a store identifier and a
// store that isn't found share one path: both are logged and give nullopt. An exception from the
// store lookup passes through to the caller.
std::optional<QUrl> StoreManager::blobURL(const Attachment &forAttachment) {
    const std::optional<QString> storeIdentifier = forAttachment.storeIdentifier();
    // The local variable hides the method of the same name, hence the explicit this->.
    const std::shared_ptr<Store> store = storeIdentifier ? this->store(*storeIdentifier, true) : nullptr;
    if (!store) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to retrieve store for attachment: ") + forAttachment.description());
        return std::nullopt;
    }
    // A store that has no path for the file also gives nullopt, but without a log entry.
    const std::optional<QString> path = store->absolutePathForBlobAtPath(forAttachment.blobFilename());
    if (!path)
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

std::optional<QUrl> StoreManager::blobURL(const QString &forStoreIdentifiedBy, const QString &blobIdentifier) {
    const std::shared_ptr<Store> store = this->store(forStoreIdentifiedBy, true);
    if (!store) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to retrieve store for store ") + forStoreIdentifiedBy
                        + QStringLiteral(" and blob ") + blobIdentifier);
        return std::nullopt;
    }
    return store->blobURL(blobIdentifier);
}

// Resolves the attachment to a store identifier and a file name and leaves the import to the other
// overload. An attachment without a store identifier is only logged, so a normal return doesn't
// prove that a blob was imported.
void StoreManager::importBlob(const Attachment &forAttachment, const QUrl &from) {
    const std::optional<QString> storeIdentifier = forAttachment.storeIdentifier();
    if (!storeIdentifier) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to retrieve store for attachment: ") + forAttachment.description());
        return;
    }
    importBlob(*storeIdentifier, from, forAttachment.blobFilename());
}

// Unlike the blobURL members, a missing store is an error for the caller here: it is logged and
// then thrown as BlobError with the identifier.
void StoreManager::importBlob(const QString &intoStoreIdentifiedBy, const QUrl &from, const QString &blobFilename) {
    const std::shared_ptr<Store> store = this->store(intoStoreIdentifiedBy, true);
    if (!store) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to retrieve store for: ") + intoStoreIdentifiedBy);
        throw BlobError(BlobError::Case::noStoreFound, intoStoreIdentifiedBy);
    }
    store->importBlob(from, blobFilename);
}

void StoreManager::copyBlobs(const Section &forSection, const QString &toStoreWithIdentifier) {
    // Turns a failed lookup into null, so a store that can't be opened is handled like one that
    // doesn't exist. Exceptions from the copying itself still reach the caller.
    const auto find = [this](const QString &identifier) -> std::shared_ptr<Store> {
        try {
            return store(identifier, true);
        } catch (...) {
            return nullptr;
        }
    };
    const std::shared_ptr<Store> destination = find(toStoreWithIdentifier);
    const std::optional<QString> sourceIdentifier = forSection.storeIdentifier();
    if (destination && sourceIdentifier) {
        if (const std::shared_ptr<Store> source = find(*sourceIdentifier)) {
            destination->copyBlobs(forSection, *source);
            return;
        }
    }
    // Reached when either store is missing. The first paragraph with attachments logs the failure
    // once; a section without attachments had nothing to copy and ends silently.
    for (const Paragraph &paragraph : forSection.paragraphs()) {
        if (!paragraph.attachments().isEmpty()) {
            ORVEX_LOG_ERROR(QStringLiteral("Failed to retrieve store for store ") + toStoreWithIdentifier);
            return;
        }
    }
}

} // namespace ondrix
