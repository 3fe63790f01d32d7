// The store manager's bookkeeping of store changes: per store and writing
// device the latest timestamp this installation has seen, kept in the
// manifest and handed to the revision manager, and the list of stores whose
// manifest update is still pending.

#include "LibraryManager/Components/BucketManager/StoreManager.h"

#include <QStringList>
#include <algorithm>
#include <utility>
#include "Core/CaughtError.h"
#include "LibraryManager/Components/BucketManager/StoreChangeReceiver.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "LibraryManager/Preferences/PreferencesLog.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Values/Value.h"

namespace ondrix {

using StoreKey = StoreManagerManifestEntryProperty;

namespace {

ManifestQuery entriesOfStore(const QString &storeIdentifier) {
    return ManifestQuery().require(storeIdentifier, rawValue(StoreKey::storeIdentifier));
}

/// The query for entries equal to `entry` in every field.
ManifestQuery exactly(const StoreManagerManifestEntry &entry) {
    ManifestQuery query;
    const QVariantMap dictionary = entry.propertyDictionary();
    for (auto field = dictionary.cbegin(); field != dictionary.cend(); ++field)
        query.require(field.value(), field.key());
    return query;
}

bool sameInEveryField(const StoreManagerManifestEntry &a, const StoreManagerManifestEntry &b) {
    return platform::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

/// Puts `entry` in place of `existing` (the entries it replaces), in one
/// transaction, so that no process ever sees the store without an entry;
/// nothing is written when `existing` is that entry alone. Only the entries
/// read are removed: one that another process wrote meanwhile stays.
void replaceEntries(Manifest<StoreManagerManifestEntry> &manifest, const QList<StoreManagerManifestEntry> &existing,
                    const StoreManagerManifestEntry &entry) {
    const auto identical = std::count_if(existing.cbegin(), existing.cend(),
                                         [&](const StoreManagerManifestEntry &old) { return sameInEveryField(old, entry); });
    QList<ManifestQuery> removed;
    if (identical > 1)
        removed.append(exactly(entry));
    for (const StoreManagerManifestEntry &old : existing)
        if (!sameInEveryField(old, entry))
            removed.append(exactly(old));
    if (removed.isEmpty() && identical == 1)
        return;
    manifest.replace(removed, identical != 1 ? QList<StoreManagerManifestEntry>{entry} : QList<StoreManagerManifestEntry>{});
}

QStringList stringList(const QVariant &value) {
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QStringList texts;
    for (const QVariant &element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return {};
        texts.append(element.toString());
    }
    return texts;
}

QString dirtyStoreMessage(const QString &identifier, const QString &error) {
    return QStringLiteral("Could not update the manifest store with identifier ") + identifier
        + QStringLiteral(" while checking for dirty stores due to error: ") + error + QLatin1Char('.');
}

} // namespace

QString StoreManager::storesNeedingManifestUpdateKey() { return QStringLiteral("storesNeedingManifestUpdate"); }

Device StoreManager::device(const QString &forIdentifier) const {
    Device current = currentDevice();
    if (current.identifier() == forIdentifier)
        return current;
    Device other;
    other.setIdentifier(forIdentifier);
    return other;
}

void StoreManager::updateManifest(const std::shared_ptr<Store> &store, RevisionManagerUpdateContext context) {
    requireCacheQueue("updating the manifest");
    const std::shared_ptr<StoreChangeReceiver> receiver = revisionManager();
    const QString identifier = store->identifier();

    if (!m_storeURLsByStoreIdentifier.contains(identifier)) {
        ORVEX_LOG_TRACE(QStringLiteral("Registering new store '") + identifier + QStringLiteral("' with StoreManager"));
        if (const std::optional<QUrl> url = store->root())
            m_storeURLsByStoreIdentifier.insert(identifier, *url);
    }

    // Timestamps that cannot be read leave the change unrecorded: this is a
    // failed update, so the store stays on the pending list and is looked at
    // again, rather than a success that would forget the change.
    QMap<QString, qint64> timestamps;
    try {
        timestamps = store->latestTimestampsByDevice();
    } catch (...) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to obtain device timestamps for store ") + identifier
                        + QStringLiteral(", skipping..."));
        throw;
    }

    Manifest<StoreManagerManifestEntry> &manifest = requireManifest();
    const QString current = currentDeviceIdentifier();
    for (auto entry = timestamps.cbegin(); entry != timestamps.cend(); ++entry) {
        const QString deviceIdentifier = entry.key();
        const orvex::Timestamp timestamp(entry.value());
        if (deviceIdentifier != current)
            m_foreignDeviceIdentifiers.modify([&](QSet<QString> &foreign) { foreign.insert(deviceIdentifier); });

        ManifestQuery query = entriesOfStore(identifier);
        query.require(deviceIdentifier, rawValue(StoreKey::deviceIdentifier));
        const QList<StoreManagerManifestEntry> existing = manifest.entries(query);
        const bool isDeletedByUser = !existing.isEmpty() && existing.first().isDeletedByUser();
        replaceEntries(manifest, existing,
                       StoreManagerManifestEntry(identifier, rawValue(store->type()), deviceIdentifier, timestamp,
                                                 isDeletedByUser));

        if (receiver) {
            const Device madeBy = device(deviceIdentifier);
            const StoreType type = store->type();
            platform::DispatchQueue::global(platform::QualityOfService::utility)
                ->async([receiver, identifier, type, madeBy, timestamp, context] {
                    receiver->scheduleUpdate(identifier, type, madeBy, timestamp, context);
                });
        }
    }
}

void StoreManager::verifyManifest() {
    Manifest<StoreManagerManifestEntry> &manifest = requireManifest();
    const QList<StoreManagerManifestEntry> entries = manifest.entries(ManifestQuery());
    QHash<QString, QUrl> unrecorded = onCacheQueue([&] { return m_storeURLsByStoreIdentifier; });
    QSet<QString> deviceIdentifiers;
    for (const StoreManagerManifestEntry &entry : entries) {
        unrecorded.remove(entry.storeIdentifier());
        deviceIdentifiers.insert(entry.deviceIdentifier());
    }
    QList<StoreManagerManifestEntry> placeholders;
    for (auto entry = unrecorded.cbegin(); entry != unrecorded.cend(); ++entry) {
        ORVEX_LOG_TRACE(QStringLiteral("Detected new store '") + entry.key() + QStringLiteral("' with StoreManager"));
        placeholders.append(StoreManagerManifestEntry::placeholder(entry.key()));
    }
    // A placeholder asks the revision manager to open and record its store.
    // Without one the start drops them unread (processAllStores): they are
    // not written at all. A short program (one automation link) paid one
    // write of the manifest for them and another to drop them at every
    // start, for each store it never wrote to.
    if (!placeholders.isEmpty() && m_libraryManager.setsUpComponent(LibraryComponentType::revisionManager))
        manifest.insert(placeholders);
    deviceIdentifiers.remove(QString());   // the placeholders' empty device
    deviceIdentifiers.remove(currentDeviceIdentifier());
    onCacheQueue([&] { m_foreignDeviceIdentifiers.setValue(deviceIdentifiers); });
}

void StoreManager::processAllStores() {
    Manifest<StoreManagerManifestEntry> &manifest = requireManifest();
    const QList<StoreManagerManifestEntry> entries = manifest.entries(ManifestQuery());
    if (const std::shared_ptr<StoreChangeReceiver> receiver = revisionManager()) {
        const platform::DispatchQueuePtr processingQueue = receiver->processingQueue();
        for (const StoreManagerManifestEntry &entry : entries) {
            const QString identifier = entry.storeIdentifier();
            if (entry.isDeletedByUser()) {
                processingQueue->async([receiver, identifier] { receiver->scheduleDeletion(identifier); });
            } else if (!entry.isPlaceholder()) {
                const Device madeBy = device(entry.deviceIdentifier());
                const std::optional<StoreType> type = fromRawValue(std::type_identity<StoreType>(), entry.storeTypeValue());
                const orvex::Timestamp timestamp = entry.timestamp();
                processingQueue->async([receiver, identifier, type, madeBy, timestamp] {
                    receiver->distributeUpdate(identifier, type, madeBy, timestamp, RevisionManagerUpdateContext());
                });
            } else {
                // One store that cannot be opened (damaged, say) must not keep
                // the library from starting with all the others.
                try {
                    const std::shared_ptr<Store> store = onCacheQueue([&] { return storeOnCacheQueue(identifier, true); });
                    if (store)
                        onCacheQueue([&] { updateManifest(store, RevisionManagerUpdateContext()); });
                } catch (...) {
                    const platform::ErrorPointer error = caughtError();
                    ORVEX_LOG_ERROR(QStringLiteral("Could not open the new store ") + identifier
                                    + QStringLiteral(" to record it: ") + error->description());
                }
            }
        }
    }
    if (std::any_of(entries.cbegin(), entries.cend(), [](const StoreManagerManifestEntry &entry) { return entry.isPlaceholder(); }))
        manifest.deleteEntries(ManifestQuery().require(QString(), rawValue(StoreKey::deviceIdentifier)));
}

void StoreManager::checkForLocalChanges(const QString &inStoreWithIdentifier) {
    if (!storeExists(inStoreWithIdentifier)) {
        // A store the other process made since.
        collectStoreURLs();
        verifyManifest();
    }
    const std::shared_ptr<Store> store = this->store(inStoreWithIdentifier, true);
    if (!store) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to retrieve store with identifier for local changes check: ")
                        + inStoreWithIdentifier);
        return;
    }
    onCacheQueue([&] {
        store->syncNow();
        updateManifest(store, RevisionManagerUpdateContext());
    });
}

void StoreManager::recordDeletion(const QString &ofStoreWithIdentifier) {
    requireCacheQueue("recording a deletion");
    Manifest<StoreManagerManifestEntry> &manifest = requireManifest();
    const ManifestQuery query = entriesOfStore(ofStoreWithIdentifier);
    const QList<StoreManagerManifestEntry> existing = manifest.entries(query);
    const QString storeTypeValue = existing.isEmpty() ? QString() : existing.first().storeTypeValue();
    const orvex::Timestamp now = orvex::Timestamp::now();
    const QString deviceIdentifier = currentDeviceIdentifier();
    // Until the deletion entry is in, the old entries stay: a deleted store
    // must never be left without any entry saying so.
    replaceEntries(manifest, existing, StoreManagerManifestEntry(ofStoreWithIdentifier, storeTypeValue, deviceIdentifier, now, true));
}

// MARK: Store-changed notifications and the pending list

void StoreManager::storeDidChange(const std::shared_ptr<Store> &store) {
    const QString identifier = store->identifier();
    onCacheQueue([&] {
        addStoreNeedingManifestUpdate(identifier);
        if (state() == LibraryComponentState::suspended)
            PreferencesLog::append([&] {
                return QStringLiteral("StoreManager received a store-changed notification for store ") + identifier
                    + QStringLiteral(" while suspended");
            });
    });
    if (state() == LibraryComponentState::suspended)
        return;

    const std::weak_ptr<StoreManager> weakSelf = weak_from_this();
    m_cacheQueue->async([weakSelf, store, identifier] {
        const std::shared_ptr<StoreManager> self = weakSelf.lock();
        // After tear-down the library may be gone: the store waits on the
        // pending list for the next launch.
        if (!self || self->state() >= LibraryComponentState::tearingDown)
            return;
        try {
            self->updateManifest(store, RevisionManagerUpdateContext());
            self->removeStoreNeedingManifestUpdate(identifier);
        } catch (...) {
            const platform::ErrorPointer error = caughtError();
            const std::optional<QUrl> url = store->root();
            ORVEX_LOG_ERROR(QStringLiteral("Failed to update the local manifest for the store at ")
                            + (url ? url->toString() : QStringLiteral("nil"))
                            + QStringLiteral(" after a store-changed notification due to error: ") + error->description()
                            + QLatin1Char('.'));
        }
    });
}

void StoreManager::storeWillChange(const QString &withIdentifier) {
    const std::weak_ptr<StoreManager> weakSelf = weak_from_this();
    m_cacheQueue->async([weakSelf, withIdentifier] {
        if (const std::shared_ptr<StoreManager> self = weakSelf.lock())
            self->addStoreNeedingManifestUpdate(withIdentifier);
    });
}

void StoreManager::addStoreNeedingManifestUpdate(const QString &withIdentifier) {
    requireCacheQueue("adding a store needing a manifest update");
    // A removal not written yet is dropped: the mark on disk stays, and when
    // it is there already the list is not written again.
    m_manifestUpdatedStores.remove(withIdentifier);
    platform::UserDefaults::standard().modifyAtomically(storesNeedingManifestUpdateKey(),
                                                        [&](const QVariant &current) -> QVariant {
                                                            QStringList list = stringList(current);
                                                            if (!list.contains(withIdentifier))
                                                                list.append(withIdentifier);
                                                            return list;
                                                        });
    Preferences::synchronize();
}

void StoreManager::removeStoreNeedingManifestUpdate(const QString &withIdentifier) {
    requireCacheQueue("removing a store needing a manifest update");
    // Removals wait for the work queued already, and are written together:
    // a download that updates the manifest of many stores writes the list
    // once, not once per store. A removal that a crash loses costs only a
    // manifest update at the next start; the mark itself is never dropped
    // before its store's manifest was updated.
    const bool wasEmpty = m_manifestUpdatedStores.isEmpty();
    m_manifestUpdatedStores.insert(withIdentifier);
    if (!wasEmpty)
        return;
    const std::weak_ptr<StoreManager> weakSelf = weak_from_this();
    m_cacheQueue->async([weakSelf] {
        if (const std::shared_ptr<StoreManager> self = weakSelf.lock())
            self->writeManifestUpdatedStores();
    });
}

void StoreManager::writeManifestUpdatedStores() {
    requireCacheQueue("writing the stores whose manifest was updated");
    if (m_manifestUpdatedStores.isEmpty())
        return;
    const QSet<QString> updated = std::exchange(m_manifestUpdatedStores, {});
    platform::UserDefaults::standard().modifyAtomically(storesNeedingManifestUpdateKey(),
                                                        [&](const QVariant &current) -> QVariant {
                                                            QStringList list = stringList(current);
                                                            const qsizetype removed = list.removeIf(
                                                                [&](const QString &identifier) {
                                                                    return updated.contains(identifier);
                                                                });
                                                            if (removed == 0)
                                                                return current;
                                                            return list;
                                                        });
}

void StoreManager::checkForStoresNeedingManifestUpdate() {
    const QVariant listed = platform::UserDefaults::standard().object(storesNeedingManifestUpdateKey());
    for (const QString &identifier : stringList(listed)) {
        try {
            const std::shared_ptr<Store> store = this->store(identifier, true);
            if (store) {
                onCacheQueue([&] {
                    store->syncNow();
                    updateManifest(store, RevisionManagerUpdateContext());
                });
            } else {
                ORVEX_LOG_ERROR(QStringLiteral("Failed to retrieve store with identifier for dirty store check: ")
                                + identifier);
            }
        } catch (...) {
            const platform::ErrorPointer error = caughtError();
            ORVEX_LOG_ERROR(dirtyStoreMessage(identifier, error->description()));
            continue;
        }
        onCacheQueue([&] { removeStoreNeedingManifestUpdate(identifier); });
    }
    onCacheQueue([&] { writeManifestUpdatedStores(); });
}

} // namespace ondrix
