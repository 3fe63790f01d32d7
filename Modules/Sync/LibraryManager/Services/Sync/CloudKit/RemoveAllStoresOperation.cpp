/*
 * Lists the database's zones, drops the default one and deletes the rest in a single call. An
 * exception from the listing or the deletion ends the operation with that error.
 */
#include "LibraryManager/Services/Sync/CloudKit/RemoveAllStoresOperation.h"

#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CloudKit/CKRecord.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"

namespace ondrix {

RemoveAllStoresOperation::RemoveAllStoresOperation(CloudDatabase database) : m_database(std::move(database)) {}

RemoveAllStoresOperation::~RemoveAllStoresOperation() = default;

void RemoveAllStoresOperation::begin() {
    ORVEX_LOG_TRACE("Removing all store zones");
    try {
        QList<platform::CKRecordZoneID> zones = m_database->zones();
        // Only the name decides: each zone with another name is deleted, whatever it holds.
        zones.removeIf([](const platform::CKRecordZoneID &zone) {
            return zone.zoneName == platform::CKRecordZoneID::defaultZoneName();
        });
        m_database->deleteZones(zones);
    } catch (...) {
        end(currentCloudError());
        return;
    }
    end(nullptr);
}

} // namespace ondrix
