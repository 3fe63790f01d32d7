#pragma once
#include "OrvexFoundationExport.h"
#include <QList>
#include <QString>
#include "OrvexFoundation/ObjectStore/SortDescriptor.h"
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>
#include "OrvexFoundation/Database/CommitDurability.h"
#include "OrvexFoundation/ObjectStore/EntityDescription.h"

namespace orvex {

class Predicate;
class SQLiteDatabase;
class SQLiteError;
class SQLiteStatement;


/// The SQLite file under a stack of contexts: one table per entity with a
/// typed column per attribute, the model version in the file's header, and
/// added attributes and indexes brought in on open (the lightweight
/// migration). Shared by every context of the stack; one lock serialises its
/// connection.
///
/// Several connections, in this process or in others, may write one file:
/// object IDs come from a counter kept in the file ("OrvexObjectKeys"),
/// reserved a block at a time in a write transaction of their own, so no two
/// connections ever hand out the same ID; and an update writes only the
/// attributes that changed since the object was read, so values another
/// connection saved meanwhile stay.
class ORVEX_FOUNDATION_EXPORT PersistentStore {
public:
    /// Opens or creates the file and brings its tables up to the model.
    /// Throws SQLiteError, or ObjectStoreError when the file was written by a
    /// newer model. An empty path opens a private in-memory database.
    PersistentStore(std::shared_ptr<const ManagedObjectModel> model, const QString &path,
                    CommitDurability durability = CommitDurability::synced);
    ~PersistentStore();
    PersistentStore(const PersistentStore &) = delete;
    PersistentStore &operator=(const PersistentStore &) = delete;

    [[nodiscard]] const ManagedObjectModel &model() const { return *m_model; }
    /// Whether the file held none of the model's tables when it was opened:
    /// it was missing, empty, or made by another program.
    [[nodiscard]] bool isNew() const { return m_isNew; }
    /// Called, on the thread that met it, when a read or a save finds the
    /// file damaged (no database, or a malformed page); the error is then
    /// thrown as before.
    void setDamageObserver(std::function<void(const SQLiteError &)> observer);
    [[nodiscard]] const std::shared_ptr<const ManagedObjectModel> &sharedModel() const { return m_model; }

    /// A fresh object ID for a new object of the entity, never handed out by
    /// any connection to the file before (IDs another connection reserved
    /// and left unused are skipped, never reused). Takes the next of a block
    /// that this connection reserved; when the block is used up, reserves
    /// the next block in a write transaction (which waits for another
    /// connection's write). The first block of each entity holds
    /// `objectIDBlockSize` IDs and each later one twice the one before, up
    /// to `largestObjectIDBlockSize`. Throws SQLiteError when the
    /// reservation cannot be written.
    [[nodiscard]] qint64 newObjectID(const EntityDescription &entity);
    static constexpr qint64 objectIDBlockSize = 32;
    static constexpr qint64 largestObjectIDBlockSize = 32768;

    /// One stored row: the object ID and the stored form of every attribute.
    struct Row {
        qint64 objectID = 0;
        std::vector<QVariant> values;
    };
    /// The rows matching `predicate`, ordered by the sort descriptors and then
    /// by object ID, at most `limit` of them (0: all).
    /// With `columns`, only those attributes are read (the others stay nil).
    [[nodiscard]] std::vector<Row> fetchRows(const EntityDescription &entity, const Predicate *predicate,
                                             const QList<SortDescriptor> &sortDescriptors, qsizetype limit,
                                             const std::vector<int> *columns = nullptr);
    /// As `fetchRows` with `columns`, handing each row's object ID and the
    /// stored values of those columns (in their order) to `visit` instead of
    /// collecting them: the path of large dictionary fetches.
    void visitRows(const EntityDescription &entity, const Predicate *predicate,
                   const QList<SortDescriptor> &sortDescriptors, qsizetype limit, const std::vector<int> &columns,
                   const std::function<void(qint64 objectID, const QVariant *values)> &visit);

    /// The row of one object, when stored.
    [[nodiscard]] bool fetchRow(const EntityDescription &entity, qint64 objectID, Row &row);

    /// The changes of one save, applied in one transaction.
    struct Change {
        enum class Kind { insert, update, remove } kind;
        const EntityDescription *entity;
        qint64 objectID;
        std::vector<QVariant> storedValues;   // insert and update
        /// For an update, the attributes to write (by index): the others
        /// keep what the file holds. None: all of them.
        std::optional<std::vector<int>> onlyAttributes = std::nullopt;
    };
    void commit(const std::vector<Change> &changes);

    /// Runs `work` with the connection held (benchmarks and tests).
    template <typename Work>
    decltype(auto) withDatabase(Work &&work) {
        std::lock_guard lock(m_mutex);
        return work(*m_database);
    }

private:
    struct EntityState;
    void migrate();
    void useLargerPagesWhenEmpty();
    EntityState &state(const EntityDescription &entity);
    /// Runs `work`, telling the damage observer of a damaged file first.
    template <typename Work>
    decltype(auto) watchingForDamage(Work &&work);
    void reportDamage(const SQLiteError &error);
    void commitChanges(const std::vector<Change> &changes);
    /// Reserves the next block of IDs of the entity; with the lock held.
    void reserveObjectIDs(const EntityDescription &entity, EntityState &entityState);

    std::shared_ptr<const ManagedObjectModel> m_model;
    std::mutex m_mutex;
    std::unique_ptr<SQLiteDatabase> m_database;
    std::vector<std::unique_ptr<EntityState>> m_states;
    bool m_isNew = false;
    std::mutex m_observerMutex;
    std::function<void(const SQLiteError &)> m_damageObserver;
};

} // namespace orvex
