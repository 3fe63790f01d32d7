#pragma once
#include "OndrixSyncExport.h"
#include <QString>
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "OrvexFoundation/Concurrency/Provider.h"
#include "Platform/CloudKit/CKRecord.h"

namespace ondrix {

/// Fetches a store's "Store" record into the store's shared provider and,
/// when the cloud does not have it, makes it (not deleted, the current model
/// version) together with its share record. The operations after it in the
/// chain take the zone and the parent of their records from the provider.
class ONDRIX_SYNC_EXPORT PrepareStoreRecordOperation : public orvex::AsynchronousOperation {
public:
    PrepareStoreRecordOperation(CloudDatabase database, QString storeIdentifier, platform::CKRecordZoneID zoneIdentifier,
                                orvex::Provider<platform::CKRecord> recordProvider);
    ~PrepareStoreRecordOperation() override;

    void begin() override;

    /// The record name of the share saved with a store's "Store" record.
    [[nodiscard]] static QString shareRecordName(const QString &storeIdentifier);

private:
    CloudDatabase m_database;
    QString m_storeIdentifier;
    platform::CKRecordZoneID m_zoneIdentifier;
    orvex::Provider<platform::CKRecord> m_recordProvider;
};

} // namespace ondrix
