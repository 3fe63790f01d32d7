#pragma once
#include "OndrixSyncExport.h"
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"

namespace ondrix {

/// Deletes every store zone of the database, and with them all stores. The
/// default zone cannot be deleted and holds no library data, so it is left.
class ONDRIX_SYNC_EXPORT RemoveAllStoresOperation : public orvex::AsynchronousOperation {
public:
    explicit RemoveAllStoresOperation(CloudDatabase database);
    ~RemoveAllStoresOperation() override;

    void begin() override;

private:
    CloudDatabase m_database;
};

} // namespace ondrix
