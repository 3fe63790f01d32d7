#pragma once
#include "OndrixSyncExport.h"
#include <QString>
#include <memory>
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "Platform/CloudKit/CKRecord.h"

namespace ondrix {

class PendingStoreRecords;

/// Fetches a store's zone and makes it when the cloud does not have it
/// (zone not found or deleted by the user, also as the zone's item error of
/// a partial failure). Any other failure ends the operation with it. With
/// pending records, a missing zone is left there for the upload's first
/// write to make instead.
class ONDRIX_SYNC_EXPORT PrepareStoreZoneOperation : public orvex::AsynchronousOperation {
public:
    PrepareStoreZoneOperation(CloudDatabase database, QString storeIdentifier);
    ~PrepareStoreZoneOperation() override;

    void begin() override;

    void setPendingStoreRecords(std::shared_ptr<PendingStoreRecords> pending) { m_pending = std::move(pending); }

private:
    CloudDatabase m_database;
    QString m_storeIdentifier;
    std::shared_ptr<PendingStoreRecords> m_pending;
};

} // namespace ondrix
