/*
 * Sends records to the cloud database in slices and turns what the database throws into an error
 * value. The longer modifyInBatches empties the pending holder into its first call and leaves the
 * rest to the shorter one; both hand failures to currentCloudError, so the caller sees them as a
 * return value.
 */
#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"

#include "LibraryManager/Services/Sync/CloudKit/PendingStoreRecords.h"
#include "LibraryManager/Services/Sync/CloudService.h"
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"
#include <algorithm>

namespace ondrix {

namespace {
constexpr qsizetype batchSize = 200;
}

platform::CKRecordZoneID storeZoneID(const QString &storeIdentifier) {
    return platform::CKRecordZoneID{storeIdentifier, platform::CKCurrentUserDefaultName};
}

platform::ErrorPointer modifyInBatches(platform::CloudDatabaseBackend &database, const QList<platform::CKRecord> &saving,
                                       const QList<platform::CKRecordID> &deletingRecordsFor) {
    try {
        for (qsizetype start = 0; start < saving.size(); start += batchSize)
            database.modifyRecords(saving.mid(start, batchSize), {});
        for (qsizetype start = 0; start < deletingRecordsFor.size(); start += batchSize)
            database.modifyRecords({}, deletingRecordsFor.mid(start, batchSize));
    } catch (...) {
        return currentCloudError();
    }
    return nullptr;
}

platform::ErrorPointer modifyInBatches(platform::CloudDatabaseBackend &database, const QList<platform::CKRecord> &saving,
                                       const QList<platform::CKRecordID> &deletingRecordsFor, PendingStoreRecords *pending) {
    PendingStoreRecords::Writes first = pending ? pending->take() : PendingStoreRecords::Writes();
    if (first.zones.isEmpty() && first.records.isEmpty())
        return modifyInBatches(database, saving, deletingRecordsFor);
    try {
        // The pending records ride with the first batch, which may thus
        // hold a few more than a batch.
        first.records.append(saving.mid(0, batchSize));
        database.saveZonesAndModifyRecords(first.zones, first.records, {});
    } catch (...) {
        return currentCloudError();
    }
    // With 450 records the first call took 200 and this passes on 250, sent as 200 and 50; with
    // 120 there is nothing left to save and just the deletions go.
    return modifyInBatches(database, saving.mid(std::min(saving.size(), batchSize)), deletingRecordsFor);
}

// Rethrows the exception being handled, so it must be called from within a catch block; with none
// being handled, throw ends the program.
platform::ErrorPointer currentCloudError() {
    try {
        throw;
    } catch (const platform::CKError &error) {
        // Copied as a CKError, so that CloudKitService can still find the type and its code.
        return std::make_shared<platform::CKError>(error);
    } catch (...) {
        return CloudService::errorFromCurrentException();
    }
}

} // namespace ondrix
