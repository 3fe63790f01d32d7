#pragma once
#include "OndrixSyncExport.h"
#include <QList>
#include <mutex>
#include "Platform/CloudKit/CKRecord.h"

namespace ondrix {

/// What the preparation of a store's upload found missing in the cloud (the
/// store's zone, its "Store" record and share), left for the upload's first
/// write to send with its own records: one write to the cloud instead of
/// three for a store that is new there. Readers never see the records
/// without the zone, nor the change sets without their parent, since the
/// records arrive in one batch after the zone. Shared by the operations of
/// one store's uploads, which run one after the other; the first write
/// takes it, and a write that fails leaves it to the next upload's
/// preparation to find missing again.
class ONDRIX_SYNC_EXPORT PendingStoreRecords {
public:
    struct Writes {
        QList<platform::CKRecordZoneID> zones;
        QList<platform::CKRecord> records;
    };

    /// Forgets what an earlier upload left (a preparation starts afresh).
    void clear();
    void addZone(const platform::CKRecordZoneID &zone);
    void addRecords(const QList<platform::CKRecord> &records);
    [[nodiscard]] bool makesZone(const platform::CKRecordZoneID &zone) const;
    /// What is pending, which is then no longer pending.
    [[nodiscard]] Writes take();

private:
    mutable std::mutex m_mutex;
    Writes m_writes;
};

} // namespace ondrix
