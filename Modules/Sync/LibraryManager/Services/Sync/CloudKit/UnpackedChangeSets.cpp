/*
 * Unpacks a store's downloaded change sets ahead of their processing and, where the store has a
 * location to be made at, prepares its file too. unpack() fills the results by store and then
 * calls prepare(); take() and takePrepared() hand each out once. The mutex guards just the two
 * maps, so the unpacking and the making of the file run without holding it.
 */
#include "LibraryManager/Services/Sync/CloudKit/UnpackedChangeSets.h"

#include <algorithm>

#include "LibraryManager/Services/Sync/CloudKit/CloudKitService.h"
#include "LibraryManager/Services/Sync/CloudKit/OndrixRecordType.h"
#include "OrvexFoundation/Concurrency/ConcurrentMap.h"
#include "OrvexFoundation/KeyValueStore/PreparedStoreFile.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

void UnpackedChangeSets::unpack(const QString &storeIdentifier, const QList<platform::CKRecord> &records,
                                const MissingStoreLocation &missingStoreLocation) {
    // Pointers into the caller's list, which must stay unchanged until unpack() has finished with
    // them.
    QList<const platform::CKRecord *> changeSets;
    for (const platform::CKRecord &record : records)
        if (record.recordType() == rawValue(OndrixRecordType::changeSet))
            changeSets.append(&record);
    // The payloads are made concurrently, and each result is matched to its record by index below.
    auto unpacked = orvex::concurrentMap<std::optional<ChangeSetPayload>>(
        std::size_t(changeSets.size()),
        [&changeSets](std::size_t index) { return CloudKitService::changeSetPayload(*changeSets.at(qsizetype(index))); });
    QHash<QString, Result> results;
    results.reserve(changeSets.size());
    QList<ChangeSetPayload> payloads;
    bool allUnpacked = true;
    for (qsizetype index = 0; index < changeSets.size(); ++index) {
        const platform::CKRecord &record = *changeSets.at(index);
        auto &one = unpacked[std::size_t(index)];
        // The value is an optional within an optional: both a failed call and a record without a
        // payload end up as no payload here, and the error tells them apart.
        Result result{record.valueOfType<QByteArray>(QStringLiteral("changesData")).value_or(QByteArray()),
                      std::move(one.value).value_or(std::nullopt), one.error};
        if (result.error || !result.payload)
            allUnpacked = false;
        else
            payloads.append(*result.payload);
        // Keyed by record name, so a second record of the same name replaces the first.
        results.insert(record.recordID().recordName, std::move(result));
    }
    {
        const std::lock_guard lock(m_mutex);
        // Stored before the file is made, so the results can be taken without waiting for it.
        // Results still held for the same store are replaced.
        m_byStore.insert(storeIdentifier, std::move(results));
    }
    // One change set that failed or gave no payload rules out the file, which would otherwise lack
    // its changes.
    if (!missingStoreLocation || !allUnpacked || payloads.isEmpty())
        return;
    std::optional<QUrl> location;
    try {
        location = missingStoreLocation(storeIdentifier);
    } catch (...) {
        // A failing lookup counts as no location: no file is made, but the unpacked results stay
        // available.
        location.reset();
    }
    if (location)
        prepare(storeIdentifier, payloads, *location);
}

void UnpackedChangeSets::prepare(const QString &storeIdentifier, const QList<ChangeSetPayload> &payloads,
                                 const QUrl &location) {
    // In the order the download applies them: those of this store, by the
    // start of their range (its records come in order of first timestamp).
    QList<ChangeSetPayload> toApply;
    for (const ChangeSetPayload &payload : payloads)
        if (payload.storeIdentifier() == storeIdentifier)
            toApply.append(payload);
    const auto byStart = [](const ChangeSetPayload &a, const ChangeSetPayload &b) {
        return a.timestampRange().start().numberValue() < b.timestampRange().start().numberValue();
    };
    // Stable, so change sets with equal starts keep their record order: starts 7, 3, 3 become 3,
    // 3, 7 with the two 3s as they came.
    std::stable_sort(toApply.begin(), toApply.end(), byStart);
    if (toApply.isEmpty())
        return;
    CloudService::PreparedDownloadedStore prepared;
    // Lists the identifiers in the same sorted order the file is made from, without those of other
    // stores.
    for (const ChangeSetPayload &payload : std::as_const(toApply))
        prepared.changeSetIdentifiers.append(payload.changeSetIdentifier());
    try {
        prepared.file = orvex::PreparedStoreFile::make(location, CloudService::downloadedChangesByDevice(toApply));
    } catch (const std::exception &error) {
        // The download makes the file itself then, and tells what is wrong.
        ORVEX_LOG_VERBOSE(QStringLiteral("Could not make the file of store ") + storeIdentifier
                          + QStringLiteral(" ahead: ") + QString::fromUtf8(error.what()));
        return;
    }
    const std::lock_guard lock(m_mutex);
    m_prepared.insert(storeIdentifier, std::move(prepared));
}

std::optional<CloudService::PreparedDownloadedStore> UnpackedChangeSets::takePrepared(const QString &storeIdentifier) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_prepared.find(storeIdentifier);
    if (found == m_prepared.end())
        return std::nullopt;
    // Moved out before the erase, which destroys the entry; a second call for the store finds
    // nothing.
    CloudService::PreparedDownloadedStore prepared = std::move(*found);
    m_prepared.erase(found);
    return prepared;
}

QHash<QString, UnpackedChangeSets::Result> UnpackedChangeSets::take(const QString &storeIdentifier) {
    const std::lock_guard lock(m_mutex);
    // Gives an empty hash for a store that was not unpacked or was already taken.
    return m_byStore.take(storeIdentifier);
}

} // namespace ondrix
