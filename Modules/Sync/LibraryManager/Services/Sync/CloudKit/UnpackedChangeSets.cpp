#include "LibraryManager/Services/Sync/CloudKit/UnpackedChangeSets.h"

#include "LibraryManager/Services/Sync/CloudKit/CloudKitService.h"
#include "LibraryManager/Services/Sync/CloudKit/OndrixRecordType.h"
#include "OrvexFoundation/Concurrency/ConcurrentMap.h"

namespace ondrix {

void UnpackedChangeSets::unpack(const QString &storeIdentifier, const QList<platform::CKRecord> &records) {
    QList<const platform::CKRecord *> changeSets;
    for (const platform::CKRecord &record : records)
        if (record.recordType() == rawValue(OndrixRecordType::changeSet))
            changeSets.append(&record);
    auto unpacked = orvex::concurrentMap<std::optional<ChangeSetPayload>>(
        std::size_t(changeSets.size()),
        [&changeSets](std::size_t index) { return CloudKitService::changeSetPayload(*changeSets.at(qsizetype(index))); });
    QHash<QString, Result> results;
    results.reserve(changeSets.size());
    for (qsizetype index = 0; index < changeSets.size(); ++index) {
        const platform::CKRecord &record = *changeSets.at(index);
        auto &one = unpacked[std::size_t(index)];
        results.insert(record.recordID().recordName,
                       Result{record.valueOfType<QByteArray>(QStringLiteral("changesData")).value_or(QByteArray()),
                              std::move(one.value).value_or(std::nullopt), one.error});
    }
    const std::lock_guard lock(m_mutex);
    m_byStore.insert(storeIdentifier, std::move(results));
}

QHash<QString, UnpackedChangeSets::Result> UnpackedChangeSets::take(const QString &storeIdentifier) {
    const std::lock_guard lock(m_mutex);
    return m_byStore.take(storeIdentifier);
}

} // namespace ondrix
