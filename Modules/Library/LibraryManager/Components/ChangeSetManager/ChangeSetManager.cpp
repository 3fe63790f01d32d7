// The change-set manager: its lifecycle, cutting a store's log into change
// sets, and the queries of recorded change sets. Generating from a Store
// itself is in ChangeSetManagerStores.cpp.

#include "LibraryManager/Components/ChangeSetManager/ChangeSetManager.h"

#include <vector>

#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Manifest/ManifestError.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

using S = LibraryComponentState;
using ChangeSetKey = ChangeSetManagerManifestEntryProperty;

namespace {

// A full library's change-set manager comes from the process's standard table.
const bool registeredAsStandardComponent = [] {
    // Runs while this translation unit's static objects are initialised. The lambda's result only
    // gives the constant a value; the registration is the effect that matters.
    LibraryComponentRegistry::registerStandardComponent(LibraryComponentType::changeSetManager,
                                                        [](LibraryManager &manager) {
                                                            return std::make_shared<ChangeSetManager>(manager);
                                                        });
    return true;
}();

QString key(ChangeSetKey property) { return rawValue(property); }

QString entriesDescription(const QList<ChangeSetManagerManifestEntry> &entries) {
    QStringList descriptions;
    descriptions.reserve(entries.size());
    for (const ChangeSetManagerManifestEntry &entry : entries)
        descriptions.append(entry.debugDescription());
    return QLatin1Char('[') + descriptions.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

// No manifest exists until setup has run. Naming the constant in the body marks it as used.
ChangeSetManager::ChangeSetManager(LibraryManager &libraryManager) : m_libraryManager(libraryManager) {
    (void)registeredAsStandardComponent;
}

ChangeSetManager::~ChangeSetManager() = default;

Manifest<ChangeSetManagerManifestEntry> &ChangeSetManager::requireManifest() const {
    // The queries are const yet need a manifest they can call freely, so this const method hands
    // out a non-const reference. Callers get an exception in place of a null pointer.
    if (!m_manifest)
        throw ManifestError::noManifestAvailable(
            QStringLiteral("The change-set manager has no manifest: it has not been set up"));
    return *m_manifest;
}

// MARK: Lifecycle

void ChangeSetManager::setup() {
    // The final state is stored only after the manifest is ready, so an exception in between
    // leaves the state at settingUp. awake and start follow the same pattern.
    m_state.store(transition(state(), S::settingUp));
    QUrl url = m_libraryManager.directoryURL(LibraryDirectory::persistentInfo);
    // The slash is added only where it is missing: "/lib/Info" and "/lib/Info/" both give
    // "/lib/Info/ChangeSets.db".
    url.setPath(url.path() + (url.path().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
                + QStringLiteral("ChangeSets.db"));
    auto manifest = std::make_unique<Manifest<ChangeSetManagerManifestEntry>>(url, m_libraryManager);
    manifest->setup();
    // Handed over only once its own setup has succeeded. If that throws, the member is left as it
    // was, and on a first set-up requireManifest and tearDown still find no manifest.
    m_manifest = std::move(manifest);
    m_state.store(transition(state(), S::setUp));
}

void ChangeSetManager::awake() {
    m_state.store(transition(state(), S::awaking));
    requireManifest().awake();
    m_state.store(transition(state(), S::awake));
}

void ChangeSetManager::start(bool inSuspendedState) {
    m_state.store(transition(state(), S::starting));
    requireManifest().start(inSuspendedState);
    // A start in the suspended state ends in suspended, and unsuspend later moves it on to
    // started.
    m_state.store(transition(state(), inSuspendedState ? S::suspended : S::started));
}

void ChangeSetManager::suspend() {
    // The state changes before the manifest here and after it in unsuspend, so it reads suspended
    // while the manifest is changing over in either direction.
    m_state.store(transition(state(), S::suspended));
    if (m_manifest)
        m_manifest->suspend();
}

void ChangeSetManager::unsuspend() {
    if (m_manifest)
        m_manifest->unsuspend();
    m_state.store(transition(state(), S::started));
}

void ChangeSetManager::waitUntilFinished() {
    // Read once, so that both comparisons judge the same state. In any state but started and
    // suspended the call returns without waiting.
    const LibraryComponentState current = state();
    if ((current == S::started || current == S::suspended) && m_manifest)
        m_manifest->waitUntilFinished();
}

void ChangeSetManager::tearDown() {
    m_state.store(transition(state(), S::tearingDown));
    // A set-up that failed before the manifest existed leaves nothing to close.
    if (m_manifest)
        m_manifest->tearDown();
    m_state.store(transition(state(), S::tornDown));
}

// Gives each store identifier its own mutex, made on first request. m_storeLocksMutex guards only
// the map and is released on return; locking the store's mutex is left to the caller.
std::shared_ptr<std::mutex> ChangeSetManager::storeLock(const QString &storeIdentifier) {
    const std::lock_guard lock(m_storeLocksMutex);
    // An unknown identifier gets a null pointer inserted here, which the next lines fill. The
    // return copies the pointer out while the map is still locked.
    std::shared_ptr<std::mutex> &found = m_storeLocks[storeIdentifier];
    if (!found)
        found = std::make_shared<std::mutex>();
    return found;
}

// MARK: Generating change sets

QList<ChangeSetManagerManifestEntry>
ChangeSetManager::generateNewChangeSets(const QString &storeIdentifier, const QString &deviceIdentifier,
                                        const ChangeTimestampsFetch &changeTimestamps) {
    orvex::Log().trace([] { return QStringLiteral("Generating new change sets for changes made on this device"); });
    Manifest<ChangeSetManagerManifestEntry> &manifest = requireManifest();
    // Held from the lookup of the previous entry to the insert. Otherwise two calls for one store
    // could start from the same entry and record the same changes twice. The pointer is declared
    // before the guard, so the mutex outlives its unlocking.
    const std::shared_ptr<std::mutex> ofStore = storeLock(storeIdentifier);
    const std::lock_guard lock(*ofStore);

    std::optional<ChangeSetManagerManifestEntry> previous = mostRecentEntry(storeIdentifier, deviceIdentifier);
    // Without a previous entry the fetch gets no lower bound. The loop below relies on ascending
    // order, with equal timestamps next to each other.
    const QList<orvex::Timestamp> timestamps =
        changeTimestamps(previous ? std::optional(previous->lastTimestamp()) : std::nullopt);

    QList<ChangeSetManagerManifestEntry> newEntries;
    const qsizetype count = timestamps.size();
    // With a maximum of 3 and timestamps 1, 2, 3, 3, 4, end starts at 3 and moves to 4 because the
    // second 3 equals the first. The first change set then covers 1 to 3 with four records, and
    // the second covers 4 alone. No timestamps means no entries.
    for (qsizetype start = 0; start < count;) {
        qsizetype end = std::min(start + maximumChangeSetSize, count);
        // The records of one timestamp stay together (see the header).
        while (end < count && timestamps[end] == timestamps[end - 1])
            ++end;
        // Both bounds are inclusive. Each entry names the one before it, so the new entries
        // continue the device's chain; the very first has no predecessor.
        ChangeSetManagerManifestEntry entry(
            storeIdentifier, deviceIdentifier, timestamps[start], timestamps[end - 1],
            previous ? std::optional(previous->changeSetIdentifier()) : std::nullopt);
        newEntries.append(entry);
        orvex::Log().verbose(
            [&] { return QStringLiteral("Inserting new changeSetEntry in manifest: ") + entry.debugDescription(); });
        // The list already holds its copy and the log line is done, so the entry can be moved
        // from. The next round links to it.
        previous = std::move(entry);
        start = end;
    }
    // One transaction for the lot: one flush to disk instead of one per
    // change set, and a failure leaves none of them half recorded.
    if (!newEntries.isEmpty())
        manifest.insert(newEntries);
    return newEntries;
}

void ChangeSetManager::insert(const QList<ChangeSetManagerManifestEntry> &newEntriesIn) {
    orvex::Log().trace([] { return QStringLiteral("Inserting entries into ChangeSetManager manifest"); });
    orvex::Log().verbose([&] { return QStringLiteral("Entries: ") + entriesDescription(newEntriesIn); });
    // Asked for before the check for an empty list, so a manager that is not set up throws even
    // when there is nothing to insert.
    Manifest<ChangeSetManagerManifestEntry> &manifest = requireManifest();
    if (newEntriesIn.isEmpty())
        return;
    // Every store the entries belong to, locked in one order so that two
    // inserts never wait for each other.
    QStringList stores;
    for (const ChangeSetManagerManifestEntry &entry : newEntriesIn)
        stores.append(entry.storeIdentifier());
    stores.sort();
    // Needed for correctness as well as economy: locking the same std::mutex twice on one thread
    // is undefined behaviour and typically hangs.
    stores.removeDuplicates();
    // Declared before the locks held on them, so on leaving, also by an exception, the mutexes are
    // unlocked before their pointers are released.
    std::vector<std::shared_ptr<std::mutex>> locks;
    std::vector<std::unique_lock<std::mutex>> held;
    for (const QString &store : std::as_const(stores)) {
        locks.push_back(storeLock(store));
        held.emplace_back(*locks.back());
    }
    // The entries already recorded are looked up at once and the others
    // written in one transaction (the change-set identifier is the key).
    // Looked up in slices, to stay well inside SQLite's limit of bound values.
    constexpr qsizetype lookupSlice = 500;
    QSet<QString> present;
    // For 1200 entries the slices start at 0, 500 and 1000; mid shortens the last to 200.
    for (qsizetype start = 0; start < newEntriesIn.size(); start += lookupSlice) {
        QSet<QString> identifiers;
        for (const ChangeSetManagerManifestEntry &entry : newEntriesIn.mid(start, lookupSlice))
            identifiers.insert(entry.changeSetIdentifier());
        present.unite(entries(identifiers));
    }
    QList<ChangeSetManagerManifestEntry> missing;
    for (const ChangeSetManagerManifestEntry &entry : newEntriesIn) {
        if (present.contains(entry.changeSetIdentifier()))
            continue;
        // Marks the identifier as taken for the rest of the loop too, so of two given entries with
        // the same identifier only the first is written. An entry already recorded is left as it
        // is, not updated.
        present.insert(entry.changeSetIdentifier());
        missing.append(entry);
    }
    if (!missing.isEmpty())
        manifest.insert(missing);
}

// MARK: Queries

QSet<QString> ChangeSetManager::changeSetIdentifiers(const QString &forStoreWithIdentifier) const {
    ManifestQuery query;
    query.require(forStoreWithIdentifier, key(ChangeSetKey::storeIdentifier));
    QSet<QString> identifiers;
    for (const ChangeSetManagerManifestEntry &entry : requireManifest().entries(query))
        identifiers.insert(entry.changeSetIdentifier());
    return identifiers;
}

// Returns those of the given identifiers that are recorded. They go into a single query, so
// slicing a large set is up to the caller, as insert does.
QSet<QString> ChangeSetManager::entries(const QSet<QString> &withChangeSetIdentifiers) const {
    Manifest<ChangeSetManagerManifestEntry> &manifest = requireManifest();
    if (withChangeSetIdentifiers.isEmpty())
        return {};
    ManifestQuery query;
    query.requireOneOfTheseValues(QStringList(withChangeSetIdentifiers.cbegin(), withChangeSetIdentifiers.cend()),
                                  key(ChangeSetKey::changeSetIdentifier));
    QSet<QString> identifiers;
    for (const ChangeSetManagerManifestEntry &entry : manifest.entries(query))
        identifiers.insert(entry.changeSetIdentifier());
    return identifiers;
}

QSet<ChangeSetManagerManifestEntry> ChangeSetManager::entries(const QString &forStoreWithIdentifier,
                                                              const QString &deviceIdentifier) const {
    ManifestQuery query;
    query.require(forStoreWithIdentifier, key(ChangeSetKey::storeIdentifier));
    query.require(deviceIdentifier, key(ChangeSetKey::deviceIdentifier));
    // Kept in a local because the set is built from two iterators, which must come from the same
    // list.
    const QList<ChangeSetManagerManifestEntry> found = requireManifest().entries(query);
    return QSet<ChangeSetManagerManifestEntry>(found.cbegin(), found.cend());
}

QHash<QString, ChangeSetManagerManifestEntry>
ChangeSetManager::entriesByChangeSetIdentifier(const QStringList &forChangeSetIdentifiers) const {
    Manifest<ChangeSetManagerManifestEntry> &manifest = requireManifest();
    if (forChangeSetIdentifiers.isEmpty())
        return {};
    ManifestQuery query;
    query.requireOneOfTheseValues(forChangeSetIdentifiers, key(ChangeSetKey::changeSetIdentifier));
    QHash<QString, ChangeSetManagerManifestEntry> result;
    for (const ChangeSetManagerManifestEntry &entry : manifest.entries(query)) {
        // The first entry found for an identifier wins. Identifiers with no recorded entry are
        // simply absent from the result, so callers have to check for them.
        if (!result.contains(entry.changeSetIdentifier()))
            result.insert(entry.changeSetIdentifier(), entry);
    }
    return result;
}

std::optional<ChangeSetManagerManifestEntry> ChangeSetManager::mostRecentEntry(const QString &storeIdentifier,
                                                                               const QString &deviceIdentifier) const {
    ManifestQuery query;
    query.require(storeIdentifier, key(ChangeSetKey::storeIdentifier));
    query.require(deviceIdentifier, key(ChangeSetKey::deviceIdentifier));
    // Only one row is kept, so the sort must put the latest lastTimestamp first.
    // generateNewChangeSets continues from that timestamp and links its first new entry to this
    // one.
    query.sort(key(ChangeSetKey::lastTimestamp), false);
    query.limitTo(1);
    const QList<ChangeSetManagerManifestEntry> found = requireManifest().entries(query);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

} // namespace ondrix
