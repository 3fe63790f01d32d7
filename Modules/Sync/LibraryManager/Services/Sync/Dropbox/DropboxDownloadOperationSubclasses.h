#pragma once
#include "OndrixSyncExport.h"
#include <mutex>
#include <utility>
#include <QUrl>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleMetadataPayload.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetPayload.h"
#include "LibraryManager/Services/Sync/CloudService.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxDownloadOperation.h"

namespace ondrix {

/// Change-set files, decoded. A change set of a newer data model stops the
/// download: it is reported (notification) and fails the batch.
class ONDRIX_SYNC_EXPORT DropboxChangeSetDownloadOperation : public DropboxDownloadOperation<ChangeSetPayload> {
public:
    using DropboxDownloadOperation::DropboxDownloadOperation;

    /// The files that arrived whole but hold no change set one can read
    /// (path and reason): passed over, so that one such file stops neither
    /// the others nor the sync.
    [[nodiscard]] QList<std::pair<QString, QString>> unreadableFiles() const;

protected:
    [[nodiscard]] QString dropboxPath(const IdentifierPair &pair) const override;
    [[nodiscard]] ChangeSetPayload processDownload(const QString &path, const QByteArray &contents) override;
    void processDownloadedFile(const QString &path, const QByteArray &contents) override;

private:
    mutable std::mutex m_unreadableMutex;
    QList<std::pair<QString, QString>> m_unreadable;
};

/// One store's bundle metadata files, decoded.
class ONDRIX_SYNC_EXPORT DropboxBundleMetadataDownloadOperation : public DropboxSingleStoreDownloadOperation<ChangeSetBundleMetadataPayload> {
public:
    using DropboxSingleStoreDownloadOperation::DropboxSingleStoreDownloadOperation;

protected:
    [[nodiscard]] QString dropboxPath(const IdentifierPair &pair) const override;
    [[nodiscard]] ChangeSetBundleMetadataPayload processDownload(const QString &path, const QByteArray &contents) override;
};

/// Bundle files, each written (as its JSON) to a file of a temporary folder
/// that lives until the operation has ended. The files are named by fresh
/// identifiers, never by what the downloaded file says.
class ONDRIX_SYNC_EXPORT DropboxBundlePayloadDownloadOperation : public DropboxDownloadOperation<QUrl> {
public:
    DropboxBundlePayloadDownloadOperation(QString rootDropboxPath, IdentifiersProvider identifiersProvider);
    ~DropboxBundlePayloadDownloadOperation() override;

    [[nodiscard]] const QUrl &bundleDirectoryURL() const { return m_bundleDirectoryURL; }
    void end(orvex::ErrorPointer error = nullptr) override;

protected:
    [[nodiscard]] QString dropboxPath(const IdentifierPair &pair) const override;
    [[nodiscard]] QUrl processDownload(const QString &path, const QByteArray &contents) override;

private:
    QUrl m_bundleDirectoryURL;
};

/// One store's blobs, each written unchanged to a file of a temporary
/// folder that lives until the operation has ended.
class ONDRIX_SYNC_EXPORT DropboxBlobDownloadOperation : public DropboxSingleStoreDownloadOperation<CloudService::DownloadedBlob> {
public:
    DropboxBlobDownloadOperation(QString rootDropboxPath, QString storeIdentifier, IdentifiersProvider identifiersProvider);
    ~DropboxBlobDownloadOperation() override;

    [[nodiscard]] qsizetype downloadBatchSize() const override { return 10; }
    [[nodiscard]] const QUrl &blobDirectoryURL() const { return m_blobDirectoryURL; }
    void begin() override;
    void end(orvex::ErrorPointer error = nullptr) override;

protected:
    [[nodiscard]] QString dropboxPath(const IdentifierPair &pair) const override;
    [[nodiscard]] CloudService::DownloadedBlob processDownload(const QString &path, const QByteArray &contents) override;

private:
    QUrl m_blobDirectoryURL;
};

} // namespace ondrix
