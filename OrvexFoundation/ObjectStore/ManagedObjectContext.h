#pragma once
#include "OrvexFoundationExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include "OrvexFoundation/ObjectStore/DecodedValueCache.h"
#include "OrvexFoundation/ObjectStore/PendingTextIndex.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace platform {
class UndoManager;
}

namespace orvex {

class EntityDescription;
class ManagedObject;
class ManagedObjectModel;
class PersistentStore;
class PredicateEvaluator;
class SavedObjectRelease;
struct FetchRequest;

/// A scratch space of objects over a persistent store or over a parent
/// context, bound to one queue: the main queue or a private serial queue.
/// Every use goes through `performAndWait` (or `perform`), which runs at once
/// when already on the context's queue.
///
/// `save()` validates the changed objects, posts `willSaveNotification`
/// synchronously, then commits: a child pushes its changes into its parent,
/// the root writes them to the store in one SQLite transaction. Then the
/// saved values become the committed snapshots and `didSaveNotification`
/// is posted. A failed save leaves every change pending.
///
/// A push overwrites the parent. A commit writes of an updated object only
/// the attributes that differ from its committed snapshot, so values that
/// another connection (another program) saved in the others stay; new
/// objects get IDs that no other connection hands out (see PersistentStore).
class ORVEX_FOUNDATION_EXPORT ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
public:
    enum class ConcurrencyType { mainQueue, privateQueue };

    /// Posted with the context as object, on its queue, inside `save()`.
    static const QString willSaveNotification;
    /// As above; user info "inserted", "updated", "deleted" (lists of objects
    /// as QVariant holding std::shared_ptr<ManagedObject>).
    static const QString didSaveNotification;

    static std::shared_ptr<ManagedObjectContext> create(ConcurrencyType concurrencyType,
                                                        std::shared_ptr<PersistentStore> store);
    static std::shared_ptr<ManagedObjectContext> createChild(ConcurrencyType concurrencyType,
                                                             std::shared_ptr<ManagedObjectContext> parent);
    ~ManagedObjectContext();
    ManagedObjectContext(const ManagedObjectContext &) = delete;
    ManagedObjectContext &operator=(const ManagedObjectContext &) = delete;

    [[nodiscard]] ConcurrencyType concurrencyType() const { return m_concurrencyType; }
    [[nodiscard]] std::shared_ptr<ManagedObjectContext> parent() const { return m_parent; }
    [[nodiscard]] const std::shared_ptr<PersistentStore> &persistentStore() const { return m_store; }
    [[nodiscard]] const ManagedObjectModel &model() const;
    [[nodiscard]] const platform::DispatchQueuePtr &queue() const { return m_queue; }

    /// The undo manager that records every insertion, deletion and value
    /// change of this context as it happens (none by default). Changes made
    /// while its registration is off are never undone.
    [[nodiscard]] const std::shared_ptr<platform::UndoManager> &undoManager() const { return m_undoManager; }
    void setUndoManager(std::shared_ptr<platform::UndoManager> undoManager) { m_undoManager = std::move(undoManager); }

    /// Runs `work` on the context's queue and waits; at once when already
    /// there. Exceptions reach the caller.
    void performAndWait(const std::function<void()> &work);
    template <typename Function>
        requires(!std::is_void_v<std::invoke_result_t<Function &>>)
    auto performAndWait(Function &&function) -> std::invoke_result_t<Function &> {
        std::optional<std::invoke_result_t<Function &>> result;
        performAndWait(std::function<void()>([&] { result.emplace(function()); }));
        return std::move(*result);
    }
    /// Runs `work` on the context's queue later.
    void perform(std::function<void()> work);

    /// A new object of the entity, inserted (its `awakeFromInsert` has run).
    /// Throws ObjectStoreError for an unknown entity.
    std::shared_ptr<ManagedObject> insertNewObject(const QString &entityName);
    void deleteObject(const std::shared_ptr<ManagedObject> &object);
    /// Changes are recorded as they happen; nothing is left to process.
    void processPendingChanges() {}

    [[nodiscard]] bool hasChanges() const { return m_changeCount > 0; }
    [[nodiscard]] QList<std::shared_ptr<ManagedObject>> insertedObjects() const;
    [[nodiscard]] QList<std::shared_ptr<ManagedObject>> updatedObjects() const;
    [[nodiscard]] QList<std::shared_ptr<ManagedObject>> deletedObjects() const;

    void save();
    /// Forgets every change and every registered object.
    void reset();

    [[nodiscard]] QList<std::shared_ptr<ManagedObject>> fetch(const FetchRequest &request);
    [[nodiscard]] QList<QVariantMap> fetchDictionaries(const FetchRequest &request);
    /// The same rows, each as its values in the order of the properties to
    /// fetch (nil as an invalid QVariant), without making a dictionary of
    /// each: for readers that take a few values out of many rows. The values
    /// are the visitor's to take (move out of) until it returns.
    void visitDictionaryValues(const FetchRequest &request, const std::function<void(QVariant *values)> &visit);
    /// The object with the ID in this context, or null when it does not exist.
    [[nodiscard]] std::shared_ptr<ManagedObject> existingObject(const QString &entityName, qint64 objectID);
    /// How many objects the context lists by their IDs: those alive and those
    /// gone but not yet dropped from the list.
    [[nodiscard]] qsizetype registeredObjectCount() const;

private:
    friend class ManagedObject;
    struct Snapshot;
    ManagedObjectContext(ConcurrencyType concurrencyType, std::shared_ptr<PersistentStore> store,
                         std::shared_ptr<ManagedObjectContext> parent);

    void objectWillChange(ManagedObject &object, int index, const QVariant &oldValue);
    void objectDidChange(ManagedObject &object, int index);
    void setState(ManagedObject &object, int state);
    /// Whether changes are being recorded for undo now.
    [[nodiscard]] bool registersUndo() const;
    /// Records how to take back an insertion or a deletion.
    void registerUndoOfInsertion(const std::shared_ptr<ManagedObject> &object);
    void registerUndoOfDeletion(const std::shared_ptr<ManagedObject> &object, int stateBefore);
    /// Puts a deleted object back: pending deletion undone, or a saved
    /// deletion turned into an insertion of the same object.
    void restoreDeletedObject(const std::shared_ptr<ManagedObject> &object, int stateBefore);
    void registerObject(const std::shared_ptr<ManagedObject> &object);
    [[nodiscard]] std::shared_ptr<ManagedObject> registeredObject(const EntityDescription &entity, qint64 objectID) const;
    [[nodiscard]] const EntityDescription &requireEntity(const QString &name) const;

    /// The pending changes of this context and its ancestors for one entity,
    /// the nearest context's winning. Only objects that `evaluator` matches
    /// (all without one) carry their values; the others only hide their rows.
    void collectPendingChanges(const EntityDescription &entity, const PredicateEvaluator *evaluator,
                               QHash<qint64, Snapshot> &changes);
    /// The pending changes of this context alone that `evaluator` matches
    /// (replacing an ancestor's version); others remove an ancestor's
    /// version. Whether the context has any change of the entity pending.
    bool collectOwnMatches(const EntityDescription &entity, const PredicateEvaluator *evaluator,
                           QHash<qint64, Snapshot> &changes, const PendingTextLookup *lookup);
    /// The index of pending objects of the entity by the attribute's text,
    /// made from the pending objects the first time it is asked for.
    PendingTextIndex &pendingTextIndex(const EntityDescription &entity, int attribute);
    void addToPendingTextIndexes(ManagedObject &object);
    /// Empties the per-entity lists of pending objects and their text indexes.
    void clearPendingByEntity();
    /// Whether this context has a change of the object pending.
    [[nodiscard]] bool isOwnPending(const EntityDescription &entity, qint64 objectID) const;
    /// The attribute index of the key last asked for while evaluating.
    struct PendingKeyIndex {
        QString key;
        int index = -1;
    };
    static Snapshot pendingSnapshot(const ManagedObject &object, const PredicateEvaluator *evaluator,
                                    PendingKeyIndex &keyIndex);
    /// Whether this context itself has a change of the entity pending.
    [[nodiscard]] bool hasOwnPendingChanges(const EntityDescription &entity) const;
    /// Whether this context or an ancestor has a change of the entity pending.
    [[nodiscard]] bool hasPendingChanges(const EntityDescription &entity);
    /// The current values of an object as this context sees it.
    bool snapshotOfObject(const EntityDescription &entity, qint64 objectID, Snapshot &snapshot);
    std::shared_ptr<ManagedObject> objectFromSnapshot(const EntityDescription &entity, Snapshot &&snapshot);
    struct FetchedRow;
    std::vector<FetchedRow> fetchRows(const FetchRequest &request, const EntityDescription &entity, bool applyLimit,
                                      const std::vector<int> *columns);
    /// The attribute indexes of the properties to fetch (all when none are named).
    [[nodiscard]] std::vector<int> dictionaryColumns(const FetchRequest &request, const EntityDescription &entity,
                                                     QStringList &names) const;
    /// The value of a fetched column as a dictionary holds it.
    [[nodiscard]] QVariant dictionaryValue(const EntityDescription &entity, int attribute, qint64 objectID,
                                           const QVariant &stored, bool keepsDecodedValue);
    void validate();
    void pushToParent();
    void commitToStore();

    const ConcurrencyType m_concurrencyType;
    const std::shared_ptr<PersistentStore> m_store;
    const std::shared_ptr<ManagedObjectContext> m_parent;
    platform::DispatchQueuePtr m_queue;
    std::shared_ptr<platform::UndoManager> m_undoManager;
    std::vector<QHash<qint64, std::weak_ptr<ManagedObject>>> m_registered;   // per entity
    std::vector<std::shared_ptr<ManagedObject>> m_pending;
    // The same objects per entity, so that a fetch looks only at its own.
    std::vector<std::vector<std::shared_ptr<ManagedObject>>> m_pendingByEntity;
    // Per entity; they hold the objects of m_pendingByEntity and go with them.
    std::vector<std::vector<PendingTextIndex>> m_pendingTextIndexes;
    DecodedValueCache m_decodedValues;   // of rows read into dictionaries
    qsizetype m_changeCount = 0;
    bool m_isSaving = false;
    // Per entity: the size of m_registered at which its expired entries are dropped next.
    std::vector<qsizetype> m_registeredPruneAt;
    // Drops the objects of the last large save.
    std::unique_ptr<SavedObjectRelease> m_savedObjectRelease;
};

} // namespace orvex
