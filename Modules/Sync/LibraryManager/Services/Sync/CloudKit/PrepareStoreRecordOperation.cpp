/*
 * Looks up a store's record and publishes it through the shared provider, or makes it in
 * makeRecord() when the cloud lacks it. The provider is set before end() on every path, to the
 * record on success and to nothing on failure, so a later operation does not find a stale parent.
 * With pending records, PrepareStoreZoneOperation must have run first, since it clears them and
 * notes a missing zone.
 */
#include "LibraryManager/Services/Sync/CloudKit/PrepareStoreRecordOperation.h"

#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Services/Sync/CloudKit/OndrixRecordType.h"
#include "LibraryManager/Services/Sync/CloudKit/PendingStoreRecords.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"

namespace ondrix {

using platform::CKError;
using platform::CKRecord;
using platform::CKRecordID;

PrepareStoreRecordOperation::PrepareStoreRecordOperation(CloudDatabase database, QString storeIdentifier,
                                                         platform::CKRecordZoneID zoneIdentifier,
                                                         orvex::Provider<CKRecord> recordProvider)
    : m_database(std::move(database)), m_storeIdentifier(std::move(storeIdentifier)),
      m_zoneIdentifier(std::move(zoneIdentifier)), m_recordProvider(std::move(recordProvider)) {}

PrepareStoreRecordOperation::~PrepareStoreRecordOperation() = default;

QString PrepareStoreRecordOperation::shareRecordName(const QString &storeIdentifier) {
    // The store's record is named by the bare identifier in the same zone, so the prefix keeps the
    // two apart: store "abc" gives "Share-abc".
    return QStringLiteral("Share-") + storeIdentifier;
}

void PrepareStoreRecordOperation::begin() {
    ORVEX_LOG_TRACE(QStringLiteral("Fetching store record for ") + m_storeIdentifier);
    const CKRecordID recordID{m_storeIdentifier, m_zoneIdentifier};
    if (m_pending && m_pending->makesZone(m_zoneIdentifier)) {
        makeRecord(recordID);
        return;
    }
    try {
        const QHash<CKRecordID, CKRecord> fetched = m_database->fetchRecords({recordID});
        const auto found = fetched.constFind(recordID);
        m_recordProvider.setValue(found == fetched.cend() ? std::nullopt : std::optional<CKRecord>(*found));
        // A lookup that succeeds without returning the record is treated like an unknown item and
        // falls through to makeRecord().
        if (found != fetched.cend()) {
            end(nullptr);
            return;
        }
    } catch (const CKError &error) {
        m_recordProvider.setValue(std::nullopt);
        const auto item = error.errorCode() == CKError::Code::partialFailure
                              ? error.partialErrorsByItemID().value(m_storeIdentifier)
                              : nullptr;
        // A partial failure is judged by the entry under this record's name, if there is one. With
        // unknownItem there, the record is made; with another code, the operation ends with that
        // entry's error rather than the enclosing one.
        const CKError &counting = item ? *item : error;
        if (counting.errorCode() != CKError::Code::unknownItem) {
            end(std::make_shared<CKError>(counting));
            return;
        }
    } catch (...) {
        m_recordProvider.setValue(std::nullopt);
        end(currentCloudError());
        return;
    }

    // Not in the cloud (the lookup of one record reports unknown item): make it.
    makeRecord(recordID);
}

void PrepareStoreRecordOperation::makeRecord(const CKRecordID &recordID) {
    ORVEX_LOG_TRACE(QStringLiteral("Making store record for ") + m_storeIdentifier);
    CKRecord record(rawValue(OndrixRecordType::store), recordID);
    // Stored as a 64-bit integer because the download reads it as one; there a value of 1 means
    // deleted.
    record.setValue(QStringLiteral("isDeleted"), qint64(0));
    record.setValue(QStringLiteral("modelVersion"), Device::currentModelVersion);
    CKRecord share(rawValue(OndrixRecordType::cloudKitShare), CKRecordID{shareRecordName(m_storeIdentifier), m_zoneIdentifier});
    share.setParent(recordID);
    // Nothing is sent here, so the provider holds a record the cloud does not have until the
    // upload's first write succeeds.
    if (m_pending) {
        m_pending->addRecords({record, share});
        m_recordProvider.setValue(record);
        end(nullptr);
        return;
    }
    try {
        // Both records go in one call, as the share names the store's record as its parent.
        m_database->modifyRecords({record, share}, {});
    } catch (...) {
        m_recordProvider.setValue(std::nullopt);
        end(currentCloudError());
        return;
    }
    m_recordProvider.setValue(record);
    end(nullptr);
}

} // namespace ondrix
