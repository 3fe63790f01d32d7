#pragma once
#include "OndrixSyncExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleMetadataPayload.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundlePayload.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetPayload.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxFile.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"

namespace ondrix {

class Store;

/// Writes files into the library's Dropbox tree: makes all of them first,
/// then uploads them two at a time (each batch after the previous one has
/// answered in full) and stops at the first failure. Files always overwrite
/// what is at their path, without renaming and without telling the user.
class ONDRIX_SYNC_EXPORT DropboxUploadOperation : public orvex::AsynchronousOperation {
public:
    static constexpr qsizetype batchSize = 2;

    ~DropboxUploadOperation() override;

    void begin() override;
    [[nodiscard]] const std::optional<QList<DropboxFile>> &dropboxFilesToUpload() const { return m_files; }

protected:
    DropboxUploadOperation();
    /// The files to upload, in order; throws to fail before anything is sent.
    [[nodiscard]] virtual QList<DropboxFile> generateDropboxFiles() = 0;

private:
    struct Batches;
    void uploadDropboxFiles();
    void runNextBatch(const std::shared_ptr<Batches> &batches);
    void upload(const QList<DropboxFile> &files, std::function<void(orvex::ErrorPointer)> completionHandler);

    std::optional<QList<DropboxFile>> m_files;
};

/// A store's change sets of one device, those the filter says the cloud
/// still lacks, each as one gzip JSON file.
class ONDRIX_SYNC_EXPORT DropboxUploadChangesOperation : public DropboxUploadOperation {
public:
    using PriorToUploadFilter =
        std::function<QSet<QString>(const QString &deviceIdentifier, const QSet<QString> &changeSetIdentifiers)>;

    DropboxUploadChangesOperation(QString rootDropboxPath, QString storeIdentifier, QString deviceIdentifier,
                                  QList<ChangeSetPayload> changeSetPayloads, PriorToUploadFilter priorToUploadFilterBlock);

protected:
    [[nodiscard]] QList<DropboxFile> generateDropboxFiles() override;

private:
    QString m_rootDropboxPath;
    QString m_storeIdentifier;
    QString m_deviceIdentifier;
    QList<ChangeSetPayload> m_changeSetPayloads;
    PriorToUploadFilter m_filter;
};

/// A store's blobs, bytes unchanged; a blob that cannot be read is logged
/// and left out.
class ONDRIX_SYNC_EXPORT DropboxUploadBlobsOperation : public DropboxUploadOperation {
public:
    DropboxUploadBlobsOperation(QString rootDropboxPath, std::shared_ptr<Store> store, QString storeIdentifier,
                                QStringList blobIdentifiers);
    ~DropboxUploadBlobsOperation() override;

protected:
    [[nodiscard]] QList<DropboxFile> generateDropboxFiles() override;

private:
    QString m_rootDropboxPath;
    std::shared_ptr<Store> m_store;
    QString m_storeIdentifier;
    QStringList m_blobIdentifiers;
};

/// A bundle's change sets, as its "-payload" file.
class ONDRIX_SYNC_EXPORT DropboxUploadBundlePayloadOperation : public DropboxUploadOperation {
public:
    DropboxUploadBundlePayloadOperation(QString rootDropboxPath, QString storeIdentifier, ChangeSetBundlePayload bundlePayload);

protected:
    [[nodiscard]] QList<DropboxFile> generateDropboxFiles() override;

private:
    QString m_rootDropboxPath;
    QString m_storeIdentifier;
    ChangeSetBundlePayload m_bundlePayload;
};

/// A bundle's list of change sets, as its "-metadata" file.
class ONDRIX_SYNC_EXPORT DropboxUploadBundleMetadataOperation : public DropboxUploadOperation {
public:
    DropboxUploadBundleMetadataOperation(QString rootDropboxPath, QString storeIdentifier,
                                         ChangeSetBundleMetadataPayload metadataPayload);

    [[nodiscard]] const ChangeSetBundleMetadataPayload &metadataPayload() const { return m_metadataPayload; }

protected:
    [[nodiscard]] QList<DropboxFile> generateDropboxFiles() override;

private:
    QString m_rootDropboxPath;
    QString m_storeIdentifier;
    ChangeSetBundleMetadataPayload m_metadataPayload;
};

} // namespace ondrix
