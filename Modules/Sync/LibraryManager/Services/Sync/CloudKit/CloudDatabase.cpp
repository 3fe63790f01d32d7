#include "LibraryManager/Services/Sync/CloudKit/CloudDatabase.h"

#include "LibraryManager/Services/Sync/CloudService.h"
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"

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

platform::ErrorPointer currentCloudError() {
    try {
        throw;
    } catch (const platform::CKError &error) {
        return std::make_shared<platform::CKError>(error);
    } catch (...) {
        return CloudService::errorFromCurrentException();
    }
}

} // namespace ondrix
