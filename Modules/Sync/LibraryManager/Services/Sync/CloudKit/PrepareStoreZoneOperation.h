#pragma once
#include "OndrixSyncExport.h"
#include <QString>
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "Platform/CloudKit/CKRecord.h"

namespace ondrix {

/// Fetches a store's zone and makes it when the cloud does not have it
/// (zone not found or deleted by the user, also as the zone's item error of
/// a partial failure). Any other failure ends the operation with it.
class ONDRIX_SYNC_EXPORT PrepareStoreZoneOperation : public orvex::AsynchronousOperation {
public:
    PrepareStoreZoneOperation(CloudDatabase database, QString storeIdentifier);
    ~PrepareStoreZoneOperation() override;

    void begin() override;

private:
    CloudDatabase m_database;
    QString m_storeIdentifier;
};

} // namespace ondrix
