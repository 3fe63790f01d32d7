// The sync engine's upload of one store: which blobs, change sets and bundle
// go out, for which devices, in which order, and the bookkeeping at the end.
#include <algorithm>
#include <future>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleManifestEntry.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManager.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManagerManifestEntry.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Services/Sync/CloudService.h"
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"
#include "OrvexFoundation/Concurrency/AsynchronousOperationError.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Operations/OperationQueue.h"

namespace ondrix {

namespace {

// Orders payloads by where their timestamp range starts. The sort is stable, so payloads with
// equal starts keep the order they came in. The bundle path looks its entries up by identifier, so
// this is the step that puts them in time order.
void sortUploadPayloadsByStart(QList<ChangeSetPayload> &payloads) {
    std::stable_sort(payloads.begin(), payloads.end(), [](const ChangeSetPayload &a, const ChangeSetPayload &b) {
        return a.timestampRange().start().numberValue() < b.timestampRange().start().numberValue();
    });
}

} // namespace

// Builds one payload for each entry, reading the changes from the store. Entries are grouped by
// device first, so a device whose ranges do not overlap costs a single read however many change
// sets it has. The payloads are collected by change-set identifier and put back into the caller's
// order at the end.
QList<ChangeSetPayload> CloudService::payloads(const QList<ChangeSetManagerManifestEntry> &entries, Store &store) const {
    const auto emptyPayload = [](const ChangeSetManagerManifestEntry &entry) {
        ChangeSetPayload payload;
        payload.setStoreIdentifier(entry.storeIdentifier());
        payload.setDeviceIdentifier(entry.deviceIdentifier());
        payload.setChangeSetIdentifier(entry.changeSetIdentifier());
        payload.setPreviousIdentifierOnSameDevice(entry.previousIdentifierOnSameDevice());
        payload.setTimestampRange(orvex::TimestampRange(entry.firstTimestamp(), entry.lastTimestamp()));
        payload.setModelVersion(Device::currentModelVersion);
        return payload;
    };
    // Both bounds of a range and the changes are compared as plain numbers, so this order must
    // agree with the range walk further down.
    const auto byTimestamp = [](const orvex::ChangeRecord &a, const orvex::ChangeRecord &b) { return a.timestamp() < b.timestamp(); };
    // The log usually hands them over in order already.
    const auto sortByTimestamp = [&byTimestamp](QList<orvex::ChangeRecord> &changes) {
        // The check goes through as_const because a non-const begin() on a shared QList detaches
        // and copies it; a list already in order is left untouched.
        if (!std::is_sorted(std::as_const(changes).begin(), std::as_const(changes).end(), byTimestamp))
            std::stable_sort(changes.begin(), changes.end(), byTimestamp);
    };

    // The separate list keeps the devices in the order they were first seen, which a QHash does
    // not do when it is iterated.
    QHash<QString, QList<ChangeSetManagerManifestEntry>> byDevice;
    QStringList devices;
    for (const ChangeSetManagerManifestEntry &entry : entries) {
        // Must come before the operator[] below, which inserts an empty list for an unknown device
        // and would make this test fail to notice a new one.
        if (!byDevice.contains(entry.deviceIdentifier()))
            devices.append(entry.deviceIdentifier());
        byDevice[entry.deviceIdentifier()].append(entry);
    }
    QHash<QString, ChangeSetPayload> made;   // by change-set identifier
    for (const QString &device : std::as_const(devices)) {
        QList<ChangeSetManagerManifestEntry> ofDevice = byDevice.take(device);
        // The overlap test compares neighbours only, which says something about the whole list
        // just when it is ordered by start.
        std::stable_sort(ofDevice.begin(), ofDevice.end(), [](const auto &a, const auto &b) {
            return a.firstTimestamp().numberValue() < b.firstTimestamp().numberValue();
        });
        // Ranges count as apart only when each starts strictly after the one before it ends. 10 to
        // 20 and 21 to 30 are apart; 10 to 20 and 20 to 30 are not, because a change at 20 belongs
        // to both and the single walk below would give it to the first alone.
        bool apart = true;
        for (qsizetype index = 1; index < ofDevice.size() && apart; ++index)
            apart = ofDevice.at(index).firstTimestamp().numberValue() > ofDevice.at(index - 1).lastTimestamp().numberValue();
        // A lone entry comes here too: with one range there is nothing to merge. The list is never
        // empty, since a device is noted only together with an entry.
        if (!apart || ofDevice.size() == 1) {
            // Ranges that overlap give a change to each change set whose
            // range holds it: each is read on its own.
            for (const ChangeSetManagerManifestEntry &entry : std::as_const(ofDevice)) {
                ChangeSetPayload payload = emptyPayload(entry);
                QList<orvex::ChangeRecord> changes = store.fetchChangesForDeviceIdentifier(
                    device, entry.firstTimestamp().numberValue(), entry.lastTimestamp().numberValue());
                sortByTimestamp(changes);
                payload.setChanges(changes);
                made.insert(entry.changeSetIdentifier(), std::move(payload));
            }
            continue;
        }
        // One read over all their ranges, in order of timestamp; each change
        // goes to the change set whose range holds it, and changes between
        // the ranges to none, as reading each range would give them.
        QList<orvex::ChangeRecord> changes = store.fetchChangesForDeviceIdentifier(
            device, ofDevice.first().firstTimestamp().numberValue(), ofDevice.last().lastTimestamp().numberValue());
        // The walk below only moves forward, so a change out of order would be skipped or end up
        // in the wrong change set.
        sortByTimestamp(changes);
        // Shared by all ranges of the device and never reset. With ranges 10 to 20 and 30 to 40
        // and changes at 12, 20, 25 and 33, the first range takes indexes 0 and 1 and leaves this
        // at 2; the second skips 25, begins at 3 and takes one change.
        qsizetype next = 0;
        for (const ChangeSetManagerManifestEntry &entry : std::as_const(ofDevice)) {
            const qint64 first = entry.firstTimestamp().numberValue();
            const qint64 last = entry.lastTimestamp().numberValue();
            while (next < changes.size() && changes.at(next).timestamp() < first)
                ++next;
            const qsizetype begin = next;
            // The upper bound is inclusive: a change stamped exactly with the entry's last
            // timestamp still belongs to it.
            while (next < changes.size() && changes.at(next).timestamp() <= last)
                ++next;
            ChangeSetPayload payload = emptyPayload(entry);
            // When no change falls into the range the count is zero and the payload goes out with
            // an empty list, so the entry still has its place in the result.
            payload.setChanges(changes.mid(begin, next - begin));
            made.insert(entry.changeSetIdentifier(), std::move(payload));
        }
    }
    // In the order asked for, as each was read on its own before.
    QList<ChangeSetPayload> result;
    result.reserve(entries.size());
    // Looked up by value rather than taken out, so an identifier that is asked for twice gets its
    // payload both times.
    for (const ChangeSetManagerManifestEntry &entry : entries)
        result.append(made.value(entry.changeSetIdentifier()));
    return result;
}

// Prepares the operations on the calling thread and leaves the sending to the cloud queue. A
// service that is disabled at the start is reported directly to the caller, before any
// notification. Once the begin notification is out, the early returns below post the finish
// notification themselves and report through the queue; otherwise finishUpload() does both when
// the last operation completes.
void CloudService::upload(const std::shared_ptr<Store> &store, ErrorCompletion completionHandler) {
    const QString identifier = store->identifier();
    ORVEX_LOG_TRACE(QStringLiteral("Uploading for store ") + identifier);
    if (!isEnabled()) {
        ORVEX_LOG_TRACE(QStringLiteral("Will not upload for ") + identifier + QStringLiteral(" because service is disabled."));
        completionHandler(orvex::AsynchronousOperationError::interrupted());
        return;
    }
    postNotification(didBeginUploadNotification);

    // Read once and handed on to the completion block, so that finishUpload() judges by the
    // devices this upload really covered, even if the set changes in the meantime.
    const bool localOnly = identifiersOfStoresUploadingForOnlyTheLocalDevice().contains(identifier);
    QStringList devices{store->deviceIdentifier()};
    if (!localOnly)
        devices.append(store->foreignDeviceIdentifiers());

    CloudServiceManifest &manifest = requireManifest();
    // The store's entry (made here on its first upload) is read while the
    // change sets are cut: each is a write flushed to a file of its own, and
    // neither needs the other.
    std::future<std::optional<CloudServiceManifestEntry>> entryRead =
        std::async(std::launch::async, [&manifest, &identifier] {
            // The manifest and the identifier are captured by reference. They outlive the task
            // because the future of std::async waits for it on destruction, also when the block
            // below throws before get() is reached.
            std::optional<CloudServiceManifestEntry> entry;
            manifest.updateEntry(identifier, [&entry](CloudServiceManifestEntry &current) { entry = current; });
            // Still empty when updateEntry() did not run its block; the plain lookup is then the
            // second try.
            if (!entry)
                entry = manifest.manifestEntry(identifier);
            return entry;
        });

    Operations all;
    try {
        // Has to come before the bundle and the change-set operations are built, because both work
        // from the entries the change-set manager has recorded by then.
        for (const QString &device : std::as_const(devices))
            (void)changeSetManager().generateNewChangeSets(*store, device);
        // Waits for the read, and rethrows here whatever it threw, so that a manifest failure ends
        // in the catch below like the others. It also makes sure the store's entry is dealt with
        // before changeSetsMissingFromCloud() looks it up.
        const std::optional<CloudServiceManifestEntry> entry = entryRead.get();

        QStringList blobs;
        // Without an entry nothing counts as being in the cloud, so each blob the store enumerates
        // is sent.
        const QSet<QString> inCloud = entry ? entry->blobIdentifiersInCloud() : QSet<QString>();
        store->enumerateBlobIdentifiers([&blobs, &inCloud](const QString &blob) {
            if (!inCloud.contains(blob))
                blobs.append(blob);
        });
        const Operations blobOperations = uploadOperations(blobs, *store);

        // Comes between cutting the change sets and building the bundle operations, which read the
        // local bundle entries this call may add to.
        manifest.generateBundleIfNeeded(identifier);
        const Operations bundleOperations = uploadChangeSetBundleOperations(*store);
        const Operations changeSetOperations = uploadChangeSetOperations(*store, devices);

        // Only real content is counted. The preparing operations are not built until there is
        // something to send, so an upload with nothing new ends here as a success.
        if (bundleOperations.size() + changeSetOperations.size() + blobOperations.size() < 1) {
            ORVEX_LOG_TRACE(QStringLiteral("No uploads needed for store ") + identifier);
            postNotification(didFinishUploadNotification);
            m_cloudQueue->addOperation([completionHandler] { completionHandler(nullptr); });
            return;
        }
        // This order is the order of the chain: preparation first, then the bundle, the change
        // sets and the blobs.
        all = prepareForUploadOperations(*store);
        all.insert(all.end(), bundleOperations.begin(), bundleOperations.end());
        all.insert(all.end(), changeSetOperations.begin(), changeSetOperations.end());
        all.insert(all.end(), blobOperations.begin(), blobOperations.end());
    } catch (...) {
        // Taken while the exception is still being handled, then copied into the block, which runs
        // later on the queue.
        const platform::ErrorPointer error = errorFromCurrentException();
        postNotification(didFinishUploadNotification);
        m_cloudQueue->addOperation([completionHandler, error] { completionHandler(error); });
        return;
    }

    // A service disabled while the upload was prepared sends nothing: the
    // interruption reached only the operations queued before.
    if (!isEnabled()) {
        ORVEX_LOG_TRACE(QStringLiteral("Will not upload for ") + identifier + QStringLiteral(" because service is disabled."));
        postNotification(didFinishUploadNotification);
        m_cloudQueue->addOperation([completionHandler] { completionHandler(orvex::AsynchronousOperationError::interrupted()); });
        return;
    }
    orvex::chain(all);
    // back() needs a list that is not empty; the count above guarantees at least one operation.
    const orvex::AsynchronousOperationPtr last = all.back();
    // The operation stores the block that captures this pointer. A shared pointer would make the
    // operation own itself and never be freed.
    const std::weak_ptr<orvex::AsynchronousOperation> weakLast = last;
    last->setWillCompleteBlock([this, weakLast, identifier, localOnly, completionHandler] {
        finishUpload(weakLast.lock(), identifier, localOnly, completionHandler);
    });
    // Queued only after the completion block is set, since an operation may run and finish as soon
    // as it is on the queue.
    m_cloudQueue->addOperations(std::vector<platform::OperationPtr>(all.begin(), all.end()), false);
}

// Runs as the last operation of the chain completes, and takes that operation's error as the
// result of the whole upload.
void CloudService::finishUpload(const orvex::AsynchronousOperationPtr &last, const QString &storeIdentifier,
                                bool localOnly, const ErrorCompletion &completion) {
    postNotification(didFinishUploadNotification);
    const platform::ErrorPointer error = last ? last->error() : nullptr;
    // Only an upload that succeeded and covered the foreign devices too marks the store as
    // local-only. After a failure the store is not added, and a local-only upload has nothing to
    // add.
    if (!error && !localOnly) {
        // The lock ends with this block, before the completion is called, so a completion that
        // calls back into the service does not meet a mutex held by its own thread.
        const std::lock_guard lock(m_mutex);
        m_localOnlyStores.insert(storeIdentifier);
    }
    completion(error);
}

// Builds the operations device by device, in the order of the list. A device with nothing missing
// adds none, so the result may be empty.
CloudService::Operations CloudService::uploadChangeSetOperations(Store &store, const QStringList &deviceIdentifiers) {
    Operations result;
    // The filter is kept by operations that run later and may outlive the service, so it holds a
    // weak pointer and a copy of the identifier.
    const std::weak_ptr<CloudService> weak = weak_from_this();
    const QString storeIdentifier = store.identifier();
    for (const QString &device : deviceIdentifiers) {
        const QSet<QString> missing = changeSetsMissingFromCloud(device, store);
        if (missing.isEmpty()) {
            ORVEX_LOG_TRACE(QStringLiteral("No new changes to upload for device ") + device);
            continue;
        }
        QList<ChangeSetManagerManifestEntry> toSend;
        // Walks the manager's entries rather than the set, because the payloads need whole entries
        // and the set has only identifiers.
        for (const ChangeSetManagerManifestEntry &entry : changeSetManager().entries(storeIdentifier, device))
            if (missing.contains(entry.changeSetIdentifier()))
                toSend.append(entry);
        // The explicit this is needed: the local variable of the same name hides the method.
        QList<ChangeSetPayload> payloads = this->payloads(toSend, store);
        sortUploadPayloadsByStart(payloads);
        // The filter needs only the store's identifier, not the store itself.
        MissingChangeSetFilter filter = [weak, storeIdentifier](const QString &deviceIdentifier,
                                                                const QSet<QString> &candidates) {
            const auto service = weak.lock();
            if (!service)
                return QSet<QString>();
            try {
                // Asks again at the time of the call, so change sets that reached the cloud since
                // are dropped. With candidates A and B and A uploaded meanwhile, only B remains.
                // The intersection also keeps out change sets recorded after the payloads were
                // built.
                return service->changeSetsMissingFromCloud(deviceIdentifier, storeIdentifier) & candidates;
            } catch (...) {
                ORVEX_LOG_ERROR(QStringLiteral("Failed to get cloud change set ids: ")
                                + errorFromCurrentException()->description());
                return QSet<QString>();
            }
        };
        const Operations operations = uploadOperations(payloads, store, device, filter);
        result.insert(result.end(), operations.begin(), operations.end());
    }
    return result;
}

QSet<QString> CloudService::changeSetsMissingFromCloud(const QString &forDeviceIdentifier, const Store &store) {
    return changeSetsMissingFromCloud(forDeviceIdentifier, store.identifier());
}

// Compares the change sets recorded here for one device with those the manifest lists as being in
// the cloud. A store without a manifest entry gives an empty set, the same answer as a store with
// nothing left to send, so the entry has to exist before this is asked.
QSet<QString> CloudService::changeSetsMissingFromCloud(const QString &forDeviceIdentifier,
                                                       const QString &storeIdentifier) {
    const auto entry = requireManifest().manifestEntry(storeIdentifier);
    if (!entry) {
        ORVEX_LOG_ERROR("No manifest entry found for store");
        return {};
    }
    QSet<QString> missing;
    for (const ChangeSetManagerManifestEntry &recorded : changeSetManager().entries(storeIdentifier, forDeviceIdentifier))
        if (!entry->changeSetIdentifiersInCloud().contains(recorded.changeSetIdentifier()))
            missing.insert(recorded.changeSetIdentifier());
    return missing;
}

// Turns the store's first local bundle entry into one upload of metadata and content. Without a
// bundle manifest or a local entry there is nothing to send, and the empty list simply adds
// nothing to the chain.
CloudService::Operations CloudService::uploadChangeSetBundleOperations(Store &store) {
    CloudServiceManifest &manifest = requireManifest();
    if (!manifest.changeSetBundleManifest())
        return {};
    const QList<ChangeSetBundleManifestEntry> local =
        manifest.bundleManifestEntries(ChangeSetBundleScope::local, store.identifier());
    if (local.isEmpty())
        return {};
    // A reference into the list above, which is const and lives until the method returns.
    const ChangeSetBundleManifestEntry &bundle = local.first();
    const QStringList identifiers(bundle.changeSetIdentifiers().cbegin(), bundle.changeSetIdentifiers().cend());
    QList<ChangeSetPayload> payloads = this->payloads(changeSetManager().entriesByChangeSetIdentifier(identifiers).values(), store);
    sortUploadPayloadsByStart(payloads);

    ChangeSetBundleMetadataPayload metadata;
    metadata.setStoreIdentifier(bundle.storeIdentifier());
    metadata.setBundleIdentifier(bundle.bundleIdentifier());
    // Sorted so that the same identifiers give the same metadata, whatever order the entry holds
    // them in.
    QStringList sorted = identifiers;
    sorted.sort();
    metadata.setChangeSetIdentifiers(sorted);
    // The metadata names the change sets and the content carries their changes. Both get the same
    // store and bundle identifiers, which is what ties the two together.
    ChangeSetBundlePayload content;
    content.setStoreIdentifier(bundle.storeIdentifier());
    content.setBundleIdentifier(bundle.bundleIdentifier());
    content.setChangeSetPayloads(payloads);
    return uploadOperations(std::make_pair(metadata, content), store);
}

} // namespace ondrix
