#pragma once
#include "OndrixSyncExport.h"
#include <QStringList>
#include <functional>
#include <memory>
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "OrvexFoundation/Concurrency/Provider.h"
#include "Platform/CloudKit/CKRecord.h"

namespace ondrix {

class PendingStoreRecords;

class Store;

/// Saves blobs of one store as "Blob" records whose asset is the blob's own
/// file in the store. A blob the store has no file for is logged and left out.
class ONDRIX_SYNC_EXPORT UploadBlobsOperation : public orvex::AsynchronousOperation {
public:
    using CompletionHandler = std::function<void(const platform::ErrorPointer &error)>;

    UploadBlobsOperation(CloudDatabase database, std::shared_ptr<Store> store,
                         orvex::Provider<platform::CKRecord> storeRecordProvider, QStringList blobIdentifiers);
    ~UploadBlobsOperation() override;

    void begin() override;

    /// What the preparation left for the first write: sent with this
    /// operation's first call when it is the first to write.
    void setPendingStoreRecords(std::shared_ptr<PendingStoreRecords> pending) { m_pending = std::move(pending); }

    void setUploadBlobsCompletionHandler(CompletionHandler handler) { m_completion = std::move(handler); }
    [[nodiscard]] const QStringList &blobIdentifiers() const { return m_blobIdentifiers; }

    [[nodiscard]] QList<platform::CKRecord> makeRecords(const QStringList &blobIdentifiers) const;

private:
    CloudDatabase m_database;
    orvex::Provider<platform::CKRecord> m_storeRecordProvider;
    QStringList m_blobIdentifiers;
    std::shared_ptr<Store> m_store;
    CompletionHandler m_completion;
    std::shared_ptr<PendingStoreRecords> m_pending;
};

} // namespace ondrix
