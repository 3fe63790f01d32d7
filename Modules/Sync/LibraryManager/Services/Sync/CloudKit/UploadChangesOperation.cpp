/*
 * Packs change sets into bytes, wraps them in records under the store's record and sends them
 * oldest first. Packing may happen early through packChangesAhead() or within begin(); either way
 * makeRecords() joins the packed bytes with their payloads by index. Errors from packing are held
 * until makeRecords() rethrows them, so begin() can report them before anything is sent. Both
 * outcomes leave through finish().
 */
#include "LibraryManager/Services/Sync/CloudKit/UploadChangesOperation.h"

#include <algorithm>
#include <utility>
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"
#include "LibraryManager/Services/Sync/CloudKit/OndrixRecordType.h"
#include "LibraryManager/Services/Sync/CloudService.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperationError.h"
#include "OrvexFoundation/Concurrency/ConcurrentMap.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Time/Timestamp.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"

namespace ondrix {

using platform::CKRecord;

UploadChangesOperation::UploadChangesOperation(CloudDatabase database, QString deviceIdentifier,
                                               orvex::Provider<CKRecord> storeRecordProvider,
                                               QList<ChangeSetPayload> changeSetPayloads)
    : m_database(std::move(database)), m_deviceIdentifier(std::move(deviceIdentifier)),
      m_storeRecordProvider(std::move(storeRecordProvider)), m_payloads(std::move(changeSetPayloads)) {}

UploadChangesOperation::~UploadChangesOperation() = default;

// Result i belongs to payload i, whatever order the threads finish in. A failure is stored in its
// slot instead of being thrown, which lets packChangesAhead() run without handling errors.
std::vector<UploadChangesOperation::PackedChanges> UploadChangesOperation::pack(const QList<ChangeSetPayload> &payloads) {
    // Each change set is written and packed on its own (a library's first
    // upload sends thousands).
    auto data = orvex::concurrentMap<QByteArray>(std::size_t(payloads.size()), [&payloads](std::size_t index) {
        return changesData(payloads.at(qsizetype(index)).changes());
    });
    std::vector<PackedChanges> packed(data.size());
    for (std::size_t index = 0; index < data.size(); ++index) {
        packed[index].data = std::move(data[index].value);
        packed[index].error = data[index].error;
    }
    return packed;
}

void UploadChangesOperation::packChangesAhead() { m_packed = pack(m_payloads); }

QList<CKRecord> UploadChangesOperation::makeRecords(const QList<ChangeSetPayload> &payloads) const {
    return makeRecords(payloads, pack(payloads));
}

// `packed` must have an entry for every payload, in the same order. It is taken by value so that
// the bytes can be moved into the records instead of copied.
QList<CKRecord> UploadChangesOperation::makeRecords(const QList<ChangeSetPayload> &payloads,
                                                    std::vector<PackedChanges> packed) const {
    ORVEX_LOG_TRACE("Making records to upload");
    const std::optional<CKRecord> store = m_storeRecordProvider.value();
    QList<CKRecord> records;
    // Checked before the store record, so that an upload of nothing succeeds even when no store
    // record was prepared.
    if (payloads.isEmpty())
        return records;
    if (!store)
        throw orvex::Error(QStringLiteral("UploadChangesOperation"), 1, QStringLiteral("The store record was not prepared"));
    for (qsizetype index = 0; index < payloads.size(); ++index) {
        PackedChanges &changes = packed[std::size_t(index)];
        // Has to come before `changes.data` is read, which holds no bytes for a failed change set.
        // The first failure in payload order ends the loop, and the records built so far are
        // dropped.
        if (changes.error)
            std::rethrow_exception(changes.error);
        const ChangeSetPayload &payload = payloads.at(index);
        CKRecord record(rawValue(OndrixRecordType::changeSet),
                        platform::CKRecordID{payload.changeSetIdentifier(), store->recordID().zoneID});
        record.setParent(store->recordID());
        record.setValue(QStringLiteral("deviceIdentifier"), m_deviceIdentifier);
        record.setValue(QStringLiteral("firstTimestamp"), payload.timestampRange().start().numberValue());
        record.setValue(QStringLiteral("lastTimestamp"), payload.timestampRange().end().numberValue());
        record.setValue(QStringLiteral("changesData"), std::move(*changes.data));
        record.setValue(QStringLiteral("modelVersion"), Device::currentModelVersion);
        if (const auto previous = payload.previousIdentifierOnSameDevice())
            record.setValue(QStringLiteral("previousIdentifierOnSameDevice"), *previous);
        records.append(record);
    }
    return records;
}

void UploadChangesOperation::finish(const platform::ErrorPointer &error) {
    if (m_completion)
        m_completion(error);
    end(error);
}

void UploadChangesOperation::begin() {
    QList<CKRecord> records;
    try {
        // The exchange empties m_packed, because makeRecords() moves the bytes out of it and they
        // could not be used a second time.
        records = m_packed ? makeRecords(m_payloads, std::exchange(m_packed, std::nullopt).value())
                           : makeRecords(m_payloads);
    } catch (...) {
        finish(CloudService::errorFromCurrentException());
        return;
    }
    // A record without a readable first timestamp counts as the distant past and so goes to the
    // front.
    const auto first = [](const CKRecord &record) {
        return record.valueOfType<qint64>(QStringLiteral("firstTimestamp")).value_or(orvex::Timestamp::distantPast().numberValue());
    };
    // Stable, so change sets that start at the same time keep their payload order: first
    // timestamps 30, 10, 10 are sent as second, third, first.
    std::stable_sort(records.begin(), records.end(),
                     [&](const CKRecord &a, const CKRecord &b) { return first(a) < first(b); });
    ORVEX_LOG_VERBOSE(QStringLiteral("Uploading %1 records").arg(records.size()));
    finish(modifyInBatches(*m_database, records, {}, m_pending.get()));
}

} // namespace ondrix
