#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>
#include "OrvexFoundation/Concurrency/ConcurrentMap.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "OrvexFoundation/KeyValueStore/BlobFolder.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogWriteCount.h"
#include "OrvexFoundation/KeyValueStore/HybridLogicalClock.h"
#include "OrvexFoundation/KeyValueStore/NewStoreFileHold.h"
#include "OrvexFoundation/KeyValueStore/OpenDatabaseLimit.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Time/Timestamp.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueCbor.h"

namespace orvex {

namespace {

using Case = ChangeLogStoreError::Case;
using detail::EncodedChange;

/// Deeper values would not decode again (the value reader stops at 512
/// levels, and an attributed string adds levels of its own).
constexpr int maximumValueDepth = 256;

bool isStable(const QUrl &url) {
    return url.isEmpty() || (url.isValid() && QCborValue::fromCbor(QCborValue(url).toCbor()).toUrl() == url);
}

/// Whether a value comes back from its stored form as it went in. The CBOR
/// writer leaves out what it cannot write, which in a store would be a value
/// silently lost.
bool isStorable(const QVariant &value, int depth = 0) {
    if (depth > maximumValueDepth)
        return false;
    switch (platform::valueFamily(value)) {
    case platform::ValueFamily::absent:
    case platform::ValueFamily::null:
    case platform::ValueFamily::boolean:
    case platform::ValueFamily::number:
    case platform::ValueFamily::string:
    case platform::ValueFamily::data:
    case platform::ValueFamily::date:
    case platform::ValueFamily::uuid:
    // Stored whole in the value layer's own form, which by design keeps no
    // runtime-only attribute objects.
    case platform::ValueFamily::attributedString:
        return true;
    case platform::ValueFamily::url:
        return isStable(value.toUrl());
    case platform::ValueFamily::list: {
        if (value.typeId() == QMetaType::QStringList)
            return true;
        const QVariantList list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), [&](const QVariant &element) { return isStorable(element, depth + 1); });
    }
    case platform::ValueFamily::map: {
        if (value.typeId() == QMetaType::QVariantHash) {
            const QVariantHash hash = value.toHash();
            return std::all_of(hash.cbegin(), hash.cend(), [&](const QVariant &element) { return isStorable(element, depth + 1); });
        }
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), [&](const QVariant &element) { return isStorable(element, depth + 1); });
    }
    case platform::ValueFamily::identity:
    case platform::ValueFamily::other:
        return false;
    }
    return false;
}

EncodedChange encodedChange(const QString &key, const QVariant &value, qint64 timestamp = 0) {
    if (!key.isValidUtf16())
        throw ChangeLogStoreError(Case::invalidKey, QStringLiteral("the key \"%1\" holds a broken surrogate pair").arg(key));
    if (!isStorable(value))
        throw ChangeLogStoreError(Case::invalidValue, key + QStringLiteral(": ") + platform::valueDescription(value));
    const bool noValue = !value.isValid() || platform::isNullValue(value);
    return EncodedChange{key, noValue ? QByteArray() : platform::encodeValue(value), timestamp};
}

/// The positions of `entries` in order of keys, equal keys in the order
/// listed. Positions are ordered rather than the entries themselves, which
/// are costlier to move. A save lists each record's entries together and in
/// order (they come from the record's dictionary), so the list is usually a
/// series of ascending runs that do not overlap: those are only put in order
/// of their first keys, and the whole list is sorted only when they overlap.
std::vector<qsizetype> keyOrder(const QList<ChangeLogStore::Entry> &entries) {
    const auto key = [&](qsizetype position) -> const QString & { return entries.at(position).first; };
    std::vector<qsizetype> runStarts{0};
    for (qsizetype position = 1; position < entries.size(); ++position) {
        if (key(position).compare(key(position - 1)) < 0)
            runStarts.push_back(position);
    }
    const auto runEnd = [&](size_t run) { return run + 1 < runStarts.size() ? runStarts[run + 1] : entries.size(); };
    std::vector<size_t> runs(runStarts.size());
    std::iota(runs.begin(), runs.end(), size_t(0));
    std::sort(runs.begin(), runs.end(), [&](size_t left, size_t right) {
        return key(runStarts[left]).compare(key(runStarts[right])) < 0;
    });
    bool overlap = false;
    for (size_t place = 1; place < runs.size() && !overlap; ++place)
        overlap = key(runEnd(runs[place - 1]) - 1).compare(key(runStarts[runs[place]])) >= 0;

    std::vector<qsizetype> order;
    order.reserve(size_t(entries.size()));
    if (!overlap) {
        for (const size_t run : runs) {
            for (qsizetype position = runStarts[run]; position < runEnd(run); ++position)
                order.push_back(position);
        }
        return order;
    }
    order.resize(size_t(entries.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&](qsizetype left, qsizetype right) {
        const int compared = key(left).compare(key(right));
        return compared != 0 ? compared < 0 : left < right;
    });
    return order;
}

/// Saves of fewer entries encode on the calling thread: below this,
/// starting helper threads costs more than the encoding they share.
constexpr size_t encodeInSlicesFrom = 4096;
constexpr size_t encodeSlice = 2048;

/// The entries at `positions` encoded, in that order. A large save (an
/// import writes a hundred thousand entries at once) encodes in slices on a
/// few threads: encoding needs nothing but the value. Of entries that cannot
/// be stored, the first in order is reported, as one by one.
QList<EncodedChange> encodedChanges(const QList<ChangeLogStore::Entry> &entries, const std::vector<qsizetype> &positions) {
    const size_t slice = positions.size() < encodeInSlicesFrom ? positions.size() : encodeSlice;
    return concurrentMapInSlices<QList<EncodedChange>>(positions.size(), slice, [&](size_t place) {
        const ChangeLogStore::Entry &entry = entries.at(positions[place]);
        return encodedChange(entry.first, entry.second);
    });
}

} // namespace

class ChangeLogStore::State final : public detail::OpenDatabaseOwner, public std::enable_shared_from_this<State> {
public:
    bool tryCloseForLimit() override {
        std::unique_lock lock(mutex, std::try_to_lock);
        // The thread holding a batch may reach here for another store: its
        // own open transaction must stay.
        if (!lock.owns_lock() || batchDepth > 0)
            return false;
        database.reset();
        return true;
    }

    /// Runs `work` on the open database; the caller holds `mutex`.
    template <typename Work>
    decltype(auto) use(Work &&work) {
        try {
            return work(open());
        } catch (const SQLiteError &error) {
            // Whatever went wrong (a replaced or damaged file, a full disk), a
            // fresh connection on the next use is the best chance to recover.
            close();
            ChangeLogStoreError failure(Case::databaseFailure, databasePath() + QStringLiteral(": ") + error.description());
            failure.setUnderlyingError(std::make_shared<SQLiteError>(error));
            throw failure;
        }
    }

    detail::ChangeLogDatabase &open() {
        if (!database) {
            if (location) {
                const QFileInfo folder(folderPath);
                if ((folder.exists() && !folder.isDir()) || !QDir().mkpath(folderPath))
                    throw ChangeLogStoreError(Case::invalidLocation, QStringLiteral("cannot make the folder ") + folderPath);
                // Made afresh, a store that was here would lose everything
                // silently; only a store never opened yet is made here.
                if (hasOpened && !QFileInfo::exists(databasePath()))
                    throw ChangeLogStoreError(Case::damagedDatabase, databasePath() + QStringLiteral(" is gone"));
            }
            database = std::make_unique<detail::ChangeLogDatabase>(databasePath());
            hasOpened = true;
            if (!seenSequence)
                seenSequence = database->latestSequence();
        }
        // In-memory databases are never closed for the limit: closing would
        // lose their content.
        if (location)
            detail::OpenDatabaseLimit::shared().noteUse(shared_from_this());
        return *database;
    }

    void close() {
        if (!location)
            return;
        // Closing would roll an open batch back behind its owner's back; the
        // batch closes the database when it ends.
        if (batchDepth > 0) {
            closeWhenBatchEnds = true;
            return;
        }
        database.reset();
        detail::OpenDatabaseLimit::shared().noteClosed(this);
    }

    [[nodiscard]] QString databasePath() const {
        return location ? folderPath + QLatin1Char('/') + databaseFileName() : QStringLiteral(":memory:");
    }

    detail::BlobFolder blobFolder() {
        if (location)
            return detail::BlobFolder(folderPath + QLatin1Char('/') + blobFolderName());
        if (!memoryBlobFolder) {
            memoryBlobFolder = std::make_unique<QTemporaryDir>();
            if (!memoryBlobFolder->isValid())
                throw ChangeLogStoreError(Case::blobFailure, QStringLiteral("no temporary folder for the blobs"));
        }
        return detail::BlobFolder(memoryBlobFolder->path());
    }

    /// After a write: when the store had seen every change before it, it has
    /// seen every change up to it.
    void noteWrite(const detail::ChangeLogWrite &write) {
        if (seenSequence == write.sequenceBefore)
            seenSequence = write.sequenceAfter;
    }

    /// Recursive so that the thread holding a batch can go on calling the
    /// store while every other thread waits for the batch to end.
    mutable std::recursive_mutex mutex;
    std::optional<QUrl> location;
    QString folderPath;
    QString deviceIdentifier;
    bool loaded = false;
    /// Whether the database was opened once: it is never made again.
    bool hasOpened = false;
    bool valueCacheEnabled = true;
    bool fileCoordinationEnabled = true;
    std::unique_ptr<detail::ChangeLogDatabase> database;
    /// The newest change number this object has taken in; `syncNow` reports
    /// the keys of newer ones. Kept while the database is closed.
    std::optional<qint64> seenSequence;
    std::unique_ptr<QTemporaryDir> memoryBlobFolder;
    HybridLogicalClock clock;
    /// Open batches of the thread holding `mutex`; 0 outside a batch.
    int batchDepth = 0;
    /// The keys written in the open batches, posted when the outermost commits.
    QStringList batchKeys;
    bool closeWhenBatchEnds = false;
    /// Live `FoldDeferral`s of the store.
    int foldDeferrals = 0;

    [[nodiscard]] detail::ChangeLogDatabase::Fold foldTiming() const {
        return foldDeferrals > 0 ? detail::ChangeLogDatabase::Fold::deferred
                                 : detail::ChangeLogDatabase::Fold::whenBatchWaits;
    }
};

struct ChangeLogStore::Batch::Scope {
    ChangeLogStore *store = nullptr;
    std::shared_ptr<State> state;
    std::unique_lock<std::recursive_mutex> lock;
    std::unique_ptr<SQLiteDatabase::Transaction> transaction;
    /// Where this level began, for its roll-back: sequence numbers of
    /// rolled-back changes are handed out again.
    qsizetype keysMark = 0;
    std::optional<qint64> sequenceMark;
    bool finished = false;

    /// Leaves this level; at the outermost one, closes what was asked to
    /// close meanwhile and gives the keys to post.
    QStringList leave() {
        finished = true;
        --state->batchDepth;
        if (state->batchDepth > 0)
            return {};
        if (std::exchange(state->closeWhenBatchEnds, false))
            state->close();
        return std::exchange(state->batchKeys, {});
    }
};

ChangeLogStore::Batch::Batch(ChangeLogStore &store) : m_scope(std::make_unique<Scope>()) {
    Scope &scope = *m_scope;
    scope.store = &store;
    scope.state = store.d;
    scope.lock = std::unique_lock(store.d->mutex);
    State &state = *scope.state;
    scope.transaction = state.use([](detail::ChangeLogDatabase &database) { return database.beginTransaction(); });
    scope.keysMark = state.batchKeys.size();
    scope.sequenceMark = state.seenSequence;
    ++state.batchDepth;
}

ChangeLogStore::Batch::~Batch() {
    Scope &scope = *m_scope;
    if (scope.finished)
        return;
    scope.transaction.reset();   // rolls back; never throws
    State &state = *scope.state;
    state.batchKeys.resize(scope.keysMark);
    state.seenSequence = scope.sequenceMark;
    (void)scope.leave();
}

void ChangeLogStore::Batch::commit() {
    Scope &scope = *m_scope;
    if (scope.finished)
        return;
    scope.state->use([&](detail::ChangeLogDatabase &) { scope.transaction->commit(); });
    scope.transaction.reset();
    if (scope.state->batchDepth == 1)
        scope.state->use([](detail::ChangeLogDatabase &database) { database.shrinkLogWhenLarge(); });
    const QStringList keys = scope.leave();
    scope.lock.unlock();
    if (!keys.isEmpty())
        scope.store->postDidChange(keys);
}

ChangeLogStore::FoldDeferral::FoldDeferral(ChangeLogStore &store) : m_state(store.d) {
    std::lock_guard lock(m_state->mutex);
    ++m_state->foldDeferrals;
}

ChangeLogStore::FoldDeferral::~FoldDeferral() {
    State &state = *m_state;
    std::lock_guard lock(state.mutex);
    // A store torn down meanwhile folds on its next read instead.
    if (--state.foldDeferrals > 0 || (!state.database && !state.loaded))
        return;
    try {
        state.use([&](detail::ChangeLogDatabase &database) {
            database.foldWhenBatchWaits();
            if (state.batchDepth == 0)
                database.shrinkLogWhenLarge();
        });
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Leaving the index of latest changes of ") + state.databasePath() +
                        QStringLiteral(" to the next read: ") + QString::fromUtf8(error.what()));
    }
}

bool ChangeLogStore::isInBatch() const {
    std::lock_guard lock(d->mutex);
    return d->batchDepth > 0;
}

QString ChangeLogStore::didChangeNotification() { return QStringLiteral("ChangeLogStoreDidChangeNotification"); }
QString ChangeLogStore::changedKeysKey() { return QStringLiteral("changedKeys"); }
QString ChangeLogStore::databaseFileName() { return QStringLiteral("ChangeLog.sqlite"); }

std::optional<bool> ChangeLogStore::hasChangesAfterEarlierRead(const QString &folder, qint64 since,
                                                               qint64 certainlyReadThrough, qint64 readThroughSequence) {
    return detail::ChangeLogDatabase::fileHasChangesAfterEarlierRead(folder + QLatin1Char('/') + databaseFileName(),
                                                                     since, certainlyReadThrough, readThroughSequence);
}
std::optional<QString> ChangeLogStore::settledWriteMark(const QString &folder) {
    return detail::ChangeLogWriteCount::settledMark(folder + QLatin1Char('/') + databaseFileName());
}
void ChangeLogStore::keepConnectionsOfFileLooks(bool keep) {
    detail::ChangeLogDatabase::keepConnectionsOfFileLooks(keep);
}
QString ChangeLogStore::blobFolderName() { return QStringLiteral("blobs"); }

ChangeLogStore::ChangeLogStore(const std::optional<QUrl> &location, const QString &deviceIdentifier)
    : d(std::make_shared<State>()) {
    if (location) {
        if (!location->isLocalFile() || location->toLocalFile().isEmpty())
            throw ChangeLogStoreError(Case::invalidLocation, location->toString());
        d->location = location;
        d->folderPath = QDir::cleanPath(QFileInfo(location->toLocalFile()).absoluteFilePath());
    }
    d->deviceIdentifier = deviceIdentifier;
}

ChangeLogStore::~ChangeLogStore() {
    std::lock_guard lock(d->mutex);
    d->close();
}

bool ChangeLogStore::isValueCacheEnabled() const {
    std::lock_guard lock(d->mutex);
    return d->valueCacheEnabled;
}

void ChangeLogStore::setValueCacheEnabled(bool enabled) {
    std::lock_guard lock(d->mutex);
    d->valueCacheEnabled = enabled;
}

bool ChangeLogStore::isFileCoordinationEnabled() const {
    std::lock_guard lock(d->mutex);
    return d->fileCoordinationEnabled;
}

void ChangeLogStore::setFileCoordinationEnabled(bool enabled) {
    std::lock_guard lock(d->mutex);
    d->fileCoordinationEnabled = enabled;
}

bool ChangeLogStore::isInMemory() const { return !d->location; }

std::optional<QUrl> ChangeLogStore::location() const { return d->location; }

QString ChangeLogStore::deviceIdentifier() const { return d->deviceIdentifier; }

bool ChangeLogStore::isLoaded() const {
    std::lock_guard lock(d->mutex);
    return d->loaded;
}

void ChangeLogStore::loadNow() {
    std::lock_guard lock(d->mutex);
    d->use([](detail::ChangeLogDatabase &) {});
    d->loaded = true;
}

void ChangeLogStore::syncNow() {
    QStringList keys;
    {
        std::lock_guard lock(d->mutex);
        d->use([&](detail::ChangeLogDatabase &database) {
            if (!database.othersMayHaveWritten())
                return;
            const qint64 latest = database.latestSequence();
            if (latest <= *d->seenSequence)
                return;
            keys = database.keysChangedAfter(*d->seenSequence, latest);
            d->seenSequence = latest;
        });
        if (d->batchDepth > 0) {
            d->batchKeys.append(std::exchange(keys, {}));
            return;
        }
    }
    if (!keys.isEmpty())
        postDidChange(keys);
}

void ChangeLogStore::saveNow() {
    // Writes are committed as they are made; taking the lock waits for those
    // under way on other threads.
    std::lock_guard lock(d->mutex);
}

void ChangeLogStore::waitUntilFinished() {
    std::lock_guard lock(d->mutex);
}

void ChangeLogStore::closeDatabaseNow() {
    std::lock_guard lock(d->mutex);
    d->close();
}

void ChangeLogStore::tearDownNow() {
    std::lock_guard lock(d->mutex);
    d->close();
    d->loaded = false;
}

QMap<QString, qint64> ChangeLogStore::latestTimestampsByDevice() {
    std::lock_guard lock(d->mutex);
    return d->use([](detail::ChangeLogDatabase &database) { return database.latestTimestampsByDevice(); });
}

QStringList ChangeLogStore::foreignDeviceIdentifiers() {
    QStringList identifiers = latestTimestampsByDevice().keys();
    identifiers.removeAll(d->deviceIdentifier);
    return identifiers;
}

QList<ChangeRecord> ChangeLogStore::fetchChangesSinceTimestamp(qint64 timestamp) {
    std::lock_guard lock(d->mutex);
    return d->use([&](detail::ChangeLogDatabase &database) { return database.changesSince(timestamp); });
}

qint64 ChangeLogStore::latestSequence() {
    std::lock_guard lock(d->mutex);
    return d->use([](detail::ChangeLogDatabase &database) { return database.latestSequence(); });
}

ChangeLogStore::ChangesRead ChangeLogStore::fetchChangesAfterEarlierRead(qint64 since, qint64 certainlyReadThrough,
                                                                          qint64 readThroughSequence) {
    std::lock_guard lock(d->mutex);
    return d->use([&](detail::ChangeLogDatabase &database) {
        detail::ChangeLogDatabase::ChangesRead read =
            database.changesAfterEarlierRead(since, certainlyReadThrough, readThroughSequence);
        return ChangesRead{std::move(read.records), read.throughSequence};
    });
}

QList<ChangeRecord> ChangeLogStore::fetchChangesForDeviceIdentifier(const QString &deviceIdentifier,
                                                                    qint64 sinceTimestamp) {
    std::lock_guard lock(d->mutex);
    return d->use(
        [&](detail::ChangeLogDatabase &database) { return database.changesSince(sinceTimestamp, deviceIdentifier); });
}

QList<ChangeRecord> ChangeLogStore::fetchChangesForDeviceIdentifier(const QString &deviceIdentifier,
                                                                    qint64 fromTimestamp, qint64 toTimestamp) {
    std::lock_guard lock(d->mutex);
    return d->use([&](detail::ChangeLogDatabase &database) {
        return database.changesBetween(fromTimestamp, toTimestamp, deviceIdentifier);
    });
}

QList<qint64> ChangeLogStore::fetchChangeTimestampsForDeviceIdentifier(const QString &deviceIdentifier,
                                                                       qint64 sinceTimestamp) {
    std::lock_guard lock(d->mutex);
    return d->use([&](detail::ChangeLogDatabase &database) {
        return database.changeTimestampsSince(sinceTimestamp, deviceIdentifier);
    });
}

QList<ChangeRecord> ChangeLogStore::fetchMostRecentChangesMatchingKeyPrefix(
    const QString &prefix, const std::optional<QString> &deviceIdentifier) {
    if (!prefix.isValidUtf16())
        return {};   // no stored key holds a broken surrogate pair
    std::lock_guard lock(d->mutex);
    return d->use(
        [&](detail::ChangeLogDatabase &database) { return database.mostRecentChanges(prefix, deviceIdentifier); });
}

qint64 ChangeLogStore::setEntriesFromDictionary(const QVariantMap &dictionary) {
    if (dictionary.isEmpty())
        return 0;
    QList<EncodedChange> entries;
    entries.reserve(dictionary.size());
    for (auto entry = dictionary.cbegin(); entry != dictionary.cend(); ++entry)
        entries.append(encodedChange(entry.key(), entry.value()));
    return writeEntries(entries).timestamp;
}

qint64 ChangeLogStore::setEntries(QList<Entry> entries) {
    return setEntriesNumbered(std::move(entries)).timestamp;
}

ChangeLogStore::EntriesWritten ChangeLogStore::setEntriesNumbered(QList<Entry> entries) {
    if (entries.isEmpty())
        return {};
    // In the order a dictionary of them would list them, so the rows and
    // their change numbers come out as with `setEntriesFromDictionary`.
    const std::vector<qsizetype> order = keyOrder(entries);
    std::vector<qsizetype> kept;   // positions in `entries`, in key order
    kept.reserve(order.size());
    for (size_t place = 0; place < order.size(); ++place) {
        if (place + 1 < order.size() && entries.at(order[place + 1]).first == entries.at(order[place]).first)
            continue;   // a later entry of the key replaces this one
        kept.push_back(order[place]);
    }
    return writeEntries(encodedChanges(entries, kept));
}

ChangeLogStore::EntriesWritten ChangeLogStore::writeEntries(const QList<EncodedChange> &entries) {
    detail::ChangeLogWrite write;
    {
        std::lock_guard lock(d->mutex);
        write = d->use([&](detail::ChangeLogDatabase &database) {
            return database.setEntries(d->deviceIdentifier, entries, d->clock, d->foldTiming());
        });
        d->noteWrite(write);
        if (d->batchDepth > 0) {
            d->batchKeys.append(write.keys);
            return EntriesWritten{write.timestamp, write.sequenceBefore, write.sequenceAfter};
        }
        d->use([](detail::ChangeLogDatabase &database) { database.shrinkLogWhenLarge(); });
    }
    postDidChange(write.keys);
    return EntriesWritten{write.timestamp, write.sequenceBefore, write.sequenceAfter};
}

namespace detail {

/// Another device's changes encoded for appending. Encoding needs nothing of
/// the store: a long list (a store's first download) is encoded in slices on
/// a few threads. The first bad change in the list's order is the one
/// reported.
QList<EncodedChange> encodedAppendedChanges(const QList<ChangeRecord> &changes) {
    constexpr std::size_t slice = 256;
    return concurrentMapInSlices<QList<EncodedChange>>(std::size_t(changes.size()), slice, [&changes](std::size_t position) {
        const ChangeRecord &change = changes.at(qsizetype(position));
        if (change.timestamp() < -Timestamp::maximumMagnitude ||
            change.timestamp() > HybridLogicalClock::latestAcceptableTimestamp)
            throw ChangeLogStoreError(Case::invalidRecord, change.description());
        return encodedChange(change.key(), change.propertyList(), change.timestamp());
    });
}

} // namespace detail

int ChangeLogStore::removeLeftoversOfMaking(const QUrl &storesFolder) {
    if (!storesFolder.isLocalFile() || storesFolder.toLocalFile().isEmpty())
        return 0;
    return detail::removeLeftoverNewStoreFiles(QDir::cleanPath(storesFolder.toLocalFile()), databaseFileName());
}

bool ChangeLogStore::makeWithChanges(const QUrl &location,
                                     const QList<std::pair<QString, QList<ChangeRecord>>> &changesByDevice) {
    if (!location.isLocalFile() || location.toLocalFile().isEmpty())
        throw ChangeLogStoreError(Case::invalidLocation, location.toString());
    const QString folder = QDir::cleanPath(QFileInfo(location.toLocalFile()).absoluteFilePath());
    QList<std::pair<QString, QList<EncodedChange>>> encoded;
    encoded.reserve(changesByDevice.size());
    for (const auto &[device, changes] : changesByDevice)
        encoded.append({device, detail::encodedAppendedChanges(changes)});
    const QFileInfo info(folder);
    if ((info.exists() && !info.isDir()) || !QDir().mkpath(folder))
        throw ChangeLogStoreError(Case::invalidLocation, QStringLiteral("cannot make the folder ") + folder);
    try {
        return detail::ChangeLogDatabase::makeFileWithChanges(folder + QLatin1Char('/') + databaseFileName(), encoded);
    } catch (const SQLiteError &error) {
        ChangeLogStoreError failure(Case::databaseFailure, folder + QStringLiteral(": ") + error.description());
        failure.setUnderlyingError(std::make_shared<SQLiteError>(error));
        throw failure;
    }
}

void ChangeLogStore::appendChanges(const QList<ChangeRecord> &changes, const QString &deviceIdentifier) {
    // The first bad change in the list's order is the one reported, and
    // nothing is written.
    const QList<EncodedChange> encoded = detail::encodedAppendedChanges(changes);
    if (encoded.isEmpty())
        return;
    detail::ChangeLogWrite write;
    {
        std::lock_guard lock(d->mutex);
        write = d->use([&](detail::ChangeLogDatabase &database) {
            return database.appendChanges(deviceIdentifier, encoded, d->foldTiming());
        });
        d->noteWrite(write);
        if (d->batchDepth > 0) {
            d->batchKeys.append(write.keys);
            return;
        }
        d->use([](detail::ChangeLogDatabase &database) { database.shrinkLogWhenLarge(); });
    }
    if (!write.keys.isEmpty())
        postDidChange(write.keys);
}

bool ChangeLogStore::isValidBlobPath(const QString &relativePath) {
    return detail::BlobFolder::isValidBlobPath(relativePath);
}

std::optional<QString> ChangeLogStore::absolutePathForBlobAtPath(const QString &relativePath) {
    const detail::BlobFolder folder = [&] {
        std::lock_guard lock(d->mutex);
        return d->blobFolder();
    }();
    return folder.absolutePath(relativePath);
}

QStringList ChangeLogStore::absolutePathsForBlobsWithPrefix(const QString &prefix) {
    const detail::BlobFolder folder = [&] {
        std::lock_guard lock(d->mutex);
        return d->blobFolder();
    }();
    return folder.absolutePathsWithPrefix(prefix);
}

void ChangeLogStore::writeBlobFromPath(const QString &sourcePath, const QString &toPath) {
    const detail::BlobFolder folder = [&] {
        std::lock_guard lock(d->mutex);
        return d->blobFolder();
    }();
    folder.write(sourcePath, toPath);
}

void ChangeLogStore::deleteBlobAtPath(const QString &relativePath) {
    const detail::BlobFolder folder = [&] {
        std::lock_guard lock(d->mutex);
        return d->blobFolder();
    }();
    folder.remove(relativePath);
}

QByteArray ChangeLogStore::blobDataAtPath(const QString &relativePath) {
    const detail::BlobFolder folder = [&] {
        std::lock_guard lock(d->mutex);
        return d->blobFolder();
    }();
    return folder.read(relativePath);
}

void ChangeLogStore::enumerateBlobIdentifiers(const std::function<void(const QString &)> &block) {
    const detail::BlobFolder folder = [&] {
        std::lock_guard lock(d->mutex);
        return d->blobFolder();
    }();
    folder.enumerateBlobPaths(block);
}

int ChangeLogStore::maximumOpenDatabaseCount() { return detail::OpenDatabaseLimit::shared().maximumCount(); }

void ChangeLogStore::setMaximumOpenDatabaseCount(int count) {
    detail::OpenDatabaseLimit::shared().setMaximumCount(count);
}

bool ChangeLogStore::isDatabaseOpen() const {
    std::lock_guard lock(d->mutex);
    return d->database != nullptr;
}

void ChangeLogStore::postDidChange(const QStringList &keys) {
    // The change is committed: an observer's failure must not make the
    // write look failed to its caller.
    try {
        platform::NotificationCenter::defaultCenter().post(didChangeNotification(),
                                                            static_cast<const ChangeLogStore *>(this),
                                                            QVariantMap{{changedKeysKey(), keys}});
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("An observer of a store change failed: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace orvex
