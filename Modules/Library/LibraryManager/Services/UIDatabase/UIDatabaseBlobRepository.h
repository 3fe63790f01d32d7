#pragma once
#include "OndrixLibraryExport.h"
#include <memory>
#include "LibraryManager/StagingBlobRepository/BlobRepository.h"

namespace ondrix {

class UIDatabase;

/// The blobs of one store, reached through the library's store manager on
/// each use, for code that knows only the store's identifier.
class ONDRIX_LIBRARY_EXPORT UIDatabaseBlobRepository final : public BlobRepository {
public:
    UIDatabaseBlobRepository(QString storeIdentifier, std::shared_ptr<UIDatabase> uiDatabase);

    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }

    /// None when the store manager cannot locate the blob.
    [[nodiscard]] std::optional<QUrl> fileURL(const QString &forBlobIdentifiedBy) override;
    /// Imports the file under its whole name; its identifier is the name
    /// without extension. None, with the error logged, when the URL has no
    /// usable file name or the store refuses the file.
    std::optional<QString> addBlob(const QUrl &from) override;

private:
    QString m_storeIdentifier;
    std::shared_ptr<UIDatabase> m_uiDatabase;
};

} // namespace ondrix
