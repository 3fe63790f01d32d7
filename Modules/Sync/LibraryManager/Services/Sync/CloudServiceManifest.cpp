/*
 * Keeps the sync state of each store in one manifest and the change set bundles in a second,
 * optional one. Changes to a single entry read it, let a callback alter it and replace it, all
 * under a mutex: m_updateMutex for store entries, m_bundleMutex for bundles. Failures on store
 * entries are logged and become empty results or false, while the bundle methods mostly let
 * exceptions reach the caller. Scopes assigned from downloaded metadata later decide which bundles
 * are listed as missing and which change sets still need a new local bundle.
 */
#include "LibraryManager/Services/Sync/CloudServiceManifest.h"

#include <QUuid>
#include <exception>
#include <optional>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleMetadataPayload.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {

QString propertyName(CloudServiceManifestEntryProperty property) { return rawValue(property); }
QString propertyName(ChangeSetBundleManifestEntryProperty property) { return rawValue(property); }

QString describedSet(const QStringList &identifiers) {
    return QStringLiteral("[") + identifiers.join(QStringLiteral(", ")) + QStringLiteral("]");
}

QString errorText(const std::exception &error) { return QString::fromUtf8(error.what()); }

} // namespace

// The bundle manifest may be null, which turns the bundle methods into no-ops with empty results.
// The store manifest is used without a check and must not be null. Either function in
// recordedChangeSets may be left empty; its result then counts as an empty set.
CloudServiceManifest::CloudServiceManifest(std::shared_ptr<Manifest<CloudServiceManifestEntry>> manifest,
                                           std::shared_ptr<Manifest<ChangeSetBundleManifestEntry>> bundleManifest,
                                           RecordedChangeSets recordedChangeSets)
    : m_manifest(std::move(manifest)),
      m_bundleManifest(std::move(bundleManifest)),
      m_recordedChangeSets(std::move(recordedChangeSets)) {}

CloudServiceManifest::~CloudServiceManifest() = default;

// An empty result means either that the store has no entry or that the read failed; only the log
// tells them apart. That is why updateEntry runs its own query instead of calling this: it has to
// stop on a failed read but start a new entry when none exists.
std::optional<CloudServiceManifestEntry> CloudServiceManifest::manifestEntry(const QString &forStoreIdentifiedBy) const {
    try {
        ManifestQuery query;
        query.require(forStoreIdentifiedBy, propertyName(CloudServiceManifestEntryProperty::storeIdentifier));
        const QList<CloudServiceManifestEntry> entries = m_manifest->entries(query);
        if (entries.isEmpty())
            return std::nullopt;
        return entries.first();
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to fetch manifest entry for store ") + forStoreIdentifiedBy +
                        QStringLiteral(". Error: ") + errorText(error));
        return std::nullopt;
    }
}

// Gives one identifier per entry, without removing duplicates. A failed read looks the same as an
// empty manifest.
QStringList CloudServiceManifest::storeIdentifiersInManifest() const {
    try {
        QStringList identifiers;
        for (const CloudServiceManifestEntry &entry : m_manifest->entries(ManifestQuery()))
            identifiers.append(entry.storeIdentifier());
        return identifiers;
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to fetch store identifiers from manifest. Error: ") + errorText(error));
        return {};
    }
}

QHash<QString, QVariant> CloudServiceManifest::latestFetchTokens(const QStringList &forStoresIdentifiedBy) const {
    QHash<QString, QVariant> tokens;
    for (const QString &identifier : forStoresIdentifiedBy) {
        const auto entry = manifestEntry(identifier);
        // Stores without an entry or with an invalid token are left out, so a missing key means
        // there is no token to resume from. This includes stores whose token
        // clearCacheOfCloudContents has reset to an empty QVariant.
        if (entry && entry->latestFetchToken().isValid())
            tokens.insert(identifier, entry->latestFetchToken());
    }
    return tokens;
}

QStringList CloudServiceManifest::storeIdentifiers(StoreLifeCycleStage inStage) const {
    try {
        ManifestQuery query;
        // The stage is matched by its raw value, the form the query compares, so changing a raw
        // value would stop entries saved earlier from being found.
        query.require(rawValue(inStage), propertyName(CloudServiceManifestEntryProperty::storeLifeCycleStage));
        QStringList identifiers;
        for (const CloudServiceManifestEntry &entry : m_manifest->entries(query))
            identifiers.append(entry.storeIdentifier());
        return identifiers;
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to fetch stores in stage from manifest. Error: ") + errorText(error));
        return {};
    }
}

// Returns true when the entry was written or needed no write, and false when reading or writing
// failed. An exception thrown by change itself is not caught here.
bool CloudServiceManifest::updateEntry(const QString &forStoreIdentifiedBy,
                                       const std::function<void(CloudServiceManifestEntry &)> &change) {
    ORVEX_LOG_TRACE(QStringLiteral("Updating manifest"));
    // Held from the read to the write, so two updates of one store cannot overwrite each other's
    // additions. It is also held while change runs, so change must not call updateEntry again:
    // even if the lock allowed it, the outer write would discard the inner one.
    const std::lock_guard lock(m_updateMutex);
    ManifestQuery query;
    query.require(forStoreIdentifiedBy, propertyName(CloudServiceManifestEntryProperty::storeIdentifier));
    // With nothing stored, this default entry is what change receives, and stored stays empty, so
    // the comparison below cannot skip the first write.
    CloudServiceManifestEntry entry;
    std::optional<CloudServiceManifestEntry> stored;
    try {
        const QList<CloudServiceManifestEntry> entries = m_manifest->entries(query);
        if (!entries.isEmpty())
            entry = entries.first();
        if (entries.size() == 1)   // several would be made one by the write
            stored = entry;
    } catch (const std::exception &error) {
        // Writing a fresh entry now would drop the stored token, sets and
        // stage; the next update tries again.
        ORVEX_LOG_ERROR(QStringLiteral("Failed to read manifest entry for store ") + forStoreIdentifiedBy +
                        QStringLiteral(". Error: ") + errorText(error));
        return false;
    }
    // Set before change runs, so that a brand-new entry already carries its key when
    // primaryKeyQuery is built from it.
    entry.setStoreIdentifier(forStoreIdentifiedBy);
    change(entry);
    // Each write is a transaction flushed to disk, and every upload reads
    // its entry through here: an entry left as it was is not written again.
    if (stored && entry == *stored)
        return true;
    try {
        m_manifest->replace(primaryKeyQuery(entry), {entry});
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to update cloudkit manifest with entry ") + entry.debugDescription() +
                        QStringLiteral(". Error: ") + errorText(error));
        return false;
    }
    ORVEX_LOG_VERBOSE(QStringLiteral("Inserted manifest entry: ") + entry.debugDescription());
    return true;
}

void CloudServiceManifest::cacheChangeSetIdentifiersFromCloud(const QStringList &identifiers,
                                                              const QString &forStoreIdentifiedBy) {
    ORVEX_LOG_VERBOSE(QStringLiteral("Updating cache with change set ids. Store: ") + forStoreIdentifiedBy +
                      QStringLiteral(". New ids: ") + describedSet(identifiers));
    // Identifiers are only added here, never removed. With A and B stored, passing B and C gives
    // A, B and C; passing them again leaves the entry equal to the stored one, and updateEntry
    // skips the write. A failed update is logged there and not reported to the caller.
    updateEntry(forStoreIdentifiedBy, [&](CloudServiceManifestEntry &entry) {
        QSet<QString> set = entry.changeSetIdentifiersInCloud();
        set.unite(QSet<QString>(identifiers.cbegin(), identifiers.cend()));
        entry.setChangeSetIdentifiersInCloud(set);
    });
}

void CloudServiceManifest::cacheBlobIdentifiersFromCloud(const QStringList &identifiers,
                                                         const QString &forStoreIdentifiedBy) {
    ORVEX_LOG_VERBOSE(QStringLiteral("Updating cache with blob ids. Store: ") + forStoreIdentifiedBy +
                      QStringLiteral(". New ids: ") + describedSet(identifiers));
    // Blob identifiers have their own set but share the entry with the change set identifiers.
    // Reading the set inside the callback, under the lock, keeps a concurrent update of the other
    // set from being lost.
    updateEntry(forStoreIdentifiedBy, [&](CloudServiceManifestEntry &entry) {
        QSet<QString> set = entry.blobIdentifiersInCloud();
        set.unite(QSet<QString>(identifiers.cbegin(), identifiers.cend()));
        entry.setBlobIdentifiersInCloud(set);
    });
}

void CloudServiceManifest::clearCacheOfCloudContents(const QString &forStoreIdentifiedBy) {
    ORVEX_LOG_TRACE(QStringLiteral("Clearing cache of cloud contents for store ") + forStoreIdentifiedBy +
                    QLatin1Char('.'));
    // All three values are reset in one write, so a kept token is not stored beside emptied sets.
    // Other fields, such as the life cycle stage, stay as they are.
    updateEntry(forStoreIdentifiedBy, [](CloudServiceManifestEntry &entry) {
        entry.setLatestFetchToken(QVariant());
        entry.setChangeSetIdentifiersInCloud({});
        entry.setBlobIdentifiersInCloud({});
    });
    ORVEX_LOG_VERBOSE(QStringLiteral("Clear manifest entry for store ") + forStoreIdentifiedBy + QLatin1Char('.'));
}

void CloudServiceManifest::clearCacheOfCloudContents() {
    ORVEX_LOG_TRACE(QStringLiteral("Clearing cache of all cloud contents."));
    // The identifiers are collected before the loop, so the writes made for each store do not
    // disturb the list being walked. Each store is updated separately; one that fails does not
    // stop the rest.
    for (const QString &identifier : storeIdentifiersInManifest())
        clearCacheOfCloudContents(identifier);
    if (m_bundleManifest) {
        try {
            // This call can throw, unlike the store updates above, so it is caught here to keep
            // the whole clearing free of manifest exceptions.
            clearBundleManifestOfContents();
        } catch (const std::exception &error) {
            ORVEX_LOG_ERROR(QStringLiteral("Error deleting bundles for cloud removal: ") + errorText(error));
        }
    }
}

void CloudServiceManifest::clearBundleManifestOfContents() {
    if (!m_bundleManifest)
        return;
    const std::lock_guard lock(m_bundleMutex);
    // An empty query matches every entry, so bundles of all stores and all scopes go, including
    // local ones.
    m_bundleManifest->deleteEntries(ManifestQuery());
}

// Takes no lock, which lets generateBundleIfNeeded reach it while holding m_bundleMutex. Read
// errors pass to the caller.
QList<ChangeSetBundleManifestEntry> CloudServiceManifest::bundleManifestEntries(ChangeSetBundleScope withScope,
                                                                               const QString &forStoreIdentifiedBy) const {
    if (!m_bundleManifest)
        return {};
    ManifestQuery query;
    query.require(rawValue(withScope), propertyName(ChangeSetBundleManifestEntryProperty::scope));
    query.require(forStoreIdentifiedBy, propertyName(ChangeSetBundleManifestEntryProperty::storeIdentifier));
    return m_bundleManifest->entries(query);
}

std::optional<ChangeSetBundleManifestEntry>
CloudServiceManifest::largestBundleManifestEntry(ChangeSetBundleScope withScope,
                                                 const QString &forStoreIdentifiedBy) const {
    std::optional<ChangeSetBundleManifestEntry> largest;
    for (const ChangeSetBundleManifestEntry &entry : bundleManifestEntries(withScope, forStoreIdentifiedBy)) {
        // The strict comparison keeps the earlier entry on a tie: with sizes 3, 5 and 5 the second
        // is returned. The first entry is accepted even if its set is empty.
        if (!largest || entry.changeSetIdentifiers().size() > largest->changeSetIdentifiers().size())
            largest = entry;
    }
    return largest;
}

void CloudServiceManifest::generateBundleIfNeeded(const QString &forStoreIdentifiedBy) {
    if (!m_bundleManifest)
        return;
    // Covers both the check for a local bundle and the insert, so two concurrent calls cannot each
    // add one.
    const std::lock_guard lock(m_bundleMutex);
    // One local bundle per store at a time: while it keeps that scope, no other is generated,
    // however many change sets are recorded meanwhile.
    if (largestBundleManifestEntry(ChangeSetBundleScope::local, forStoreIdentifiedBy))
        return;
    QSet<QString> covered;
    // Only the largest bundle of each scope counts as cover; smaller ones are ignored. If 120
    // change sets are recorded and the two largest bundles hold 70 and 40 of them with 10 in
    // common, 100 are covered and 20 remain.
    for (const ChangeSetBundleScope scope : {ChangeSetBundleScope::cloud, ChangeSetBundleScope::cloudAndLocal}) {
        if (const auto entry = largestBundleManifestEntry(scope, forStoreIdentifiedBy))
            covered.unite(entry->changeSetIdentifiers());
    }
    QSet<QString> uncovered =
        m_recordedChangeSets.ofStore ? m_recordedChangeSets.ofStore(forStoreIdentifiedBy) : QSet<QString>();
    uncovered.subtract(covered);
    // The count must exceed the threshold; exactly reaching it generates nothing.
    if (uncovered.size() <= numberOfNewChangeSetsNeededToTriggerBundleGeneration)
        return;
    // The new bundle takes all the uncovered change sets, not just those above the threshold. Its
    // identifier is an uppercase UUID without braces.
    m_bundleManifest->insert(ChangeSetBundleManifestEntry(forStoreIdentifiedBy,
                                                          QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                                          uncovered, ChangeSetBundleScope::local));
}

QList<std::pair<QString, QString>> CloudServiceManifest::bundlesMissingLocally() const {
    if (!m_bundleManifest)
        return {};
    ManifestQuery query;
    // The cloud scope marks bundles with change sets not all recorded here. A bundle stays in this
    // list until updateBundleManifestEntry or a later updateBundleManifest gives it another scope.
    query.require(rawValue(ChangeSetBundleScope::cloud), propertyName(ChangeSetBundleManifestEntryProperty::scope));
    QList<std::pair<QString, QString>> missing;
    for (const ChangeSetBundleManifestEntry &entry : m_bundleManifest->entries(query))
        missing.append({entry.storeIdentifier(), entry.bundleIdentifier()});
    return missing;
}

void CloudServiceManifest::updateBundleManifestEntry(const QString &forBundleIdentifier,
                                                     const std::function<void(ChangeSetBundleManifestEntry &)> &change) {
    if (!m_bundleManifest)
        return;
    const std::lock_guard lock(m_bundleMutex);
    ManifestQuery query;
    query.require(forBundleIdentifier, propertyName(ChangeSetBundleManifestEntryProperty::bundleIdentifier));
    const QList<ChangeSetBundleManifestEntry> entries = m_bundleManifest->entries(query);
    // Unlike updateEntry, an unknown identifier creates nothing and change is not called.
    if (entries.isEmpty())
        return;
    ChangeSetBundleManifestEntry entry = entries.first();
    change(entry);
    // Reuses the query built from the original identifier, so the old entry is replaced even if
    // change altered the identifier.
    m_bundleManifest->replace(query, {entry});
}

void CloudServiceManifest::updateBundleManifest(const QList<ChangeSetBundleMetadataPayload> &forBundlesIdentifiedBy) {
    if (!m_bundleManifest)
        return;
    const std::lock_guard lock(m_bundleMutex);
    QStringList bundleIdentifiers;
    QList<ChangeSetBundleManifestEntry> entries;
    for (const ChangeSetBundleMetadataPayload &metadata : forBundlesIdentifiedBy) {
        bundleIdentifiers.append(metadata.bundleIdentifier());
        const QSet<QString> identifiers(metadata.changeSetIdentifiers().cbegin(), metadata.changeSetIdentifiers().cend());
        const QSet<QString> recorded =
            m_recordedChangeSets.among ? m_recordedChangeSets.among(identifiers) : QSet<QString>();
        // Comparing sizes is enough as long as among returns a subset of what it was given. With 5
        // identifiers, 5 recorded gives cloudAndLocal and 4 gives cloud. A bundle without
        // identifiers compares 0 with 0 and becomes cloudAndLocal, so it is not listed as missing.
        const ChangeSetBundleScope scope = identifiers.size() <= recorded.size() ? ChangeSetBundleScope::cloudAndLocal
                                                                                 : ChangeSetBundleScope::cloud;
        entries.append(
            ChangeSetBundleManifestEntry(metadata.storeIdentifier(), metadata.bundleIdentifier(), identifiers, scope));
    }
    ManifestQuery query;
    query.requireOneOfTheseValues(bundleIdentifiers,
                                  propertyName(ChangeSetBundleManifestEntryProperty::bundleIdentifier));
    // One transaction: a failed insert leaves the earlier entries of these bundles.
    m_bundleManifest->replace(query, entries);
}

} // namespace ondrix
