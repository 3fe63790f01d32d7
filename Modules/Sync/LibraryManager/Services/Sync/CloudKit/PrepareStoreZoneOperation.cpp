/*
 * Checks that a store's zone exists and otherwise makes it, either at once or by noting it in the
 * pending records. The lookup settles one flag, mustMake, from an empty answer or a missing-zone
 * error, and the rest of begin() acts on it.
 */
#include "LibraryManager/Services/Sync/CloudKit/PrepareStoreZoneOperation.h"

#include "LibraryManager/Services/Sync/CloudKit/PendingStoreRecords.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"

namespace ondrix {

using platform::CKError;

PrepareStoreZoneOperation::PrepareStoreZoneOperation(CloudDatabase database, QString storeIdentifier)
    : m_database(std::move(database)), m_storeIdentifier(std::move(storeIdentifier)) {}

PrepareStoreZoneOperation::~PrepareStoreZoneOperation() = default;

namespace {

bool isMissingZone(CKError::Code code) {
    return code == CKError::Code::zoneNotFound || code == CKError::Code::userDeletedZone;
}

} // namespace

void PrepareStoreZoneOperation::begin() {
    const platform::CKRecordZoneID zone = storeZoneID(m_storeIdentifier);
    // Done before the lookup, so that whatever a failed upload left is gone even if this operation
    // ends early. Clearing later in the chain would lose what the preparation has gathered.
    if (m_pending)
        m_pending->clear();
    ORVEX_LOG_TRACE(QStringLiteral("Fetching store record zone: ") + zone.zoneName);
    bool mustMake = false;
    try {
        mustMake = m_database->fetchZones({zone}).isEmpty();
    } catch (const CKError &error) {
        // Points at the error that decides: the zone's own entry in a partial failure, otherwise
        // the error itself. A partial failure without an entry for this zone is not taken for a
        // missing zone and ends the operation.
        const CKError *counting = &error;
        if (error.errorCode() == CKError::Code::partialFailure) {
            if (const auto item = error.partialErrorsByItemID().value(zone.zoneName))
                counting = item.get();
        }
        if (!isMissingZone(counting->errorCode())) {
            // Reports the error as caught, not the zone's entry that was judged.
            end(std::make_shared<CKError>(error));
            return;
        }
        mustMake = true;
    } catch (...) {
        end(currentCloudError());
        return;
    }
    ORVEX_LOG_VERBOSE(QStringLiteral("Fetched Store record zone ") + (mustMake ? QStringLiteral("(none)") : zone.zoneName));
    if (!mustMake) {
        end(nullptr);
        return;
    }
    if (m_pending) {
        ORVEX_LOG_TRACE(QStringLiteral("Store record zone to make with the first upload: ") + zone.zoneName);
        // PrepareStoreRecordOperation sees this through makesZone() and skips its lookup.
        m_pending->addZone(zone);
        end(nullptr);
        return;
    }
    ORVEX_LOG_TRACE(QStringLiteral("Making store record zone: ") + zone.zoneName);
    try {
        m_database->saveZones({zone});
    } catch (...) {
        end(currentCloudError());
        return;
    }
    end(nullptr);
}

} // namespace ondrix
