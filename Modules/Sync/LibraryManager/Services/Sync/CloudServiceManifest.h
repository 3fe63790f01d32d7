#pragma once
#include "OndrixSyncExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleManifestEntry.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleScope.h"
#include "LibraryManager/Manifest/ManifestEntry.h"
#include "LibraryManager/Services/Sync/CloudServiceManifestEntry.h"

namespace ondrix {

class ChangeSetBundleMetadataPayload;
template <ManifestEntry Entry>
class Manifest;

/// A cloud service's sync manifest (one entry per store) and, for back ends
/// that bundle change sets, its bundle manifest, with the rules by which the
/// engine reads and changes them.
///
/// Every member may be called from any thread: the service changes entries
/// from its own queues, from the back end's operations and from the revision
/// manager's thread. An entry is read, changed and written back under one
/// lock, and written in one transaction, so that two updates never undo each
/// other (a cache update must not turn a `deleting` store back into
/// `exists`) and a failed write leaves the old entry in place.
class ONDRIX_SYNC_EXPORT CloudServiceManifest {
public:
    /// What the library has recorded locally, asked when bundles are made
    /// or found: all change sets of a store, and those of some identifiers
    /// that are recorded.
    struct RecordedChangeSets {
        std::function<QSet<QString>(const QString &storeIdentifier)> ofStore;
        std::function<QSet<QString>(const QSet<QString> &identifiers)> among;
    };

    /// `bundleManifest` may be null: every bundle member then does nothing.
    CloudServiceManifest(std::shared_ptr<Manifest<CloudServiceManifestEntry>> manifest,
                         std::shared_ptr<Manifest<ChangeSetBundleManifestEntry>> bundleManifest,
                         RecordedChangeSets recordedChangeSets);
    ~CloudServiceManifest();

    [[nodiscard]] const std::shared_ptr<Manifest<CloudServiceManifestEntry>> &manifest() const { return m_manifest; }
    [[nodiscard]] const std::shared_ptr<Manifest<ChangeSetBundleManifestEntry>> &changeSetBundleManifest() const {
        return m_bundleManifest;
    }

    /// The store's entry; none when there is none or the fetch fails (logged).
    [[nodiscard]] std::optional<CloudServiceManifestEntry> manifestEntry(const QString &forStoreIdentifiedBy) const;
    /// Every store with an entry; empty after a logged fetch error.
    [[nodiscard]] QStringList storeIdentifiersInManifest() const;
    /// The token of every given store that has an entry with one.
    [[nodiscard]] QHash<QString, QVariant> latestFetchTokens(const QStringList &forStoresIdentifiedBy) const;
    /// The identifiers of the stores in a stage.
    [[nodiscard]] QStringList storeIdentifiers(StoreLifeCycleStage inStage) const;

    /// The one way an entry changes: the store's entry (or a fresh one when
    /// it has none) is changed by `change` and written back. When the entry
    /// cannot be read, or the write fails, this is logged and the stored
    /// entry stays as it was. Returns whether the change was written (an
    /// entry the change leaves as it was is not written, and counts as written).
    bool updateEntry(const QString &forStoreIdentifiedBy,
                     const std::function<void(CloudServiceManifestEntry &)> &change);

    void cacheChangeSetIdentifiersFromCloud(const QStringList &identifiers, const QString &forStoreIdentifiedBy);
    void cacheBlobIdentifiersFromCloud(const QStringList &identifiers, const QString &forStoreIdentifiedBy);
    /// Forgets the store's token and the cloud's change sets and blobs; the stage stays.
    void clearCacheOfCloudContents(const QString &forStoreIdentifiedBy);
    /// The same for every store, and every bundle entry removed.
    void clearCacheOfCloudContents();
    void clearBundleManifestOfContents();

    // Bundles. Each passes the manifest's errors on to its caller.
    [[nodiscard]] QList<ChangeSetBundleManifestEntry> bundleManifestEntries(ChangeSetBundleScope withScope,
                                                                          const QString &forStoreIdentifiedBy) const;
    /// The entry with the most change sets; the first in fetch order on a tie.
    [[nodiscard]] std::optional<ChangeSetBundleManifestEntry>
    largestBundleManifestEntry(ChangeSetBundleScope withScope, const QString &forStoreIdentifiedBy) const;
    /// Records a new local bundle when more than `bundleGenerationThreshold`
    /// of the store's change sets are in no bundle and none waits for upload.
    void generateBundleIfNeeded(const QString &forStoreIdentifiedBy);
    /// (store, bundle) of every bundle found in the cloud whose change sets
    /// are not all recorded here.
    [[nodiscard]] QList<std::pair<QString, QString>> bundlesMissingLocally() const;
    void updateBundleManifestEntry(const QString &forBundleIdentifier,
                                   const std::function<void(ChangeSetBundleManifestEntry &)> &change);
    /// Records bundles found in the cloud, replacing earlier entries of them.
    void updateBundleManifest(const QList<ChangeSetBundleMetadataPayload> &forBundlesIdentifiedBy);

    static constexpr int numberOfNewChangeSetsNeededToTriggerBundleGeneration = 50;

private:
    std::shared_ptr<Manifest<CloudServiceManifestEntry>> m_manifest;
    std::shared_ptr<Manifest<ChangeSetBundleManifestEntry>> m_bundleManifest;
    RecordedChangeSets m_recordedChangeSets;
    std::mutex m_updateMutex;
    std::mutex m_bundleMutex;
};

} // namespace ondrix
