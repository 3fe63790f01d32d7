// The sync engine's side of a download: what the back end fetched is applied
// to the library store by store.
//
// Identifiers in downloads come from other installations and from whatever
// else can write into the cloud, so a store or blob identifier is checked
// before it names any file; one that cannot name a file is logged and its
// item skipped.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <utility>
#include "LibraryManager/Components/BucketManager/RevisionManagerUpdateContext.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManager.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManagerManifestEntry.h"
#include "LibraryManager/Services/Sync/CloudService.h"
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "OrvexFoundation/KeyValueStore/PreparedStoreFile.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

namespace {

using ChangesByDevice = CloudService::ChangesByDevice;

void sortDownloadedPayloadsByStart(QList<ChangeSetPayload> &payloads) {
    std::stable_sort(payloads.begin(), payloads.end(), [](const ChangeSetPayload &a, const ChangeSetPayload &b) {
        return a.timestampRange().start().numberValue() < b.timestampRange().start().numberValue();
    });
}

ChangeSetManagerManifestEntry downloadedChangeSetEntry(const ChangeSetPayload &payload) {
    ChangeSetManagerManifestEntry entry;
    entry.setChangeSetIdentifier(payload.changeSetIdentifier());
    entry.setPreviousIdentifierOnSameDevice(payload.previousIdentifierOnSameDevice());
    entry.setStoreIdentifier(payload.storeIdentifier());
    entry.setDeviceIdentifier(payload.deviceIdentifier());
    entry.setFirstTimestamp(payload.timestampRange().start());
    entry.setLastTimestamp(payload.timestampRange().end());
    return entry;
}

void appendForDevice(ChangesByDevice &byDevice, const QString &device, QList<orvex::ChangeRecord> records) {
    for (auto &pair : byDevice) {
        if (pair.first == device) {
            pair.second.append(std::move(records));
            return;
        }
    }
    byDevice.append({device, std::move(records)});
}

QStringList payloadIdentifiers(const QList<ChangeSetPayload> &payloads) {
    QStringList result;
    result.reserve(payloads.size());
    for (const ChangeSetPayload &payload : payloads)
        result.append(payload.changeSetIdentifier());
    return result;
}

// Whole change records are written to the log only at verbose level and
// below, which is off unless asked for: they hold the user's text.
QString describeRecords(const QList<orvex::ChangeRecord> &records) {
    QStringList descriptions;
    for (const orvex::ChangeRecord &record : records)
        descriptions.append(record.description());
    return descriptions.join(QStringLiteral(", "));
}

} // namespace

bool CloudService::storeHasLocation(const QString &identifier) {
    return storeManager().storeExists(identifier);
}

void CloudService::makeStoreIfMissing(const QString &identifier) {
    if (!requireManifest().manifestEntry(identifier))
        requireManifest().cacheChangeSetIdentifiersFromCloud({}, identifier);
    ORVEX_LOG_VERBOSE(QStringLiteral("No store found for identifier ") + identifier + QStringLiteral(". Creating one."));
    (void)storeManager().make(identifier);
}

CloudService::ChangesByDevice CloudService::downloadedChangesByDevice(const QList<ChangeSetPayload> &toApply) {
    ChangesByDevice byDevice;
    const auto byTimestamp = [](const orvex::ChangeRecord &a, const orvex::ChangeRecord &b) { return a.timestamp() < b.timestamp(); };
    for (const ChangeSetPayload &payload : toApply) {
        QList<orvex::ChangeRecord> changes = payload.changes();
        // Their writer sent them in order: sorting them again would copy
        // every change of a first download for nothing.
        if (!std::is_sorted(std::as_const(changes).begin(), std::as_const(changes).end(), byTimestamp))
            std::stable_sort(changes.begin(), changes.end(), byTimestamp);
        appendForDevice(byDevice, payload.deviceIdentifier(), std::move(changes));
    }
    return byDevice;
}

bool CloudService::makeStoreHoldingChanges(const QString &identifier, const ChangesByDevice &changesByDevice,
                                           const std::shared_ptr<orvex::PreparedStoreFile> &prepared) {
    // The entry before the store, as for an empty one.
    if (!requireManifest().manifestEntry(identifier))
        requireManifest().cacheChangeSetIdentifiersFromCloud({}, identifier);
    bool holding = false;
    try {
        const QUrl location = storeManager().storeURL(identifier);
        const auto samePlace = [](const QUrl &a, const QUrl &b) {
            return QDir::cleanPath(QFileInfo(a.toLocalFile()).absoluteFilePath())
                   == QDir::cleanPath(QFileInfo(b.toLocalFile()).absoluteFilePath());
        };
        // Made ahead from the same changes, the file only has to be put in
        // place, now that the entry is there. One made for another place is
        // not used: the store is then made empty and the changes appended.
        if (prepared)
            holding = samePlace(prepared->location(), location) && prepared->putInPlace();
        else
            holding = orvex::ChangeLogStore::makeWithChanges(location, changesByDevice);
    } catch (const std::exception &error) {
        // Made empty below instead; appending then tells what is wrong.
        ORVEX_LOG_WARNING(QStringLiteral("Could not make store ") + identifier + QStringLiteral(" with its downloaded changes: ")
                          + QString::fromUtf8(error.what()));
    }
    makeStoreIfMissing(identifier);
    return holding;
}

void CloudService::recordPendingChangeSets(Store &store, const QStringList &deviceIdentifiers) {
    // A device's next change set is cut from its changes after the latest
    // change set recorded for it. Two installations that write under one
    // identity (a copied library) each make change sets of that device;
    // recording the other's first would leave this one's newer changes
    // behind that mark, never to be sent.
    for (const QString &device : deviceIdentifiers)
        (void)changeSetManager().generateNewChangeSets(store, device);
}

std::shared_ptr<Store> CloudService::openStore(const QString &identifier) {
    std::shared_ptr<Store> store = storeManager().store(identifier, true);
    if (!store)
        throw CloudServiceDownloadError(CloudServiceDownloadError::Case::missingStore);
    return store;
}

namespace {

/// Whether a downloaded store identifier can name a store file; the store
/// manager refuses the others, and they are skipped before anything is written.
bool isUsableStoreIdentifier(StoreManager &stores, const QString &identifier) {
    try {
        (void)stores.storeURL(identifier);
        return true;
    } catch (const std::exception &) {
        ORVEX_LOG_ERROR(QStringLiteral("Skipping downloaded changes of a store whose identifier cannot name a file: ")
                        + identifier.left(200));
        return false;
    }
}

} // namespace

QStringList CloudService::handleDownload(const QString &forStoreIdentifier,
                                         const QList<ChangeSetPayload> &changeSetPayloads,
                                         const QList<DownloadedBlob> &blobs, const QVariant &newServerToken,
                                         const std::optional<PreparedDownloadedStore> &prepared) {
    CloudServiceManifest &manifest = requireManifest();
    if (!isUsableStoreIdentifier(storeManager(), forStoreIdentifier))
        return {};
    const std::optional<CloudServiceManifestEntry> entry = manifest.manifestEntry(forStoreIdentifier);
    const auto storeToken = [&] {
        manifest.updateEntry(forStoreIdentifier,
                             [&newServerToken](CloudServiceManifestEntry &e) { e.setLatestFetchToken(newServerToken); });
    };
    if (entry && entry->storeLifeCycleStage() != StoreLifeCycleStage::exists) {
        storeToken();
        return {};
    }

    // Change sets of another store do not belong to this call; they are
    // left out rather than written into the wrong store.
    QList<ChangeSetPayload> given;
    for (const ChangeSetPayload &payload : changeSetPayloads) {
        if (payload.storeIdentifier() != forStoreIdentifier) {
            ORVEX_LOG_ERROR(QStringLiteral("Skipping downloaded change set of another store: ")
                            + payload.changeSetIdentifier());
            continue;
        }
        given.append(payload);
    }
    QList<ChangeSetPayload> toApply = changeSetsOrderIsGuaranteed()
                                          ? given
                                          : applicableChangeSetPayloads(given, forStoreIdentifier, entry);
    sortDownloadedPayloadsByStart(toApply);

    const bool storeWasThere = storeHasLocation(forStoreIdentifier);
    if (!storeWasThere && toApply.isEmpty())
        throw CloudServiceDownloadError(CloudServiceDownloadError::Case::missingStore);

    QList<ChangeSetManagerManifestEntry> entries;
    for (const ChangeSetPayload &payload : std::as_const(toApply))
        entries.append(downloadedChangeSetEntry(payload));
    // A store new here is made with its changes in it: its file is written
    // whole and flushed once, not made empty and then written step by step.
    const bool preparedFits = prepared && prepared->file && prepared->changeSetIdentifiers == payloadIdentifiers(toApply);
    // A file made ahead from these change sets holds their changes: they are
    // gathered by device (a copy of every change of the store) only when
    // they are still to be written.
    ChangesByDevice byDevice;
    bool gathered = false;
    const auto gather = [&] {
        if (!std::exchange(gathered, true))
            byDevice = downloadedChangesByDevice(toApply);
    };
    if (storeWasThere || !preparedFits)
        gather();
    const bool changesInStore = !storeWasThere
                                && makeStoreHoldingChanges(forStoreIdentifier, byDevice,
                                                           preparedFits ? prepared->file : nullptr);
    if (!changesInStore)
        gather();

    processDownloadedBlobs(blobs, forStoreIdentifier);

    if (storeWasThere && !byDevice.isEmpty()) {
        QStringList devices;
        for (const auto &pair : std::as_const(byDevice))
            devices.append(pair.first);
        recordPendingChangeSets(*openStore(forStoreIdentifier), devices);
    }
    if (!changesInStore)
        processChangesByDevice(byDevice, forStoreIdentifier);
    changeSetManager().insert(entries);
    // The change sets seen in the cloud and the token that got past them,
    // in one write once they are applied: each write is a flushed
    // transaction, and a first download makes one per store. Not written,
    // they are all fetched and sorted out again.
    const QStringList seen = payloadIdentifiers(given);
    manifest.updateEntry(forStoreIdentifier, [&seen, &newServerToken](CloudServiceManifestEntry &e) {
        QSet<QString> inCloud = e.changeSetIdentifiersInCloud();
        inCloud.unite(QSet<QString>(seen.cbegin(), seen.cend()));
        e.setChangeSetIdentifiersInCloud(inCloud);
        e.setLatestFetchToken(newServerToken);
    });

    const std::shared_ptr<Store> store = openStore(forStoreIdentifier);
    storeManager().sync(store, RevisionManagerUpdateContext());
    return payloadIdentifiers(toApply);
}

QList<ChangeSetPayload> CloudService::applicableChangeSetPayloads(const QList<ChangeSetPayload> &in,
                                                                  const QString &forStoreIdentifiedBy,
                                                                  const std::optional<CloudServiceManifestEntry> &manifestEntry) {
    QList<ChangeSetPayload> remaining = in;
    sortDownloadedPayloadsByStart(remaining);
    QSet<QString> known = manifestEntry ? manifestEntry->changeSetIdentifiersInCloud() : QSet<QString>();
    const QSet<QString> recorded = changeSetManager().changeSetIdentifiers(forStoreIdentifiedBy);
    const platform::Clock::TimePoint now = clock()->now();
    const auto wait = std::chrono::duration_cast<platform::Clock::Duration>(
        std::chrono::duration<double>(missingPredecessorWait));

    QList<ChangeSetPayload> result;
    const std::lock_guard lock(m_mutex);
    for (;;) {
        QList<ChangeSetPayload> held;
        bool acceptedAny = false;
        for (const ChangeSetPayload &payload : std::as_const(remaining)) {
            const std::optional<QString> previous = payload.previousIdentifierOnSameDevice();
            bool accept = !previous || recorded.contains(*previous) || known.contains(*previous);
            if (!accept) {
                const auto seen = m_dateEncounteredByMissingChangeSetIdentifier.constFind(*previous);
                if (seen == m_dateEncounteredByMissingChangeSetIdentifier.cend())
                    m_dateEncounteredByMissingChangeSetIdentifier.insert(*previous, now);
                else
                    accept = *seen < now - wait;
            }
            if (accept) {
                result.append(payload);
                known.insert(payload.changeSetIdentifier());
                acceptedAny = true;
            } else {
                held.append(payload);
            }
        }
        remaining = held;
        if (!acceptedAny || remaining.isEmpty())
            return result;
    }
}

void CloudService::processDownloadedBlobs(const QList<DownloadedBlob> &downloadedBlobs,
                                          const QString &forStoreIdentifiedBy) {
    if (downloadedBlobs.isEmpty())
        return;
    ORVEX_LOG_TRACE(QStringLiteral("Storing blobs for store ") + forStoreIdentifiedBy);
    const std::shared_ptr<Store> store = openStore(forStoreIdentifiedBy);

    QList<DownloadedBlob> usable;
    for (const DownloadedBlob &blob : downloadedBlobs) {
        if (!orvex::ChangeLogStore::isValidBlobPath(blob.identifier)) {
            ORVEX_LOG_ERROR(QStringLiteral("Skipping downloaded blob whose identifier cannot name a file: ")
                            + blob.identifier.left(200));
            continue;
        }
        usable.append(blob);
    }
    QStringList written;
    for (const DownloadedBlob &blob : std::as_const(usable))
        written.append(blob.identifier);
    requireManifest().cacheBlobIdentifiersFromCloud(written, forStoreIdentifiedBy);
    for (const DownloadedBlob &blob : std::as_const(usable)) {
        store->writeBlobFromPath(blob.fileURL.toLocalFile(), blob.identifier);
        ORVEX_LOG_VERBOSE(QStringLiteral("Added blob to store with identifier ") + forStoreIdentifiedBy
                          + QStringLiteral(" and blob id ") + blob.identifier);
    }
    postNotification(didDownloadBlobsNotification, {{QStringLiteral("storeIdentifier"), forStoreIdentifiedBy},
                                                    {QStringLiteral("identifiers"), written}});
}

void CloudService::processChangesByDevice(const QList<std::pair<QString, QList<orvex::ChangeRecord>>> &changesByDevice,
                                          const QString &forStoreIdentifiedBy) {
    ORVEX_LOG_TRACE(QStringLiteral("Storing changes for store ") + forStoreIdentifiedBy);
    const std::shared_ptr<Store> store = openStore(forStoreIdentifiedBy);
    for (const auto &deviceChanges : changesByDevice) {
        // A plain pair, not a structured binding: the log's lazy message
        // captures both, which clang 14 does not allow for bindings.
        const QString &device = deviceChanges.first;
        const QList<orvex::ChangeRecord> &records = deviceChanges.second;
        // Appending skips what the device's log already holds, so a change
        // set delivered again after a failed later step is not doubled.
        store->appendChanges(records, device);
        ORVEX_LOG_VERBOSE(QStringLiteral("Appended changes to store for device ") + device + QStringLiteral(": ")
                          + describeRecords(records));
    }
}

QHash<QString, QStringList> CloudService::importBundlePayloads(const QList<QUrl> &fromFilesWithURLs) {
    QHash<QString, QStringList> result;
    CloudServiceManifest &manifest = requireManifest();
    for (const QUrl &url : fromFilesWithURLs) {
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            throw platform::Error(QStringLiteral("CloudService"), file.error(),
                                  QStringLiteral("Could not read the bundle file: ") + file.errorString());
        // Read as written: the payload's JSON form, with its tagged values
        // (dates, data) turned back into what they were.
        QVariantMap dictionary;
        try {
            dictionary = orvex::dictionaryWithJSON(file.readAll());
        } catch (const platform::Error &) {
            throw CloudServiceDownloadError(CloudServiceDownloadError::Case::failedToReadBundlePayload);
        }
        const ChangeSetBundlePayload bundle = ChangeSetBundlePayload::withPropertyDictionary(dictionary);
        const QString store = bundle.storeIdentifier();
        if (!isUsableStoreIdentifier(storeManager(), store))
            continue;
        const auto entry = manifest.manifestEntry(store);
        if (entry && entry->storeLifeCycleStage() != StoreLifeCycleStage::exists)
            continue;
        const bool storeWasThere = storeHasLocation(store);
        if (!storeWasThere)
            makeStoreIfMissing(store);

        QList<ChangeSetPayload> payloads;
        for (const ChangeSetPayload &payload : bundle.changeSetPayloads())
            if (payload.storeIdentifier() == store)
                payloads.append(payload);
        sortDownloadedPayloadsByStart(payloads);
        const QStringList all = payloadIdentifiers(payloads);
        const QSet<QString> recorded = changeSetManager().entries(QSet<QString>(all.cbegin(), all.cend()));
        QList<ChangeSetManagerManifestEntry> entries;
        ChangesByDevice byDevice;
        QStringList applied;
        for (const ChangeSetPayload &payload : std::as_const(payloads)) {
            if (recorded.contains(payload.changeSetIdentifier()) || applied.contains(payload.changeSetIdentifier()))
                continue;
            applied.append(payload.changeSetIdentifier());
            entries.append(downloadedChangeSetEntry(payload));
            appendForDevice(byDevice, payload.deviceIdentifier(), payload.changes());
        }
        if (storeWasThere && !byDevice.isEmpty()) {
            QStringList devices;
            for (const auto &pair : std::as_const(byDevice))
                devices.append(pair.first);
            recordPendingChangeSets(*openStore(store), devices);
        }
        processChangesByDevice(byDevice, store);
        changeSetManager().insert(entries);
        manifest.updateBundleManifestEntry(bundle.bundleIdentifier(), [](ChangeSetBundleManifestEntry &bundleEntry) {
            bundleEntry.setScope(ChangeSetBundleScope::cloudAndLocal);
        });
        manifest.cacheChangeSetIdentifiersFromCloud(all, store);
        result[store].append(applied);
    }
    return result;
}

} // namespace ondrix
