// The sync engine's store deletions: stores deleted here are deleted in the
// cloud, stores deleted in the cloud are removed here, everything can be
// removed from the cloud, and cloud data that vanished forces a full upload.
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/BucketManager/StoreManagerError.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Services/Sync/CloudService.h"
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Operations/OperationQueue.h"

namespace ondrix {

// Holds the primary queue's operation open until the cloud side has reported back, because `end`
// is called only from the inner completion. Remote updates queued behind it therefore wait for the
// deletions. The caller's handler runs before `end`, so it is done before the next primary
// operation can begin.
void CloudService::performPendingStoreDeletionsInCloud(ErrorCompletion completionHandler) {
    ORVEX_LOG_TRACE("Enqueuing deletion of stores that are pending");
    orvex::addAsynchronousOperation(m_primaryQueue, [this, completionHandler](const orvex::AsynchronousOperation::EndCallback &end) {
        performPendingStoreDeletionsInCloudOnPrimaryQueue([completionHandler, end](platform::ErrorPointer error) {
            completionHandler(error);
            end(error);
        });
    });
}

// Must run inside a primary queue operation, as it reserves no turn itself. With two pending
// stores that yield two and one operations, one chain of three is queued and the third reports for
// all.
void CloudService::performPendingStoreDeletionsInCloudOnPrimaryQueue(ErrorCompletion completionHandler) {
    ORVEX_LOG_TRACE("Processing deletion of stores that are pending");
    QStringList pending;
    try {
        ManifestQuery query;
        // A store keeps the stage `deleting` until a pass succeeds, so this also finds stores left
        // over from a failed pass.
        query.require(rawValue(StoreLifeCycleStage::deleting), rawValue(CloudServiceManifestEntryProperty::storeLifeCycleStage));
        for (const CloudServiceManifestEntry &entry : requireManifest().manifest()->entries(query))
            pending.append(entry.storeIdentifier());
    } catch (...) {
        const platform::ErrorPointer error = errorFromCurrentException();
        // The failure is reported through the cloud queue, as in the case without operations, so
        // the handler is not called from within this function.
        m_cloudQueue->addOperation([completionHandler, error] { completionHandler(error); });
        return;
    }

    Operations operations;
    for (const QString &store : std::as_const(pending)) {
        const Operations forStore = deletionOperations(store);
        operations.insert(operations.end(), forStore.begin(), forStore.end());
    }
    orvex::chain(operations);
    if (operations.empty()) {
        m_cloudQueue->addOperation([completionHandler] { completionHandler(nullptr); });
        return;
    }
    // Held weakly because the block belongs to this same operation: a strong pointer would make it
    // own itself and never be freed.
    const std::weak_ptr<orvex::AsynchronousOperation> last = operations.back();
    operations.back()->setWillCompleteBlock([this, last, pending, completionHandler] {
        const auto operation = last.lock();
        const platform::ErrorPointer error = operation ? operation->error() : nullptr;
        // One error leaves every store of the pass at `deleting`, even those the cloud has already
        // removed, so a back end can be asked to delete the same store again.
        if (!error)
            for (const QString &store : pending)
                requireManifest().updateEntry(store, [](CloudServiceManifestEntry &entry) {
                    entry.setStoreLifeCycleStage(StoreLifeCycleStage::deleted);
                });
        completionHandler(error);
    });
    // Queued only once the block is set, since from here on the last operation may finish at any
    // time.
    m_cloudQueue->addOperations(std::vector<platform::OperationPtr>(operations.begin(), operations.end()), false);
}

void CloudService::handleDeletion(const QString &forStoreIdentifier) {
    ORVEX_LOG_TRACE(QStringLiteral("Remote store deletion detected. Removing local data for store: ") + forStoreIdentifier);
    const auto entry = requireManifest().manifestEntry(forStoreIdentifier);
    // A store unknown here or already past `exists` is left alone, so a deletion reported twice
    // does nothing the second time.
    if (!entry || entry->storeLifeCycleStage() != StoreLifeCycleStage::exists)
        return;
    try {
        // A store that is already gone counts as deleted. Other exceptions leave the function
        // before the stage changes, so the entry stays at `exists`.
        storeManager().deleteStore(forStoreIdentifier);
    } catch (const StoreManagerError &) {
        ORVEX_LOG_WARNING("Attempted to delete store, but did not find store. Ignoring.");
    }
    // Keeps the entry as a marker: a later download for this store then only saves its token
    // instead of making the store anew.
    requireManifest().updateEntry(forStoreIdentifier, [](CloudServiceManifestEntry &e) {
        e.setStoreLifeCycleStage(StoreLifeCycleStage::deleted);
    });
}

void CloudService::removeAllStoresFromCloud(ErrorCompletion completionHandler) {
    ORVEX_LOG_TRACE("Enqueuing deletion of all stores from the cloud");
    orvex::addAsynchronousOperation(m_primaryQueue, [this, completionHandler](const orvex::AsynchronousOperation::EndCallback &end) {
        Operations operations = removeAllStoresFromCloudOperations();
        orvex::chain(operations);
        if (operations.empty()) {
            clearCacheOfCloudContents();
            completionHandler(nullptr);
            end(nullptr);
            return;
        }
        const std::weak_ptr<orvex::AsynchronousOperation> last = operations.back();
        operations.back()->setWillCompleteBlock([this, last, completionHandler, end] {
            const auto operation = last.lock();
            const platform::ErrorPointer error = operation ? operation->error() : nullptr;
            // Cleared on failure too, since part of the chain may already have removed data. It
            // comes before `end`, so the next primary operation finds the cache cleared.
            clearCacheOfCloudContents();
            completionHandler(error);
            end(error);
        });
        m_cloudQueue->addOperations(std::vector<platform::OperationPtr>(operations.begin(), operations.end()), false);
    });
}

void CloudService::resetFollowingCloudStoreTampering(const QStringList &forStoresIdentifiedBy) {
    const QSet<QString> stores = storeManager().storeIdentifiers();
    const bool touchesLibrary = std::any_of(forStoresIdentifiedBy.cbegin(), forStoresIdentifiedBy.cend(),
                                            [&stores](const QString &identifier) { return stores.contains(identifier); });
    // With stores A and B here, a report on C alone changes nothing, while one on B and C resets
    // the state for the whole library.
    if (!touchesLibrary)
        return;
    ORVEX_LOG_TRACE("Resetting following cloud store tampering");
    // Emptied before the flag is raised, so whoever sees the flag finds uploads already set to
    // carry all devices' changes. No upload starts here.
    setIdentifiersOfStoresUploadingForOnlyTheLocalDevice({});
    m_needAllStoreUpload.store(true);
}

} // namespace ondrix
