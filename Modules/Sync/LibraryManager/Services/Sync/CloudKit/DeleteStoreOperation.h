#pragma once
#include "OndrixSyncExport.h"
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "OrvexFoundation/Concurrency/Provider.h"
#include "Platform/CloudKit/CKRecord.h"

namespace ondrix {

/// Deletes one store from the cloud: its "Store" record is saved marked
/// deleted, so other installations delete the store too, and its
/// "ChangeSet" and "Blob" records are deleted. The zone, the "Store" record
/// and its share stay.
class ONDRIX_SYNC_EXPORT DeleteStoreOperation : public orvex::AsynchronousOperation {
public:
    DeleteStoreOperation(CloudDatabase database, orvex::Provider<platform::CKRecord> storeRecordProvider);
    ~DeleteStoreOperation() override;

    void begin() override;

private:
    CloudDatabase m_database;
    orvex::Provider<platform::CKRecord> m_storeRecordProvider;
};

} // namespace ondrix
