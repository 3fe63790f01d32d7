/*
 * Gathers zones and records under one mutex. PrepareStoreZoneOperation clears it and adds a
 * missing zone, then PrepareStoreRecordOperation asks makesZone() and adds its records.
 */
#include "LibraryManager/Services/Sync/CloudKit/PendingStoreRecords.h"

namespace ondrix {

void PendingStoreRecords::clear() {
    const std::lock_guard lock(m_mutex);
    m_writes = Writes();
}

void PendingStoreRecords::addZone(const platform::CKRecordZoneID &zone) {
    const std::lock_guard lock(m_mutex);
    if (!m_writes.zones.contains(zone))
        m_writes.zones.append(zone);
}

void PendingStoreRecords::addRecords(const QList<platform::CKRecord> &records) {
    const std::lock_guard lock(m_mutex);
    m_writes.records.append(records);
}

bool PendingStoreRecords::makesZone(const platform::CKRecordZoneID &zone) const {
    const std::lock_guard lock(m_mutex);
    return m_writes.zones.contains(zone);
}

PendingStoreRecords::Writes PendingStoreRecords::take() {
    const std::lock_guard lock(m_mutex);
    // Reading and emptying happen under one lock, so two callers cannot both get the same writes.
    return std::exchange(m_writes, Writes());
}

} // namespace ondrix
