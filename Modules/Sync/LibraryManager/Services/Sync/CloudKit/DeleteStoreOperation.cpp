/*
 * Marks a store as deleted in the cloud and removes its contents, all within one call of begin().
 * The marked record and the content to delete travel together in the last step, so a missing
 * record or a failed listing ends the operation before it writes to the cloud.
 */
#include "LibraryManager/Services/Sync/CloudKit/DeleteStoreOperation.h"

#include <QSet>
#include "LibraryManager/Services/Sync/CloudKit/OndrixRecordType.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"

namespace ondrix {

using platform::CKRecord;
using platform::CKRecordID;

DeleteStoreOperation::DeleteStoreOperation(CloudDatabase database, orvex::Provider<CKRecord> storeRecordProvider)
    : m_database(std::move(database)), m_storeRecordProvider(std::move(storeRecordProvider)) {}

DeleteStoreOperation::~DeleteStoreOperation() = default;

void DeleteStoreOperation::begin() {
    std::optional<CKRecord> store = m_storeRecordProvider.value();
    if (!store) {
        end(std::make_shared<orvex::Error>(QStringLiteral("DeleteStoreOperation"), 1,
                                           QStringLiteral("The store record was not prepared")));
        return;
    }
    // The marked record goes back into the shared provider before the zone is listed, so it stays
    // marked there even when that listing fails.
    store->setValue(QStringLiteral("isDeleted"), qint64(1));
    m_storeRecordProvider.setValue(store);

    ORVEX_LOG_TRACE(QStringLiteral("Retrieving change set records from cloud for store ") + store->recordID().recordName);
    QList<CKRecordID> content;
    try {
        // Every current record since the zone was made; deleted ones are not current.
        const auto changes = m_database->zoneChanges(store->recordID().zoneID, {});
        for (const CKRecord &record : changes.changedRecords) {
            const auto type = fromRawValue(std::type_identity<OndrixRecordType>(), record.recordType());
            // The "Store" record is not collected: it carries the deletion mark and must remain.
            if (type == OndrixRecordType::changeSet || type == OndrixRecordType::blob)
                content.append(record.recordID());
        }
    } catch (...) {
        end(currentCloudError());
        return;
    }
    ORVEX_LOG_TRACE("Finished processing downloaded change sets");
    // An empty content list still saves the marked record.
    end(modifyInBatches(*m_database, {*store}, content));
}

} // namespace ondrix
