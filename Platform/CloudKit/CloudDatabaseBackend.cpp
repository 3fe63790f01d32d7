#include "Platform/CloudKit/CloudDatabaseBackend.h"

namespace platform {

CloudDatabaseBackend::~CloudDatabaseBackend() = default;

QList<CKRecordZoneID> CloudDatabaseBackend::fetchZones(const QList<CKRecordZoneID> &zoneIDs) {
    const QList<CKRecordZoneID> existing = zones();
    QList<CKRecordZoneID> result;
    for (const CKRecordZoneID &zone : zoneIDs)
        if (existing.contains(zone))
            result.append(zone);
    return result;
}

} // namespace platform
