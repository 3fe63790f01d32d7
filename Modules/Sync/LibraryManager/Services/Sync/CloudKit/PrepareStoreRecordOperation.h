#pragma once
#include "OndrixSyncExport.h"
#include <QString>
#include <memory>
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "OrvexFoundation/Concurrency/Provider.h"
#include "Platform/CloudKit/CKRecord.h"

namespace ondrix {

class PendingStoreRecords;

/// Fetches a store's "Store" record into the store's shared provider and,
/// when the cloud does not have it, makes it (not deleted, the current model
/// version) together with its share record. The operations after it in the
/// chain take the zone and the parent of their records from the provider.
/// With pending records, the records it would make are left there for the
/// upload's first write (the provider holds the record meanwhile), and a
/// zone still to be made is not asked for the record it cannot hold yet.
class ONDRIX_SYNC_EXPORT PrepareStoreRecordOperation : public orvex::AsynchronousOperation {
public:
    PrepareStoreRecordOperation(CloudDatabase database, QString storeIdentifier, platform::CKRecordZoneID zoneIdentifier,
                                orvex::Provider<platform::CKRecord> recordProvider);
    ~PrepareStoreRecordOperation() override;

    void begin() override;

    void setPendingStoreRecords(std::shared_ptr<PendingStoreRecords> pending) { m_pending = std::move(pending); }

    /// The record name of the share saved with a store's "Store" record.
    [[nodiscard]] static QString shareRecordName(const QString &storeIdentifier);

private:
    void makeRecord(const platform::CKRecordID &recordID);

    CloudDatabase m_database;
    QString m_storeIdentifier;
    platform::CKRecordZoneID m_zoneIdentifier;
    orvex::Provider<platform::CKRecord> m_recordProvider;
    std::shared_ptr<PendingStoreRecords> m_pending;
};

} // namespace ondrix
