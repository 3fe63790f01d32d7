#pragma once
#include "OndrixLibraryExport.h"
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include "LibraryManager/StagingBlobRepository/WritableBlobRepository.h"

namespace ondrix {

/// A private temporary folder that collects the blob files of imported
/// content before the content has a store to live in. The import adds blobs,
/// the UI database empties the folder into the destination store's
/// repository, and the folder goes with `remove()` or with the repository.
///
/// A blob is a file directly in the folder; its identifier is the file name
/// without path extension. Names that begin with "." are not blobs.
class ONDRIX_LIBRARY_EXPORT StagingBlobRepository : public WritableBlobRepository {
public:
    /// Creates the folder (a new UUID inside the system's temporary folder);
    /// throws platform::Error when it cannot.
    StagingBlobRepository();
    /// Removes the folder with everything in it.
    ~StagingBlobRepository() override;
    StagingBlobRepository(const StagingBlobRepository &) = delete;
    StagingBlobRepository &operator=(const StagingBlobRepository &) = delete;

    [[nodiscard]] const QUrl &rootDirectoryURL() const { return m_rootDirectoryURL; }

    /// Writes `contents` as the blob `withFilename`, replacing one of the same
    /// name, and gives its identifier. The name comes from imported content:
    /// one that is not a single plain file name (empty, ".", "..", holding "/",
    /// or beginning with ".") is refused with a logged error, and so is a
    /// failed write.
    std::optional<QString> addBlob(const QString &withFilename, const QByteArray &contents);
    /// Copies the file in under its own name, replacing one of the same name;
    /// the same rules for the name.
    std::optional<QString> addBlob(const QUrl &from) override;
    /// Hands every staged file to `into`. The files stay here; blobs the other
    /// repository refuses are skipped. False, logged, when the folder cannot
    /// be listed.
    bool empty(WritableBlobRepository &into) const;
    /// Deletes the folder and its contents; failures are ignored.
    void remove() const;

private:
    [[nodiscard]] QString destinationPath(const QString &filename) const;

    QUrl m_rootDirectoryURL;
};

} // namespace ondrix
