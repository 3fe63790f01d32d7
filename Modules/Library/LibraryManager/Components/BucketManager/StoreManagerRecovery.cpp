// The store manager's answer to damaged files: a store whose database is
// empty, no database, or missing though its changes were recorded is moved
// aside, never started afresh over what is left of it; a damaged manifest is moved aside and made again from the
// stores, since everything in it comes from them.

#include "LibraryManager/Components/BucketManager/StoreManager.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include "Core/CaughtError.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "OrvexFoundation/Database/DamagedDatabaseFile.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {

const QString damagedPrefix = QStringLiteral(".damaged-");

} // namespace

void StoreManager::setDamagedStoreAside(const QString &identifier, const QUrl &url, const QString &reason) {
    requireCacheQueue("setting a damaged store aside");
    forgetCachedStore(identifier);
    m_storeURLsByStoreIdentifier.remove(identifier);

    // Hidden, so no listing registers it again, and unlike the files of a
    // deleted store never removed: what is left of the notes stays for a look.
    const QFileInfo entry(url.toLocalFile());
    const QString aside = entry.absolutePath() + QLatin1Char('/') + damagedPrefix
        + QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('-') + entry.fileName();
    const bool moved = QDir().rename(entry.absoluteFilePath(), aside);
    orvex::Log().error([&] {
        return QStringLiteral("The store ") + identifier + QStringLiteral(" is damaged (") + reason
            + (moved ? QStringLiteral("); its files were moved aside to ") + aside
                     : QStringLiteral("); its files could not be moved aside from ") + entry.absoluteFilePath())
            + QStringLiteral(" and it is no longer opened.");
    });
}

void StoreManager::requireDatabaseOfRecordedStore(const QString &identifier, const QUrl &url) {
    requireCacheQueue("checking a store's database");
    const QString database = url.toLocalFile() + QLatin1Char('/') + orvex::ChangeLogStore::databaseFileName();
    // A folder gone as a whole is a store deleted meanwhile, not a damaged one.
    if (!m_manifest || QFileInfo::exists(database) || !QFileInfo::exists(url.toLocalFile()))
        return;
    const QList<StoreManagerManifestEntry> entries = m_manifest->entries(
        ManifestQuery().require(identifier, rawValue(StoreManagerManifestEntryProperty::storeIdentifier)));
    const bool changesRecorded = std::any_of(entries.cbegin(), entries.cend(), [](const StoreManagerManifestEntry &entry) {
        return !entry.isPlaceholder() && !entry.isDeletedByUser();
    });
    if (!changesRecorded)
        return;   // a store new to this library: its database is made on opening
    const QString reason = database + QStringLiteral(" is missing, though changes of the store were recorded");
    setDamagedStoreAside(identifier, url, reason);
    throw orvex::ChangeLogStoreError(orvex::ChangeLogStoreError::Case::damagedDatabase, reason);
}

void StoreManager::openManifest(const QUrl &url) {
    try {
        m_manifest = std::make_unique<Manifest<StoreManagerManifestEntry>>(url, m_libraryManager);
        // Reading every entry finds damage inside the file too.
        (void)m_manifest->entries(ManifestQuery());
    } catch (const orvex::SQLiteError &error) {
        if (!orvex::isDamagedDatabaseError(error))
            throw;
        m_manifest.reset();
        const QString path = url.toLocalFile();
        const std::optional<QString> aside = orvex::setDamagedDatabaseFileAside(path);
        if (!aside)
            throw;
        orvex::Log().error([&] {
            return QStringLiteral("The store manifest ") + path + QStringLiteral(" is damaged (") + error.description()
                + QStringLiteral("); it was moved aside to ") + *aside
                + QStringLiteral(" and is made again from the store folders.");
        });
        m_manifest = std::make_unique<Manifest<StoreManagerManifestEntry>>(url, m_libraryManager);
        rebuildManifest();
    }
    m_manifest->setup();
}

void StoreManager::rebuildManifest() {
    Manifest<StoreManagerManifestEntry> &manifest = requireManifest();
    const QList<QString> identifiers = onCacheQueue([&] { return m_storeURLsByStoreIdentifier.keys(); });
    for (const QString &identifier : identifiers) {
        // Opened to be read, not loaded: a store that cannot be read is left
        // without entries, gets a placeholder, and start looks at it again.
        try {
            const std::shared_ptr<Store> store = onCacheQueue([&] { return storeOnCacheQueue(identifier, false); });
            if (!store)
                continue;
            const QMap<QString, qint64> timestamps = store->latestTimestampsByDevice();
            QList<StoreManagerManifestEntry> entries;
            for (auto entry = timestamps.cbegin(); entry != timestamps.cend(); ++entry)
                entries.append(StoreManagerManifestEntry(identifier, rawValue(store->type()), entry.key(),
                                                         orvex::Timestamp(entry.value()), false));
            manifest.insert(entries);
        } catch (...) {
            const platform::ErrorPointer error = caughtError();
            orvex::Log().error([&] {
                return QStringLiteral("Could not read the store ") + identifier
                    + QStringLiteral(" to make its manifest entries again: ") + error->description();
            });
        }
    }
}

} // namespace ondrix
