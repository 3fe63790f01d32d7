/*
 * Turns blob identifiers into records and writes them to the cloud database. begin() has
 * makeRecords() build one record per blob that has a URL, under the store record's zone and
 * parent. It then hands them to modifyInBatches together with the pending store records. The
 * resulting error goes first to the completion handler and then to end().
 */
#include "LibraryManager/Services/Sync/CloudKit/UploadBlobsOperation.h"

#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Services/Sync/CloudKit/OndrixRecordType.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"

namespace ondrix {

using platform::CKRecord;

UploadBlobsOperation::UploadBlobsOperation(CloudDatabase database, std::shared_ptr<Store> store,
                                           orvex::Provider<CKRecord> storeRecordProvider, QStringList blobIdentifiers)
    : m_database(std::move(database)), m_storeRecordProvider(std::move(storeRecordProvider)),
      m_blobIdentifiers(std::move(blobIdentifiers)), m_store(std::move(store)) {}

UploadBlobsOperation::~UploadBlobsOperation() = default;

QList<CKRecord> UploadBlobsOperation::makeRecords(const QStringList &blobIdentifiers) const {
    ORVEX_LOG_TRACE("Making records to upload");
    QList<CKRecord> records;
    // The store record gives the new records their zone and parent. Without it the list stays
    // empty, and begin() still makes its modifyInBatches call.
    const std::optional<CKRecord> storeRecord = m_storeRecordProvider.value();
    if (!storeRecord)
        return records;
    for (const QString &identifier : blobIdentifiers) {
        std::optional<QUrl> url;
        try {
            // A throw counts the same as no URL: this blob is logged and skipped while the rest
            // still go up, so the result can be shorter than the input.
            url = m_store->blobURL(identifier);
        } catch (...) {
            url.reset();
        }
        if (!url) {
            ORVEX_LOG_ERROR(QStringLiteral("Could not make a blob URL for identifier ") + identifier);
            continue;
        }
        CKRecord record(rawValue(OndrixRecordType::blob), platform::CKRecordID{identifier, storeRecord->recordID().zoneID});
        record.setParent(storeRecord->recordID());
        record.setValue(QStringLiteral("data"), platform::CKAsset{*url});
        record.setValue(QStringLiteral("modelVersion"), Device::currentModelVersion);
        records.append(record);
    }
    return records;
}

void UploadBlobsOperation::begin() {
    const QList<CKRecord> records = makeRecords(m_blobIdentifiers);
    ORVEX_LOG_VERBOSE(QStringLiteral("Uploading %1 records").arg(records.size()));
    const platform::ErrorPointer error = modifyInBatches(*m_database, records, {}, m_pending.get());
    if (m_completion)
        m_completion(error);
    end(error);
}

} // namespace ondrix
