#include <QMap>
#include <algorithm>
#include <exception>
#include <future>
#include <numeric>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>
#include "LibraryManager/Services/UIDatabase/UIDatabaseLog.h"
#include "LibraryManager/Components/BucketManager/NoteWriter.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObjects.h"
#include "OrvexFoundation/Database/SQLiteCommitGate.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/Time/TimestampRange.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace ondrix {

namespace {

/// Store identifier → records in the order found: everything one save
/// writes. Of entries with one key, the store records the last.
using EntryTable = QMap<QString, QList<NoteWriter::RecordEntries>>;

/// The model type name of the record keys in the stores; the alias entity
/// carries a different name in the database.
QString recordTypeName(const orvex::ManagedObject &object) {
    const QString name = object.entityName();
    return name;
}

QString stringValue(const orvex::ManagedObject &object, const QString &key) {
    const QVariant value = object.value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    const QVariant committed = object.committedValue(key);
    return committed.typeId() == QMetaType::QString ? committed.toString() : QString();
}

void addStoreEntries(const QVariantMap &properties, const orvex::ManagedObject &object, const QString &storeIdentifier,
                     EntryTable &table) {
    table[storeIdentifier].append({recordTypeName(object), stringValue(object, QStringLiteral("identifier")), properties});
}

/// A save of at least this many store entries (an import's batch of
/// hundreds of notes) writes its stores on a thread of their own while the
/// database takes its rows; smaller saves write them first, which costs
/// less than the thread.
constexpr qsizetype storeWritesOnTheirOwnFrom = 10'000;

/// One store's entries for the save, and what writing them did.
struct UIDatabaseStoreWrite {
    QString identifier;
    std::shared_ptr<Store> store;
    QList<NoteWriter::RecordEntries> records;
    NoteWriter::NumberedWrite written{};
};

} // namespace

/// The stores of one large save, written one after another on a thread of
/// their own. The database's commit waits for them at a gate and is rolled
/// back when they failed, so the database never holds a save its stores do
/// not, as when the stores are written first.
struct UIDatabase::StoreWritesUnderWay {
    QList<UIDatabaseStoreWrite> writes;
    qsizetype writtenCount = 0;   // the writes that succeeded, from the first
    std::exception_ptr error;
    std::shared_future<void> ended;
    std::thread thread;
    std::unique_ptr<orvex::SQLiteCommitGate> gate;

    ~StoreWritesUnderWay() {
        if (thread.joinable())
            thread.join();
    }

    void run(std::promise<void> &end) {
        try {
            for (UIDatabaseStoreWrite &write : writes) {
                write.written = NoteWriter::writeNumberedEntries(*write.store, std::exchange(write.records, {}));
                ++writtenCount;
            }
        } catch (...) {
            error = std::current_exception();
        }
        end.set_value();
    }
};

void UIDatabase::finishStoreWrites() {
    const std::shared_ptr<StoreWritesUnderWay> underWay = std::exchange(m_storeWritesUnderWay, nullptr);
    if (!underWay)
        return;
    if (underWay->thread.joinable())
        underWay->thread.join();
    m_store->withDatabase([&](orvex::SQLiteDatabase &) { underWay->gate.reset(); });
    // Recorded as far as they went, as when the stores are written first.
    QVariantMap applied;
    for (qsizetype index = 0; index < underWay->writtenCount; ++index) {
        const UIDatabaseStoreWrite &write = underWay->writes.at(index);
        const orvex::Timestamp timestamp(write.written.timestamp);
        if (write.written.sequenceAfter > write.written.sequenceBefore)
            m_ownStoreWrites.insert(write.identifier,
                                    {write.written.timestamp, write.written.sequenceBefore, write.written.sequenceAfter});
        applied.insert(write.identifier, QVariant::fromValue(orvex::TimestampRange(timestamp, timestamp)));
    }
    if (underWay->error)
        std::rethrow_exception(underWay->error);
    m_storesWrittenInSave = true;
    platform::NotificationCenter::defaultCenter().post(didUpdateTULStoresNotification, this, applied);
}

void UIDatabase::writeStoreEntries() {
    auto info = std::make_shared<SaveInfo>(m_currentSaveContext.value_or(SaveContext()));
    const bool updatesStores = !info->saveContext.flags().contains(ContextFlags::suppressStoreUpdates);
    orvex::Log().verbose([&] {
        return updatesStores ? QStringLiteral("Will update the TULStores") : QStringLiteral("Will not update the TULStores");
    }, uiDatabaseLogChannel());
    m_storesToDeleteAfterCommit.clear();
    m_ownStoreWrites.clear();
    EntryTable table;
    // What the save changed is noted for its notification after the stores'
    // writes have begun: on a thread of their own, they then run beside it.
    std::vector<std::pair<const orvex::ManagedObject *, SaveInfo::ChangeType>> changes;
    const auto noteChanges = [&] {
        for (const auto &[object, type] : changes)
            info->registerChanges(*object, type);
        changes.clear();
    };

    for (const auto &object : m_context->insertedObjects()) {
        const auto *mirrored = dynamic_cast<const UIDatabaseObject *>(object.get());
        if (!mirrored)
            continue;
        const QString storeIdentifier = stringValue(*object, QStringLiteral("storeIdentifier"));
        if (storeIdentifier.isEmpty()) {
            orvex::Log().verbose([&] {
                return QStringLiteral("Encountered object with no store. Ignoring. Perhaps due to undo: ") + object->description();
            });
            continue;
        }
        if (updatesStores) {
            if (dynamic_cast<const UIDatabaseDocument *>(mirrored)) {
                (void)store(storeIdentifier, true);
                restoreBlobsKeptForUndo(storeIdentifier);
            }
            QVariantMap properties = mirrored->propertyDictionary();
            // A record brought back by undoing its deletion still carries
            // the deletion mark in its store.
            if (object->isReinsertion() && !properties.contains(QStringLiteral("markedDeleted")))
                properties.insert(QStringLiteral("markedDeleted"), false);
            addStoreEntries(properties, *object, storeIdentifier, table);
        }
        changes.emplace_back(object.get(), SaveInfo::ChangeType::insert);
    }

    for (const auto &object : m_context->updatedObjects()) {
        const auto *mirrored = dynamic_cast<const UIDatabaseObject *>(object.get());
        if (!mirrored)
            continue;
        QVariantMap changed = mirrored->propertyDictionary();
        orvex::difference(changed, mirrored->committedPropertyDictionary().value_or(QVariantMap()));
        if (changed.isEmpty())
            continue;
        if (updatesStores)
            addStoreEntries(changed, *object, stringValue(*object, QStringLiteral("storeIdentifier")), table);
        changes.emplace_back(object.get(), SaveInfo::ChangeType::update);
    }

    for (const auto &object : m_context->deletedObjects()) {
        if (!dynamic_cast<const UIDatabaseObject *>(object.get()))
            continue;
        // Deleting an object to repair the mirror says nothing about its
        // record: writing the deletion would destroy user data everywhere.
        if (updatesStores && !m_repairDeletions.contains(object.get())) {
            const QString identifier = stringValue(*object, QStringLiteral("identifier"));
            if (dynamic_cast<const UIDatabaseDocument *>(object.get())) {
                // The store goes once the database has committed: a failed
                // commit must not leave the project shown without its store.
                table.remove(identifier);
                if (!m_storesToDeleteAfterCommit.contains(identifier))
                    m_storesToDeleteAfterCommit.append(identifier);
            } else {
                const QString storeIdentifier = stringValue(*object, QStringLiteral("storeIdentifier"));
                table[storeIdentifier].append(
                    {recordTypeName(*object), identifier, QVariantMap{{QStringLiteral("markedDeleted"), true}}});
            }
        }
        changes.emplace_back(object.get(), SaveInfo::ChangeType::delete_);
    }
    // A project deleted in this save takes its parts' entries with it.
    for (const QString &identifier : std::as_const(m_storesToDeleteAfterCommit))
        table.remove(identifier);

    if (updatesStores) {
        // A store that cannot be written fails the save, so nothing is
        // reported saved that the stores do not hold: written here, its
        // exception leaves the context's save before it commits; written on
        // a thread of their own, the database's commit waits for the stores
        // and is rolled back.
        QList<UIDatabaseStoreWrite> writes;
        qsizetype entryCount = 0;
        for (auto it = table.begin(); it != table.end(); ++it) {
            const std::shared_ptr<Store> target = storeManager()->store(it.key(), true);
            if (!target) {
                orvex::Log().verbose([&] {
                    return QStringLiteral("Failed to obtain store with identifier ") + it.key() +
                           QStringLiteral(". Must have been deleted. Skipping entries");
                }, uiDatabaseLogChannel());
                continue;
            }
            qsizetype storeEntryCount = 0;
            for (const NoteWriter::RecordEntries &record : std::as_const(it.value()))
                storeEntryCount += record.properties.size();
            entryCount += storeEntryCount;
            // The store's mark on the pending-update list is written while
            // the store writes: the two flushes overlap instead of following
            // each other.
            if (storeEntryCount > 0)
                storeManager()->storeWillChange(it.key());
            writes.append({it.key(), target, std::exchange(it.value(), {})});
        }
        if (entryCount < storeWritesOnTheirOwnFrom) {
            // Written here and now, one store after the other; a failure
            // leaves the context's save before it commits.
            QVariantMap applied;
            for (UIDatabaseStoreWrite &write : writes) {
                addTrackedStoreIdentifier(write.identifier);
                const NoteWriter::NumberedWrite written =
                    NoteWriter::writeNumberedEntries(*write.store, std::exchange(write.records, {}));
                const orvex::Timestamp timestamp(written.timestamp);
                if (written.sequenceAfter > written.sequenceBefore)
                    m_ownStoreWrites.insert(write.identifier, {written.timestamp, written.sequenceBefore, written.sequenceAfter});
                applied.insert(write.identifier, QVariant::fromValue(orvex::TimestampRange(timestamp, timestamp)));
            }
            platform::NotificationCenter::defaultCenter().post(didUpdateTULStoresNotification, this, applied);
            noteChanges();
            m_saveInfo = info;
            return;
        }
        m_saveInfo = info;
        auto underWay = std::make_shared<StoreWritesUnderWay>();
        underWay->writes = std::move(writes);
        for (const UIDatabaseStoreWrite &write : std::as_const(underWay->writes))
            addTrackedStoreIdentifier(write.identifier);
        auto end = std::make_shared<std::promise<void>>();
        underWay->ended = end->get_future().share();
        m_store->withDatabase([&](orvex::SQLiteDatabase &database) {
            underWay->gate = std::make_unique<orvex::SQLiteCommitGate>(database, [ended = underWay->ended, raw = underWay.get()] {
                ended.wait();
                return !raw->error;
            });
        });
        m_storeWritesUnderWay = underWay;
        try {
            underWay->thread = std::thread([raw = underWay.get(), end] { raw->run(*end); });
        } catch (const std::system_error &) {
            underWay->run(*end);   // no thread to be had: written here, as a small save's
        }
        noteChanges();
        return;
    }
    noteChanges();
    m_saveInfo = info;
}

void UIDatabase::deletePendingStores() {
    const QStringList identifiers = std::exchange(m_storesToDeleteAfterCommit, {});
    for (const QString &identifier : identifiers) {
        try {
            if (storeManager()->storeExists(identifier)) {
                keepBlobsForUndo(identifier);
                storeManager()->deleteStore(identifier);
            }
            orvex::Log().verbose([&] { return QStringLiteral("Removing document ") + identifier; }, uiDatabaseLogChannel());
        } catch (const std::exception &error) {
            // The database has committed; the store stays and is removed
            // again when the project's deletion arrives from elsewhere.
            orvex::Log().error([&] {
                return QStringLiteral("Failed to delete the store of document ") + identifier + QStringLiteral(": ") +
                       QString::fromUtf8(error.what());
            }, uiDatabaseLogChannel());
        }
    }
}

} // namespace ondrix
