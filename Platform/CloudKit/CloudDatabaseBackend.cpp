/*
 * Default answers for databases that cannot look up single zones or write zones and records
 * together, built from the pure virtual calls.
 */
#include "Platform/CloudKit/CloudDatabaseBackend.h"

namespace platform {

CloudDatabaseBackend::~CloudDatabaseBackend() = default;

QList<CKRecordZoneID> CloudDatabaseBackend::fetchZones(const QList<CKRecordZoneID> &zoneIDs) {
    const QList<CKRecordZoneID> existing = zones();
    QList<CKRecordZoneID> result;
    // Walking the request keeps its order, and a zone asked for twice is answered twice.
    for (const CKRecordZoneID &zone : zoneIDs)
        if (existing.contains(zone))
            result.append(zone);
    return result;
}

void CloudDatabaseBackend::saveZonesAndModifyRecords(const QList<CKRecordZoneID> &zonesToSave,
                                                     const QList<CKRecord> &recordsToSave,
                                                     const QList<CKRecordID> &recordIDsToDelete) {
    // Zones go first because the records may lie in them; if `modifyRecords` then throws, nothing
    // here takes the zones back.
    if (!zonesToSave.isEmpty())
        saveZones(zonesToSave);
    if (!recordsToSave.isEmpty() || !recordIDsToDelete.isEmpty())
        modifyRecords(recordsToSave, recordIDsToDelete);
}

} // namespace platform
