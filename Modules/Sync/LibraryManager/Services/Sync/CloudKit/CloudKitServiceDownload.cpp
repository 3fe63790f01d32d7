// The download chain of the cloud service: which zones changed, then each
// zone's records, applied through the engine.
#include <QSet>
#include <algorithm>
#include <atomic>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManager.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"
#include "LibraryManager/Services/Sync/CloudKit/ChangesDataError.h"
#include "LibraryManager/Services/Sync/CloudKit/CloudKitService.h"
#include "LibraryManager/Services/Sync/CloudKit/DownloadChangedZonesOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/DownloadChangesOperation.h"
#include "LibraryManager/Services/Sync/CloudKit/OndrixRecordType.h"
#include "LibraryManager/Services/Sync/CloudKit/UnpackedChangeSets.h"
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"
#include "OrvexFoundation/Concurrency/ConcurrentMap.h"
#include "OrvexFoundation/Concurrency/MainThread.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Time/Timestamp.h"
#include "Platform/CloudKit/CKRecord.h"
#include "Platform/Dispatch/WorkerPool.h"

namespace ondrix {

using platform::CKRecord;

namespace {

qint64 timestampField(const CKRecord &record, const QString &key) {
    return record.valueOfType<qint64>(key).value_or(orvex::Timestamp::distantPast().numberValue());
}

} // namespace

std::optional<ChangeSetPayload> CloudKitService::changeSetPayload(const CKRecord &record) {
    if (record.recordType() != rawValue(OndrixRecordType::changeSet))
        return std::nullopt;
    ChangeSetPayload payload;
    payload.setChangeSetIdentifier(record.recordID().recordName);
    payload.setStoreIdentifier(record.recordID().zoneID.zoneName);
    payload.setPreviousIdentifierOnSameDevice(record.valueOfType<QString>(QStringLiteral("previousIdentifierOnSameDevice")));
    payload.setDeviceIdentifier(record.valueOfType<QString>(QStringLiteral("deviceIdentifier")).value_or(QString()));
    payload.setTimestampRange(orvex::TimestampRange(orvex::Timestamp(timestampField(record, QStringLiteral("firstTimestamp"))),
                                                    orvex::Timestamp(timestampField(record, QStringLiteral("lastTimestamp")))));
    payload.setModelVersion(Device::currentModelVersion);
    // Changes that cannot be read fail the whole change set: applying it
    // empty would record it as applied and lose its changes for good.
    const auto data = record.valueOfType<QByteArray>(QStringLiteral("changesData"));
    if (!data) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to retrieve changesData from CKRecord ") + record.recordID().recordName);
        throw ChangesDataError(ChangesDataError::Case::notGzip, QStringLiteral("no changesData"));
    }
    payload.setChanges(changeRecordsWithChangesData(*data));
    return payload;
}

QList<CKRecord> CloudKitService::recordsRequiringProcessing(const QString &storeIdentifier, const QList<CKRecord> &records) {
    const auto manager = libraryManager().component<StoreManager>();
    // A store this installation has not got yet (the first download of it)
    // has seen none of the records: all of them need processing.
    if (!manager || !manager->storeExists(storeIdentifier))
        return records;
    std::shared_ptr<Store> store;
    try {
        store = manager->store(storeIdentifier, true);
    } catch (...) {
        store.reset();
    }
    if (!store)
        return records;
    QSet<QString> changeSetNames;
    for (const CKRecord &record : records)
        if (record.recordType() == rawValue(OndrixRecordType::changeSet))
            changeSetNames.insert(record.recordID().recordName);
    const QSet<QString> known = changeSetManager().entries(changeSetNames);
    QList<CKRecord> result;
    for (const CKRecord &record : records)
        if (record.recordType() == rawValue(OndrixRecordType::changeSet) && !known.contains(record.recordID().recordName))
            result.append(record);
    // A blob is wanted when its file is not there; no need to read it.
    for (const CKRecord &record : records)
        if (record.recordType() == rawValue(OndrixRecordType::blob)
            && !store->absolutePathForBlobAtPath(record.recordID().recordName))
            result.append(record);
    return result;
}

bool CloudKitService::processChangedRecords(const QString &storeIdentifier, const QList<CKRecord> &records,
                                            const std::optional<QByteArray> &newToken,
                                            const QHash<platform::CKRecordID, QString> &origins,
                                            UnpackedChangeSets *unpacked) {
    QList<DownloadedBlob> blobs;
    QList<CKRecord> changeSets;
    for (const CKRecord &record : records) {
        if (record.recordType() == rawValue(OndrixRecordType::blob)) {
            const auto asset = record.valueOfType<platform::CKAsset>(QStringLiteral("data"));
            if (asset && asset->fileURL.isLocalFile())
                blobs.append({record.recordID().recordName, asset->fileURL});
        } else if (record.recordType() == rawValue(OndrixRecordType::changeSet)) {
            changeSets.append(record);
        }
    }
    std::stable_sort(changeSets.begin(), changeSets.end(), [](const CKRecord &a, const CKRecord &b) {
        return timestampField(a, QStringLiteral("firstTimestamp")) < timestampField(b, QStringLiteral("firstTimestamp"));
    });
    // Each change set's changes are unpacked and read on its own (a first
    // download brings thousands), then taken in order; those unpacked ahead
    // from the same bytes are taken as they are.
    QHash<QString, UnpackedChangeSets::Result> ahead = unpacked ? unpacked->take(storeIdentifier)
                                                                : QHash<QString, UnpackedChangeSets::Result>();
    std::optional<PreparedDownloadedStore> prepared = unpacked ? unpacked->takePrepared(storeIdentifier) : std::nullopt;
    // A file made ahead holds the changes unpacked ahead: it fits only when
    // every change set applied now is one of those, from the same bytes.
    std::atomic<bool> allAhead = true;
    const auto aheadOf = [&ahead](const CKRecord &record) -> UnpackedChangeSets::Result * {
        const auto found = ahead.find(record.recordID().recordName);
        if (found == ahead.end()
            || found->changesData != record.valueOfType<QByteArray>(QStringLiteral("changesData")).value_or(QByteArray()))
            return nullptr;
        return &*found;
    };
    auto decoded = orvex::concurrentMap<std::optional<ChangeSetPayload>>(
        std::size_t(changeSets.size()), [&changeSets, &aheadOf, &allAhead](std::size_t index) {
            const CKRecord &record = changeSets.at(qsizetype(index));
            if (UnpackedChangeSets::Result *result = aheadOf(record)) {
                if (result->error)
                    std::rethrow_exception(result->error);
                return std::move(result->payload);
            }
            allAhead.store(false);
            return changeSetPayload(record);
        });
    QList<ChangeSetPayload> payloads;
    for (qsizetype index = 0; index < changeSets.size(); ++index) {
        const CKRecord &record = changeSets.at(index);
        // A change set whose changes cannot be read is passed over, named,
        // rather than stopping every other record, zone and upload: applied
        // empty it would count as applied and its changes would be lost.
        try {
            if (auto &payload = decoded[std::size_t(index)].get())
                payloads.append(std::move(*payload));
        } catch (const ChangesDataError &error) {
            notePassedOverRecord({record.valueOfType<QString>(QStringLiteral("deviceIdentifier")).value_or(QString()),
                                  storeIdentifier, origins.value(record.recordID(), record.recordID().recordName),
                                  error.description()});
        }
    }
    try {
        if (!allAhead.load())
            prepared.reset();
        (void)handleDownload(storeIdentifier, payloads, blobs, newToken ? QVariant(*newToken) : QVariant(), prepared);
    } catch (const CloudServiceDownloadError &error) {
        if (error.errorCase() != CloudServiceDownloadError::Case::missingStore)
            throw;
        ORVEX_LOG_WARNING(QStringLiteral("Got a missing store error. Ignoring for now. Store: ") + storeIdentifier);
        // The zone's own token stayed put; only records that were there and
        // not applied need the zone listed again (not those passed over).
        return payloads.isEmpty() && blobs.isEmpty();
    }
    // A first download's change sets are thousands of small values: they
    // are freed on a pooled thread while the next zone is applied.
    platform::WorkerPool::shared().submit(platform::QualityOfService::background,
                                          [applied = std::move(payloads)] { Q_UNUSED(applied); });
    return true;
}

CloudService::Operations CloudKitService::downloadOperations() {
    // The database token both steps share: kept only once every zone is in.
    const auto pendingToken = std::make_shared<orvex::Provider<QByteArray>>();
    // Set when a zone's records could not be applied yet (their store is
    // not here): the zones token then stays where it was, so the next
    // download lists that zone again instead of passing over it for good.
    const auto zoneLeftBehind = std::make_shared<std::atomic<bool>>(false);
    const std::weak_ptr<CloudService> weakBase = weak_from_this();
    const auto self = [weakBase] { return std::static_pointer_cast<CloudKitService>(weakBase.lock()); };

    auto zones = std::make_shared<DownloadChangedZonesOperation>(database(), zonesChangeToken());
    zones->zoneDeletionHandler = [self](const QList<platform::CKRecordZoneID> &deleted) {
        const auto service = self();
        if (!service)
            return;
        QStringList names;
        for (const auto &zone : deleted) {
            ORVEX_LOG_TRACE(QStringLiteral("Clearing cache for deleted zone: ") + zone.zoneName);
            service->cloudServiceManifest()->clearCacheOfCloudContents(zone.zoneName);
            names.append(zone.zoneName);
        }
        service->resetFollowingCloudStoreTampering(names);
    };
    zones->zonesToWriteAgainHandler = [self](const QList<platform::CKRecordZoneID> &zones) {
        const auto service = self();
        if (!service)
            return;
        // Others could not read what this installation wrote there: the
        // stores' cloud contents are forgotten, so that the next uploads send
        // everything of them again.
        QStringList names;
        for (const auto &zone : zones) {
            ORVEX_LOG_WARNING(QStringLiteral("Other installations could not read what this one wrote for store ") + zone.zoneName
                              + QStringLiteral("; writing it again."));
            service->cloudServiceManifest()->clearCacheOfCloudContents(zone.zoneName);
            names.append(zone.zoneName);
        }
        service->resetFollowingCloudStoreTampering(names);
    };
    zones->cloudDataWasResetHandler = [self] {
        const auto service = self();
        if (!service)
            return;
        ORVEX_LOG_TRACE("Cloud data was reset. Clearing all cached data.");
        service->setZonesChangeToken(std::nullopt);
        service->CloudService::clearCacheOfCloudContents();
    };
    zones->downloadChangedZonesCompletionHandler = [self, pendingToken](const platform::ErrorPointer &,
                                                                         const std::optional<QByteArray> &token) {
        ORVEX_LOG_TRACE("Finished downloading changed zones.");
        pendingToken->setValue(token);
        if (!token) {
            if (const auto service = self())
                service->setZonesChangeToken(std::nullopt);
        }
    };

    auto changes = std::make_shared<DownloadChangesOperation>(database(), zones->changedZoneIdentifiersProvider());
    changes->require(zones);
    changes->previousDownloadTokenProvider = [self](const QList<platform::CKRecordZoneID> &zoneIDs) {
        DownloadChangesOperation::TokensByZone result;
        const auto service = self();
        if (!service)
            return result;
        QStringList names;
        for (const auto &zone : zoneIDs)
            names.append(zone.zoneName);
        const QHash<QString, QVariant> stored = service->cloudServiceManifest()->latestFetchTokens(names);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (it.value().typeId() == QMetaType::QByteArray)
                result.insert(storeZoneID(it.key()), it.value().toByteArray());
        return result;
    };
    changes->storeDeletionHandler = [self](const QString &store) {
        if (const auto service = self())
            service->handleDeletion(store);
    };
    changes->recordsRequiringProcessingFilter = [self](const QString &store, const QList<CKRecord> &records) {
        const auto service = self();
        return service ? service->recordsRequiringProcessing(store, records) : records;
    };
    // Change sets unpacked while the zone before theirs is applied.
    const auto unpacked = std::make_shared<UnpackedChangeSets>();
    // The file of a store missing here is made then too, and put in place
    // when the store is applied, after what must come before it. Making a
    // store's file costs more than applying it: a few zones are made ready
    // at once.
    changes->zonesReadAhead = 3;
    changes->recordsReadHandler = [unpacked, self](const QString &store, const QList<CKRecord> &records) {
        unpacked->unpack(store, records, [self](const QString &identifier) -> std::optional<QUrl> {
            const auto service = self();
            if (!service || service->storeManager().storeExists(identifier))
                return std::nullopt;
            return service->storeManager().storeURL(identifier);
        });
    };
    changes->processChangedRecordsHandler = [self, zoneLeftBehind, unpacked](const QString &store, const QList<CKRecord> &records,
                                                                   const std::optional<QByteArray> &token,
                                                                   const QHash<platform::CKRecordID, QString> &origins) {
        if (const auto service = self()) {
            if (!service->processChangedRecords(store, records, token, origins, unpacked.get()))
                zoneLeftBehind->store(true);
        }
    };
    changes->unreadableFilesHandler = [self](const QString &store,
                                             const QList<platform::CloudDatabaseBackend::UnreadableFile> &files) {
        const auto service = self();
        if (!service)
            return;
        const QString ownDevice = service->libraryManager().currentDeviceIdentifier();
        for (const auto &file : files) {
            // What this installation wrote itself it still holds, and it
            // writes it again: nothing of it is missing here.
            if (file.device == ownDevice)
                ORVEX_LOG_WARNING(QStringLiteral("A file this installation wrote was damaged in the cloud; it is written again: ")
                                  + file.file + QStringLiteral(": ") + file.reason);
            else
                service->notePassedOverRecord({file.device, store, file.file, file.reason});
        }
    };
    changes->clearStoreCloudCache = [self](const QString &store) {
        if (const auto service = self())
            service->cloudServiceManifest()->clearCacheOfCloudContents(store);
    };
    changes->downloadChangesCompletionHandler = [self, pendingToken, zoneLeftBehind](const platform::ErrorPointer &error) {
        const auto service = self();
        if (!service)
            return;
        const std::optional<QByteArray> token = pendingToken->value();
        // Kept after a whole download; dropped when there is none to keep.
        if ((!error && !zoneLeftBehind->load()) || !token)
            service->setZonesChangeToken(token);
        else if (!error)
            ORVEX_LOG_VERBOSE("A zone's changes wait for their store; the zones token stays where it was.");
        if (!error)
            return;
        const auto *download = dynamic_cast<const CloudServiceDownloadError *>(error.get());
        if (download && download->errorCase() == CloudServiceDownloadError::Case::unknownModelVersion) {
            ORVEX_LOG_ERROR("Unknown model version encountered in downloaded changes. Terminating sync.");
            orvex::executeSynchronouslyOnMainThread(
                [service] { service->postNotification(encounteredUnknownModelVersionNotification); });
            return;
        }
        ORVEX_LOG_ERROR(QStringLiteral("Error downloading changes: ") + error->description());
    };
    return {zones, changes};
}

} // namespace ondrix
