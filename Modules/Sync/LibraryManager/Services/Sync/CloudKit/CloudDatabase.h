#pragma once
#include "OndrixSyncExport.h"
#include <QList>
#include <memory>
#include "Platform/Core/Error.h"

namespace platform {
class CloudDatabaseBackend;
class CKRecord;
struct CKRecordID;
struct CKRecordZoneID;
}

namespace ondrix {

class PendingStoreRecords;

/// The private cloud database every cloud operation of the service works on.
using CloudDatabase = std::shared_ptr<platform::CloudDatabaseBackend>;

/// The zone of a store: named by the store identifier, owned by the user.
[[nodiscard]] ONDRIX_SYNC_EXPORT platform::CKRecordZoneID storeZoneID(const QString &storeIdentifier);

/// Saves, then deletes, in consecutive batches of at most 200, each batch
/// all or nothing and overwriting every field of a saved record. Stops at
/// the first batch that fails and gives its error; null when all went.
[[nodiscard]] ONDRIX_SYNC_EXPORT platform::ErrorPointer modifyInBatches(platform::CloudDatabaseBackend &database,
                                                     const QList<platform::CKRecord> &saving,
                                                     const QList<platform::CKRecordID> &deletingRecordsFor);

/// As above, with what `pending` holds (taken from it) going in the first
/// call: zones made before the records, and the records before the others.
/// Makes that call even when there is nothing else to save.
[[nodiscard]] ONDRIX_SYNC_EXPORT platform::ErrorPointer modifyInBatches(platform::CloudDatabaseBackend &database,
                                                     const QList<platform::CKRecord> &saving,
                                                     const QList<platform::CKRecordID> &deletingRecordsFor,
                                                     PendingStoreRecords *pending);

/// The error a cloud call threw, for an operation to end with.
[[nodiscard]] ONDRIX_SYNC_EXPORT platform::ErrorPointer currentCloudError();

} // namespace ondrix
