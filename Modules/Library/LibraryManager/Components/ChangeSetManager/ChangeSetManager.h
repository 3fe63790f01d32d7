#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManagerManifestEntry.h"
#include "LibraryManager/LibraryComponent.h"
#include "LibraryManager/Manifest/ManifestEntry.h"
#include "OrvexFoundation/Time/Timestamp.h"

namespace ondrix {

template <ManifestEntry Entry>
class Manifest;
class Store;

/// Cuts the change log of a store into change sets for the cloud services
/// and remembers every change set this installation knows of, its own and
/// those received from the cloud, in "ChangeSets.db" in the library's
/// persistent-info folder. It reads the stores' logs but never writes to
/// them, and never talks to a cloud itself.
///
/// The change sets of one store and device form a chain through
/// `previousIdentifierOnSameDevice`; each generation continues the chain
/// from the latest recorded change set. Every member may be called from any
/// thread; generations and inserts run one at a time, so two overlapping
/// calls never record the same change set twice.
class ONDRIX_LIBRARY_EXPORT ChangeSetManager : public LibraryComponent {
public:
    static constexpr LibraryComponentType componentType = LibraryComponentType::changeSetManager;
    /// The most change records a change set holds, unless one write of the
    /// store recorded more under one timestamp (see generateNewChangeSets).
    static constexpr qsizetype maximumChangeSetSize = 500;

    /// The timestamps of one device's change records in one store's log, in
    /// ascending order: all of them when `since` is none, else only those
    /// after it (the timestamp itself excluded).
    using ChangeTimestampsFetch =
        std::function<QList<orvex::Timestamp>(const std::optional<orvex::Timestamp> &since)>;

    explicit ChangeSetManager(LibraryManager &libraryManager);
    ~ChangeSetManager() override;

    [[nodiscard]] LibraryComponentType libraryComponentType() const override { return componentType; }
    [[nodiscard]] LibraryManager &libraryManager() const override { return m_libraryManager; }
    [[nodiscard]] LibraryComponentState state() const override { return m_state.load(); }
    [[nodiscard]] bool isEnabled() const override { return m_isEnabled.load(); }
    void setIsEnabled(bool isEnabled) { m_isEnabled.store(isEnabled); }

    /// Opens (creating when missing) "ChangeSets.db". When that fails the
    /// error is thrown and the component stays `settingUp` without manifest.
    void setup() override;
    void awake() override;
    void start(bool inSuspendedState) override;
    void suspend() override;
    void unsuspend() override;
    void waitUntilFinished() override;
    void tearDown() override;

    // Every member below needs the manifest that set-up opens; without it
    // they throw ManifestError (noManifestAvailable). Manifest errors pass
    // to the caller unchanged.

    /// Cuts the device's change records of the store that no recorded
    /// change set covers yet into new change sets, records each with its own
    /// save, and returns them in order (empty when there is nothing new).
    /// A change set holds `maximumChangeSetSize` records, the last one of a
    /// call fewer; it never ends between two records of the same timestamp,
    /// since a change set is fetched back by its first and last timestamp
    /// and two change sets must never cover the same records or share an
    /// identifier. When an insert fails its error is thrown; the change sets
    /// recorded before it stay.
    QList<ChangeSetManagerManifestEntry> generateNewChangeSets(Store &store, const QString &deviceIdentifier);
    QList<ChangeSetManagerManifestEntry> generateNewChangeSets(const QString &storeIdentifier,
                                                               const QString &deviceIdentifier,
                                                               const ChangeTimestampsFetch &changeTimestamps);

    /// Records each entry whose change-set identifier is not recorded yet,
    /// in order, each with its own save; entries recorded before an error
    /// stay.
    void insert(const QList<ChangeSetManagerManifestEntry> &newEntriesIn);

    /// The identifiers of every change set recorded for the store, of every device.
    [[nodiscard]] QSet<QString> changeSetIdentifiers(const QString &forStoreWithIdentifier) const;
    /// Those of the given identifiers that are recorded.
    [[nodiscard]] QSet<QString> entries(const QSet<QString> &withChangeSetIdentifiers) const;
    [[nodiscard]] QSet<ChangeSetManagerManifestEntry> entries(const QString &forStoreWithIdentifier,
                                                              const QString &deviceIdentifier) const;
    /// The recorded entries among the identifiers, by identifier.
    [[nodiscard]] QHash<QString, ChangeSetManagerManifestEntry>
    entriesByChangeSetIdentifier(const QStringList &forChangeSetIdentifiers) const;
    /// The change set of the store and device with the greatest last
    /// timestamp, or none.
    [[nodiscard]] std::optional<ChangeSetManagerManifestEntry> mostRecentEntry(const Store &store,
                                                                               const QString &deviceIdentifier) const;
    [[nodiscard]] std::optional<ChangeSetManagerManifestEntry> mostRecentEntry(const QString &storeIdentifier,
                                                                               const QString &deviceIdentifier) const;

private:
    [[nodiscard]] Manifest<ChangeSetManagerManifestEntry> &requireManifest() const;
    /// The lock of one store's change sets, made on first use.
    [[nodiscard]] std::shared_ptr<std::mutex> storeLock(const QString &storeIdentifier);

    LibraryManager &m_libraryManager;
    std::atomic<bool> m_isEnabled{true};
    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
    std::unique_ptr<Manifest<ChangeSetManagerManifestEntry>> m_manifest;
    // Generations and inserts read the manifest, then write what they did
    // not find; run together for one store they would both write the same
    // change sets. Stores have change sets of their own, so each has its own
    // lock: the uploads of several stores cut theirs side by side.
    std::mutex m_storeLocksMutex;
    QHash<QString, std::shared_ptr<std::mutex>> m_storeLocks;
};

} // namespace ondrix
