#include "LibraryManager/Components/BucketManager/Store.h"

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <mutex>
#include "LibraryManager/Components/BucketManager/StoreError.h"
#include "LibraryManager/Components/BucketManager/StoreNaming.h"
#include "LibraryManager/Models/SettingsParts/Device.h"
#include "OrvexFoundation/Caching/Cache.h"
#include "OrvexFoundation/Concurrency/SafeProperty.h"
#include "OrvexFoundation/Time/Timestamp.h"
#include "Platform/Values/Value.h"

namespace ondrix {

namespace {

/// How long a blob lookup by prefix is answered from the cache.
constexpr std::chrono::seconds blobLookupStaleness(600);

/// The checked entry of a store location: its identifier and type.
StoreNaming::Entry entryOf(const QUrl &root) {
    const QString path = root.isLocalFile() ? QDir::cleanPath(root.toLocalFile()) : QString();
    const std::optional<StoreNaming::Entry> entry =
        path.isEmpty() ? std::nullopt : StoreNaming::entry(QFileInfo(path).fileName());
    if (!entry)
        throw StoreError(StoreError::Case::invalidStoreLocation, root.toString());
    return *entry;
}

} // namespace

struct Store::Private {
    Private() : absolutePathsByBlobPrefix(blobLookupStaleness, platform::Clock::shared()) {}

    /// Empties the blob lookup cache, and keeps lookups that were under way
    /// from putting back what they read before the change.
    void forgetBlobPaths() {
        const std::lock_guard lock(blobCacheMutex);
        ++blobGeneration;
        absolutePathsByBlobPrefix.purgeAllEntries();
    }

    [[nodiscard]] quint64 currentBlobGeneration() const {
        const std::lock_guard lock(blobCacheMutex);
        return blobGeneration;
    }

    /// Keeps what a lookup read, unless a blob changed since it began.
    void rememberBlobPaths(const QStringList &paths, const QString &prefix, quint64 generationAtLookup) {
        const std::lock_guard lock(blobCacheMutex);
        if (generationAtLookup == blobGeneration)
            absolutePathsByBlobPrefix.setValue(paths, prefix);
    }

    orvex::SafeProperty<std::optional<Device>> device;
    orvex::Cache<QString, QStringList> absolutePathsByBlobPrefix;
    mutable std::mutex blobCacheMutex;
    quint64 blobGeneration = 0;
    BlobImportObserver blobImportObserver;
    std::mutex blobImportObserverMutex;
};

void Store::setBlobImportObserver(BlobImportObserver observer) {
    const std::lock_guard lock(d->blobImportObserverMutex);
    d->blobImportObserver = std::move(observer);
}

void Store::noteBlobImport(const QString &blobFilename) {
    BlobImportObserver observer;
    {
        const std::lock_guard lock(d->blobImportObserverMutex);
        observer = d->blobImportObserver;
    }
    if (observer)
        observer(blobFilename);
}

Store::Store() : Store(newRecordIdentifier(), StoreType::document) {}

Store::Store(const QString &identifier, StoreType type)
    : orvex::ChangeLogStore(std::nullopt, QString()),
      m_identifier(identifier),
      m_type(type),
      d(std::make_unique<Private>()) {
    setValueCacheEnabled(false);
    setFileCoordinationEnabled(false);
}

Store::Store(const QUrl &root, const std::optional<Device> &device) : Store(entryOf(root), root, device) {}

Store::Store(const StoreNaming::Entry &entry, const QUrl &root, const std::optional<Device> &device)
    : orvex::ChangeLogStore(root, device ? device->identifier() : QString()),
      m_identifier(entry.identifier),
      m_type(entry.type),
      d(std::make_unique<Private>()) {
    d->device.setValue(device);
    setValueCacheEnabled(false);
    setFileCoordinationEnabled(false);
}

Store::~Store() = default;

std::optional<Device> Store::device() const {
    return d->device.value();
}

void Store::setDevice(const std::optional<Device> &device) {
    d->device.setValue(device);
}

StorageType Store::storageType() const {
    return isInMemory() ? StorageType::inMemory : StorageType::onDisk;
}

QVariantMap Store::changes(orvex::Timestamp since) {
    const QList<orvex::ChangeRecord> records = fetchChangesSinceTimestamp(since.numberValue());
    QVariantMap result;
    // Records come oldest first: the first one met from the end is a key's latest.
    for (auto record = records.crbegin(); record != records.crend(); ++record) {
        if (result.contains(record->key()))
            continue;
        result.insert(record->key(), record->hasPropertyList() ? record->propertyList() : platform::nullValue());
    }
    return result;
}

QStringList Store::absolutePathsForBlobsWithPrefix(const QString &prefix) {
    if (std::optional<QStringList> cached = d->absolutePathsByBlobPrefix.value(prefix))
        return *cached;
    const quint64 generation = d->currentBlobGeneration();
    const QStringList paths = orvex::ChangeLogStore::absolutePathsForBlobsWithPrefix(prefix);
    // A miss is not kept: a blob that arrives through another store object
    // (another process, a sync) must not stay invisible for ten minutes.
    if (!paths.isEmpty())
        d->rememberBlobPaths(paths, prefix, generation);
    return paths;
}

// The cache is emptied before the change, and again after it, so that a
// lookup running alongside cannot keep a list from before the change.
void Store::writeBlobFromPath(const QString &sourcePath, const QString &toPath) {
    d->forgetBlobPaths();
    try {
        orvex::ChangeLogStore::writeBlobFromPath(sourcePath, toPath);
    } catch (...) {
        d->forgetBlobPaths();
        throw;
    }
    d->forgetBlobPaths();
}

void Store::deleteBlobAtPath(const QString &relativePath) {
    d->forgetBlobPaths();
    try {
        orvex::ChangeLogStore::deleteBlobAtPath(relativePath);
    } catch (...) {
        d->forgetBlobPaths();
        throw;
    }
    d->forgetBlobPaths();
}

} // namespace ondrix
