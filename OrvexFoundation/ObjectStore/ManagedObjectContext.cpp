/*
 * Keeps the live objects of a store for one queue, tracks which of them changed, and merges those
 * changes into fetches. Insertions, deletions and slot writes pass through setState, which lists a
 * changed object in m_pending; save validates that list, writes it to the store or to the parent
 * context, and then empties it. A fetch combines store rows with the pending changes of the
 * ancestors and of the context itself, the nearer context winning. State per entity sits in
 * vectors addressed by entityIndex. Work on a parent runs on the parent's queue through
 * performAndWait.
 */
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include <QSet>
#include <algorithm>
#include <optional>
#include "OrvexFoundation/Concurrency/ConcurrentMap.h"
#include "OrvexFoundation/ObjectStore/AttributeValues.h"
#include "OrvexFoundation/ObjectStore/EntityColumns.h"
#include "OrvexFoundation/ObjectStore/EntityDescription.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "OrvexFoundation/ObjectStore/ObjectStoreError.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include "OrvexFoundation/ObjectStore/PredicateEvaluator.h"
#include "OrvexFoundation/ObjectStore/PredicateSQL.h"
#include "OrvexFoundation/ObjectStore/SavedObjectRelease.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Undo/UndoManager.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueCbor.h"

// Lets save put object pointers into the QVariant lists that go out with the didSave notification.
Q_DECLARE_METATYPE(std::shared_ptr<orvex::ManagedObject>)

namespace orvex {

const QString ManagedObjectContext::willSaveNotification = QStringLiteral("ManagedObjectContextWillSaveNotification");
const QString ManagedObjectContext::didSaveNotification = QStringLiteral("ManagedObjectContextDidSaveNotification");

using Slots = std::vector<ManagedObject::Slot>;

// The values of one object copied out of a context, so that a child can use them without touching
// the ancestor's object. For a pending change that is deleted or does not match the predicate,
// pendingSnapshot leaves `values` empty.
struct ManagedObjectContext::Snapshot {
    qint64 objectID = 0;
    bool deleted = false;
    Slots values;
    bool matches = true;   // of a pending change: whether the fetch's predicate matches it
};

// A fetched row in one of two forms. A row from the store has its values in `stored`, placed by
// attribute position. A pending object has hasModel set and its values in `model`, and `stored` is
// then filled only at the sorted attributes.
struct ManagedObjectContext::FetchedRow {
    qint64 objectID = 0;
    std::vector<QVariant> stored;   // for sorting merged rows; may be partial
    Slots model;
    bool hasModel = false;
};

namespace {

// Must list the same states in the same order as ManagedObject::State, because setState and the
// undo code convert between the two through int.
enum State { none, inserted, updated, deleted };

// `stored` must hold a value for each attribute in the entity's order, since positions are used
// directly as attribute indexes. A row read with only some columns does not qualify.
Slots slotsFromStored(const EntityDescription &entity, const std::vector<QVariant> &stored) {
    Slots result(stored.size());
    for (size_t index = 0; index < stored.size(); ++index) {
        const AttributeDescription &attribute = entity.attribute(int(index));
        // Transformables keep their bytes and are decoded on first read, so loading many objects
        // costs no decoding. A nil becomes a null byte array, which leaves both slot members empty
        // and reads as nil.
        if (attribute.type == AttributeType::transformable)
            result[index].encoded = stored[index].toByteArray();
        else
            result[index].value = attributeValueFromStored(attribute, stored[index]);
    }
    return result;
}

// The same in-place decoding as ManagedObject::slotValue, for slots that belong to a snapshot or
// row and have no object around them.
const QVariant &decoded(const ManagedObject::Slot &slot) {
    if (!slot.encoded.isNull()) {
        slot.value = platform::decodeValue(slot.encoded);
        slot.encoded = QByteArray();
    }
    return slot.value;
}

QVariant storedFromSlot(const AttributeDescription &attribute, const ManagedObject::Slot &slot) {
    // Bytes that nobody has decoded are still the stored form, so they are passed on as they are,
    // without a decode and a new encode.
    if (attribute.type == AttributeType::transformable && !slot.encoded.isNull())
        return slot.encoded;
    return storedAttributeValue(attribute, decoded(slot));
}

qsizetype entityIndex(const ManagedObjectModel &model, const EntityDescription &entity) {
    // This is pointer arithmetic: the third entity of the model gives 2. It holds only for a
    // reference to an element of this very list; a copied EntityDescription would give a
    // meaningless index into the vectors per entity.
    return &entity - model.entities().constData();
}

} // namespace

ManagedObjectContext::ManagedObjectContext(ConcurrencyType concurrencyType, std::shared_ptr<PersistentStore> store,
                                           std::shared_ptr<ManagedObjectContext> parent)
    : m_concurrencyType(concurrencyType), m_store(std::move(store)), m_parent(std::move(parent)) {
    m_queue = concurrencyType == ConcurrencyType::mainQueue
                  ? platform::DispatchQueue::main()
                  : platform::DispatchQueue::create(QStringLiteral("ObjectStore.privateContext"));
    m_registered.resize(size_t(m_store->model().entities().size()));
    m_registeredPruneAt.resize(m_registered.size(), 0);
    m_pendingByEntity.resize(m_registered.size());
    m_pendingTextIndexes.resize(m_registered.size());
}

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::create(ConcurrencyType concurrencyType,
                                                                   std::shared_ptr<PersistentStore> store) {
    return std::shared_ptr<ManagedObjectContext>(new ManagedObjectContext(concurrencyType, std::move(store), nullptr));
}

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::createChild(ConcurrencyType concurrencyType,
                                                                        std::shared_ptr<ManagedObjectContext> parent) {
    // Taken before `parent` is moved from below. Sharing the store also means sharing its model,
    // so entity references and entity positions are valid in parent and child alike.
    std::shared_ptr<PersistentStore> store = parent->m_store;
    return std::shared_ptr<ManagedObjectContext>(
        new ManagedObjectContext(concurrencyType, std::move(store), std::move(parent)));
}

ManagedObjectContext::~ManagedObjectContext() {
    if (m_savedObjectRelease)
        m_savedObjectRelease->wait();
    // Objects can outlive the context, in a caller's hands or in an undo action. Without clearing
    // the pointer, their next setSlot would call into a destroyed context.
    for (auto &registered : m_registered) {
        for (const std::weak_ptr<ManagedObject> &weak : std::as_const(registered)) {
            if (const auto object = weak.lock())
                object->m_context = nullptr;
        }
    }
}

const ManagedObjectModel &ManagedObjectContext::model() const { return m_store->model(); }

void ManagedObjectContext::performAndWait(const std::function<void()> &work) {
    // Work that is already on the queue runs in place, because waiting for one's own queue would
    // never end. This is what allows nested calls, such as existingObject inside pushToParent's
    // block on the parent.
    if (m_queue->isCurrent())
        work();
    else
        m_queue->sync(work);
}

void ManagedObjectContext::perform(std::function<void()> work) {
    // The captured `self` keeps the context alive until the work has run, even if the caller drops
    // its last reference right away.
    m_queue->async([self = shared_from_this(), work = std::move(work)] { work(); });
}

const EntityDescription &ManagedObjectContext::requireEntity(const QString &name) const {
    const EntityDescription *entity = model().entity(name);
    if (!entity)
        throw ObjectStoreError(ObjectStoreError::invalidRequest, QStringLiteral("The model has no entity ") + name);
    return *entity;
}

void ManagedObjectContext::registerObject(const std::shared_ptr<ManagedObject> &object) {
    object->m_context = this;
    const auto entity = size_t(entityIndex(model(), *object->m_entity));
    QHash<qint64, std::weak_ptr<ManagedObject>> &registered = m_registered[entity];
    registered.insert(object->m_objectID, object);
    // A registration outlives its object, and keeps the object's storage
    // allocated with it (objects are made with their control block), so a
    // long import would hold every object it ever wrote. The expired ones go
    // whenever the list has doubled since: a constant cost per registration,
    // and the list stays about as large as what is alive.
    constexpr qsizetype smallestPrune = 4096;
    // The first prune comes at 4096 entries. If 3000 of them are alive, the next comes at 6000; if
    // only 1000 are, the doubled 2000 is raised to 4096 again.
    if (registered.size() >= std::max(m_registeredPruneAt[entity], smallestPrune)) {
        registered.removeIf([](QHash<qint64, std::weak_ptr<ManagedObject>>::iterator it) { return it.value().expired(); });
        m_registeredPruneAt[entity] = 2 * registered.size();
    }
}

// Counts registrations, including those whose object is gone but which no prune has removed yet,
// so the result can exceed the number of live objects.
qsizetype ManagedObjectContext::registeredObjectCount() const {
    qsizetype count = 0;
    for (const auto &registered : m_registered)
        count += registered.size();
    return count;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::registeredObject(const EntityDescription &entity,
                                                                      qint64 objectID) const {
    const auto &registered = m_registered[size_t(entityIndex(model(), entity))];
    const auto found = registered.constFind(objectID);
    // Null stands for two cases: the ID was never registered here, or its object has since been
    // destroyed. Callers then build a new object from the parent or the store.
    return found == registered.constEnd() ? nullptr : found->lock();
}

// Keeps m_changeCount equal to the number of objects whose state is not `none`. An object that
// falls back to `none` stays in the pending lists: insert and then delete takes the count from 0
// to 1 and back to 0, with the object still listed. Code that walks the lists must therefore skip
// such entries.
void ManagedObjectContext::setState(ManagedObject &object, int state) {
    const int old = int(object.m_state);
    if (old == state)
        return;
    if (old == none)
        ++m_changeCount;
    else if (state == none)
        --m_changeCount;
    object.m_state = ManagedObject::State(state);
    // m_pendingListed keeps an object from being listed twice when its state leaves `none` again.
    // The list holds a strong reference, so a changed object lives until the save even if the
    // caller has let go of it.
    if (state != none && !object.m_pendingListed) {
        object.m_pendingListed = true;
        m_pending.push_back(object.shared_from_this());
        m_pendingByEntity[size_t(entityIndex(model(), *object.m_entity))].push_back(m_pending.back());
        addToPendingTextIndexes(object);
    }
}

// Adds a newly listed object only to the text indexes that already exist. An index built later
// picks the object up from m_pendingByEntity.
void ManagedObjectContext::addToPendingTextIndexes(ManagedObject &object) {
    const EntityDescription &entity = *object.m_entity;
    for (PendingTextIndex &index : m_pendingTextIndexes[size_t(entityIndex(model(), entity))]) {
        const int attribute = index.attribute();
        index.add(&object, storedFromSlot(entity.attribute(attribute), object.m_values[size_t(attribute)]));
    }
}

// Builds the index of one attribute the first time a fetch asks for it; after that setState and
// objectDidChange keep it current until the pending lists are cleared. The returned reference
// lasts only until another index of the same entity is added, since that may move the vector's
// elements.
PendingTextIndex &ManagedObjectContext::pendingTextIndex(const EntityDescription &entity, int attribute) {
    const size_t entityPosition = size_t(entityIndex(model(), entity));
    std::vector<PendingTextIndex> &indexes = m_pendingTextIndexes[entityPosition];
    for (PendingTextIndex &index : indexes) {
        if (index.attribute() == attribute)
            return index;
    }
    PendingTextIndex &index = indexes.emplace_back(attribute);
    const AttributeDescription &description = entity.attribute(attribute);
    // Objects in state `none` are indexed too. They may become pending again without being listed
    // again, and then nothing would add them here.
    for (const auto &object : m_pendingByEntity[entityPosition])
        index.add(object.get(), storedFromSlot(description, object->m_values[size_t(attribute)]));
    return index;
}

bool ManagedObjectContext::registersUndo() const {
    return m_undoManager && m_undoManager->isUndoRegistrationEnabled();
}

void ManagedObjectContext::objectWillChange(ManagedObject &object, int index, const QVariant &oldValue) {
    if (!registersUndo())
        return;
    // Captures a copy of the old value and the slot's position, so undoing bypasses the nil hook
    // and restores exactly what was there. The undo itself runs through setSlot and
    // objectWillChange, which registers the opposite change in turn.
    m_undoManager->registerUndo([target = object.shared_from_this(), index, oldValue] { target->setSlot(index, oldValue); });
}

void ManagedObjectContext::registerUndoOfInsertion(const std::shared_ptr<ManagedObject> &object) {
    if (!registersUndo())
        return;
    // The object is held strongly and the context weakly: the action needs the object to exist,
    // but does nothing once the context is gone. deleteObject registers its own undo, so insertion
    // and deletion alternate.
    m_undoManager->registerUndo([weak = weak_from_this(), object] {
        if (const auto context = weak.lock())
            context->deleteObject(object);
    });
}

void ManagedObjectContext::registerUndoOfDeletion(const std::shared_ptr<ManagedObject> &object, int stateBefore) {
    if (!registersUndo())
        return;
    m_undoManager->registerUndo([weak = weak_from_this(), object, stateBefore] {
        if (const auto context = weak.lock())
            context->restoreDeletedObject(object, stateBefore);
    });
}

// What to do follows from the object's context pointer. Still set to this context, the deletion is
// only pending and the state is put back. Null, the object was unregistered by a save, or by
// deleting an insertion that was never saved, and it has to be registered anew with its old ID.
void ManagedObjectContext::restoreDeletedObject(const std::shared_ptr<ManagedObject> &object, int stateBefore) {
    if (object->m_context == this && object->isDeleted()) {
        // The deletion has not been saved yet: the object simply stays.
        setState(*object, stateBefore == deleted ? updated : stateBefore);
        // The opposite of a restoration is another deletion, which is what the undo of an
        // insertion performs.
        registerUndoOfInsertion(object);
        return;
    }
    if (object->m_context)
        return;   // in another context: not ours to restore
    if (registeredObject(*object->m_entity, object->m_objectID))
        return;   // the row exists here again already
    // Gone from the store (or never saved): the same object comes back as
    // an insertion, so the next save writes all of it again.
    object->m_hasCommitted = false;
    // With the old snapshot gone, committedValues is empty and commitToStore has nothing to
    // compare with, as for any new insertion.
    object->m_committed.clear();
    object->m_isReinsertion = true;
    registerObject(object);
    setState(*object, inserted);
    registerUndoOfInsertion(object);
}

void ManagedObjectContext::objectDidChange(ManagedObject &object, int index) {
    // Must be read before setState, which lists the object and indexes its new value. An object
    // listed just now is thus complete, and adding it below would index it a second time.
    const bool wasListed = object.m_pendingListed;
    if (object.m_state == ManagedObject::State::none)
        setState(object, updated);   // lists it with its current values if it was not listed
    if (!wasListed)
        return;
    const EntityDescription &entity = *object.m_entity;
    // An object that was listed before has its new text added here, or a later fetch through the
    // index would miss it. Candidates are still tested against their current values in
    // pendingSnapshot.
    for (PendingTextIndex &textIndex : m_pendingTextIndexes[size_t(entityIndex(model(), entity))]) {
        if (textIndex.attribute() == index)
            textIndex.add(&object, storedFromSlot(entity.attribute(index), object.m_values[size_t(index)]));
    }
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(const QString &entityName) {
    const EntityDescription &entity = requireEntity(entityName);
    std::shared_ptr<ManagedObject> object = entity.makeObject();
    object->m_entity = &entity;
    // The slots must exist before setState, which may read them to fill the pending text indexes.
    object->m_values.resize(size_t(entity.attributes().size()));
    object->m_objectID = m_store->newObjectID(entity);
    registerObject(object);
    setState(*object, inserted);
    registerUndoOfInsertion(object);
    // Runs last, when the object has its ID, context and state, so values set in the hook are
    // tracked and undoable like other writes.
    object->awakeFromInsert();
    return object;
}

// Null, objects of other contexts and objects already deleted are ignored. pushToParent relies on
// the null case, as the parent may no longer have the object.
void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject> &object) {
    if (!object || object->m_context != this || object->isDeleted())
        return;
    if (object->isInserted()) {
        // Never stored: it simply stops existing.
        setState(*object, none);
        // Unregistering and clearing the context are what restoreDeletedObject looks for when the
        // deletion is undone; with a registration left behind, it would take the row as already
        // present and do nothing.
        m_registered[size_t(entityIndex(model(), *object->m_entity))].remove(object->m_objectID);
        object->m_context = nullptr;
        registerUndoOfDeletion(object, inserted);
        return;
    }
    const int stateBefore = int(object->m_state);
    // The object stays registered until the save. existingObject can then answer null for it, and
    // fetches can hide its row, which the store still has.
    setState(*object, deleted);
    registerUndoOfDeletion(object, stateBefore);
}

namespace {

// Returns the objects in the order they were first listed, leaving out those whose state has gone
// back to `none`.
QList<std::shared_ptr<ManagedObject>> objectsIn(const std::vector<std::shared_ptr<ManagedObject>> &pending,
                                                bool (ManagedObject::*test)() const) {
    QList<std::shared_ptr<ManagedObject>> result;
    for (const auto &object : pending) {
        if (((*object).*test)())
            result.append(object);
    }
    return result;
}

} // namespace

QList<std::shared_ptr<ManagedObject>> ManagedObjectContext::insertedObjects() const {
    return objectsIn(m_pending, &ManagedObject::isInserted);
}
QList<std::shared_ptr<ManagedObject>> ManagedObjectContext::updatedObjects() const {
    return objectsIn(m_pending, &ManagedObject::isUpdated);
}
QList<std::shared_ptr<ManagedObject>> ManagedObjectContext::deletedObjects() const {
    return objectsIn(m_pending, &ManagedObject::isDeleted);
}

// MARK: Saving

void ManagedObjectContext::validate() {
    // All missing values are gathered before anything is thrown. A single one is thrown as itself,
    // several are wrapped in one error.
    QList<std::shared_ptr<const ObjectStoreError>> errors;
    for (const auto &object : m_pending) {
        if (object->m_state != ManagedObject::State::inserted && object->m_state != ManagedObject::State::updated)
            continue;
        const auto &attributes = object->m_entity->attributes();
        for (int index = 0; index < attributes.size(); ++index) {
            const ManagedObject::Slot &slot = object->m_values[size_t(index)];
            // A transformable that was loaded but never read has no `value` yet, only bytes, so
            // both members must be empty before the attribute counts as missing.
            if (!attributes.at(index).isOptional && !slot.value.isValid() && slot.encoded.isNull())
                errors.append(std::make_shared<ObjectStoreError>(
                    ObjectStoreError::missingMandatoryProperty(object, attributes.at(index).name)));
        }
    }
    if (errors.size() == 1)
        throw *errors.front();
    if (errors.size() > 1)
        throw ObjectStoreError::multipleValidationErrors(errors);
}

void ManagedObjectContext::commitToStore() {
    using Kind = PersistentStore::Change::Kind;
    // Plain pointers suffice because m_pending keeps the objects alive throughout. Each object
    // occurs once, thanks to m_pendingListed, so no two threads of the conversion below decode the
    // same slots.
    std::vector<ManagedObject *> changed;
    changed.reserve(m_pending.size());
    for (const auto &object : m_pending) {
        if (object->m_state != ManagedObject::State::none)
            changed.push_back(object.get());
    }
    // Each object's stored values need only that object (its slots decode
    // in place), so a large save (an import's batch of thousands of
    // paragraphs) converts them in slices on a few threads.
    const auto changeOf = [](ManagedObject &object) {
        const ManagedObject::State state = object.m_state;
        PersistentStore::Change change{state == ManagedObject::State::inserted  ? Kind::insert
                                       : state == ManagedObject::State::updated ? Kind::update
                                                                                : Kind::remove,
                                       object.m_entity, object.m_objectID, {}};
        // A removal needs only the entity and the ID; its storedValues stay empty.
        if (change.kind != Kind::remove) {
            const auto &attributes = object.m_entity->attributes();
            change.storedValues.reserve(size_t(attributes.size()));
            for (int index = 0; index < attributes.size(); ++index)
                change.storedValues.push_back(storedFromSlot(attributes.at(index), object.m_values[size_t(index)]));
            // Another program may have saved the row since this object was
            // read: only what changed here is written, so its values stay.
            if (change.kind == Kind::update && object.m_hasCommitted &&
                object.m_committed.size() == object.m_values.size()) {
                // Both versions are compared in stored form, where unread transformables are just
                // bytes. If only the second of three attributes changed, the list is {1}. A value
                // changed and set back gives an empty list. storedValues holds the whole row in
                // either case.
                std::vector<int> differing;
                for (int index = 0; index < attributes.size(); ++index) {
                    if (storedFromSlot(attributes.at(index), object.m_committed[size_t(index)]) !=
                        change.storedValues[size_t(index)])
                        differing.push_back(index);
                }
                change.onlyAttributes = std::move(differing);
            }
        }
        return change;
    };
    // Up to 2047 objects form a single slice of their own size. From 2048 on slices have 512
    // objects, so 5000 objects make ten, the last one shorter.
    constexpr size_t convertInSlicesFrom = 2048;
    constexpr size_t slice = 512;
    const std::vector<PersistentStore::Change> changes = concurrentMapInSlices<std::vector<PersistentStore::Change>>(
        changed.size(), changed.size() < convertInSlicesFrom ? changed.size() : slice,
        [&](size_t position) { return changeOf(*changed[position]); });
    m_store->commit(changes);
}

void ManagedObjectContext::pushToParent() {
    ManagedObjectContext &parent = *m_parent;
    // The whole push runs in one block on the parent's queue, so the parent's other work sees
    // either none or all of it. This context's objects are read from there while the caller waits.
    parent.performAndWait([&] {
        for (const auto &object : m_pending) {
            const EntityDescription &entity = *object->m_entity;
            switch (object->m_state) {
            case ManagedObject::State::none:
                break;
            case ManagedObject::State::inserted: {
                std::shared_ptr<ManagedObject> copy = entity.makeObject();
                copy->m_entity = &entity;
                copy->m_objectID = object->m_objectID;
                // The parent gets an object of its own with the same ID. The values must be in
                // place before setState, which may index their text. With no committed values set,
                // the copy counts as never saved.
                copy->m_values = object->m_values;
                parent.registerObject(copy);
                parent.setState(*copy, inserted);
                parent.registerUndoOfInsertion(copy);
                break;
            }
            case ManagedObject::State::updated: {
                std::shared_ptr<ManagedObject> target = parent.existingObject(entity.name(), object->m_objectID);
                if (!target)
                    break;   // deleted in the parent meanwhile
                // Every slot is offered, but setSlot ignores equal values, so the parent's object
                // becomes updated only if something really differs. An object that is still an
                // insertion in the parent stays one.
                for (int index = 0; index < int(object->m_values.size()); ++index)
                    target->setSlot(index, decoded(object->m_values[size_t(index)]));
                break;
            }
            case ManagedObject::State::deleted:
                parent.deleteObject(parent.existingObject(entity.name(), object->m_objectID));
                break;
            }
        }
    });
}

// The text indexes hold plain pointers to objects that the pending lists keep alive, so the two
// are emptied together.
void ManagedObjectContext::clearPendingByEntity() {
    for (auto &entityPending : m_pendingByEntity)
        entityPending.clear();
    for (auto &indexes : m_pendingTextIndexes)
        indexes.clear();
}

void ManagedObjectContext::save() {
    // With nothing pending, neither notification is posted.
    if (!hasChanges())
        return;
    if (m_isSaving)
        throw ObjectStoreError(ObjectStoreError::invalidRequest, QStringLiteral("A context cannot save while it saves"));
    m_isSaving = true;
    // Clears the flag on every way out, including exceptions. Otherwise one failed validation
    // would block all later saves of this context.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_isSaving};

    validate();
    platform::NotificationCenter::defaultCenter().post(willSaveNotification, this);
    // A child's save goes no further than its parent's memory. The store is written only when the
    // topmost context saves.
    if (m_parent)
        pushToParent();
    else
        commitToStore();

    // If validate or commitToStore throws, this point is not reached: the changes are still
    // pending and the save can be tried again. From here on they count as saved.
    QVariantList insertedList;
    QVariantList updatedList;
    QVariantList deletedList;
    std::vector<std::shared_ptr<ManagedObject>> pending;
    // The swap keeps the objects alive through the loop and the notification, while m_pending is
    // already empty. A change made by an observer of didSave thus starts a new list for the next
    // save.
    pending.swap(m_pending);
    clearPendingByEntity();
    m_changeCount = 0;
    for (const auto &object : pending) {
        object->m_pendingListed = false;
        object->m_isReinsertion = false;
        const ManagedObject::State state = object->m_state;
        object->m_state = ManagedObject::State::none;
        switch (state) {
        case ManagedObject::State::none:
            break;
        case ManagedObject::State::inserted:
        case ManagedObject::State::updated:
            // The saved values become the snapshot that the next update is compared with. Slots
            // are copied as they are, so an undecoded transformable stays undecoded in both.
            object->m_committed = object->m_values;
            object->m_hasCommitted = true;
            (state == ManagedObject::State::inserted ? insertedList : updatedList).append(QVariant::fromValue(object));
            break;
        case ManagedObject::State::deleted:
            // The row is gone, so the object leaves the context. Undoing the deletion later finds
            // no context pointer and inserts the object again.
            m_registered[size_t(entityIndex(model(), *object->m_entity))].remove(object->m_objectID);
            object->m_context = nullptr;
            deletedList.append(QVariant::fromValue(object));
            break;
        }
    }
    // Observers see the final states, with no saved object marked as changed any more. m_isSaving
    // is still set, so they may edit objects but a nested save throws.
    platform::NotificationCenter::defaultCenter().post(
        didSaveNotification, this,
        {{QStringLiteral("inserted"), insertedList}, {QStringLiteral("updated"), updatedList},
         {QStringLiteral("deleted"), deletedList}});
    // A save of a few objects frees them faster than a thread starts.
    constexpr size_t releaseElsewhereFrom = 2000;
    if (pending.size() >= releaseElsewhereFrom) {
        if (!m_savedObjectRelease)
            m_savedObjectRelease = std::make_unique<SavedObjectRelease>();
        // The three lists hold references to the same objects as `pending`, so they are handed
        // over with it. Left here, they would keep the objects until this function returns and
        // free them on this queue after all.
        m_savedObjectRelease->release(std::move(pending), {QVariant(std::move(insertedList)), QVariant(std::move(updatedList)),
                                                           QVariant(std::move(deletedList))});
    }
}

// Detaches every live object and forgets all changes. The objects keep the values written to them,
// with no return to the committed ones, but later writes to them are no longer tracked.
void ManagedObjectContext::reset() {
    for (auto &registered : m_registered) {
        for (const std::weak_ptr<ManagedObject> &weak : std::as_const(registered)) {
            if (const auto object = weak.lock())
                object->m_context = nullptr;
        }
        registered.clear();
    }
    // Clearing these flags matters for objects that live on: one still marked as listed would
    // never enter a pending list again if it were registered anew.
    for (const auto &object : m_pending) {
        object->m_pendingListed = false;
        object->m_state = ManagedObject::State::none;
        object->m_context = nullptr;
    }
    m_pending.clear();
    clearPendingByEntity();
    m_changeCount = 0;
}

// MARK: Fetching

ManagedObjectContext::Snapshot ManagedObjectContext::pendingSnapshot(const ManagedObject &object,
                                                                     const PredicateEvaluator *evaluator,
                                                                     PendingKeyIndex &keyIndex) {
    // A deletion starts and ends as a non-match without values, so the predicate is not evaluated
    // for it.
    Snapshot snapshot{object.m_objectID, object.m_state == ManagedObject::State::deleted, {}, false};
    if (snapshot.deleted)
        return snapshot;
    // Only the keys the predicate names are converted, and only a match
    // copies its values.
    const EntityDescription &entity = *object.m_entity;
    snapshot.matches = !evaluator || evaluator->matches([&](const QString &key) {
        // Remembers the last key and its position across objects. Comparing the data pointers
        // first is cheap and succeeds when the predicate passes the same string again; the name
        // lookup runs only when the key changes. One PendingKeyIndex must therefore serve a single
        // entity.
        if (key.constData() != keyIndex.key.constData() && key != keyIndex.key) {
            keyIndex.key = key;
            keyIndex.index = entity.indexOf(key);
        }
        return storedFromSlot(entity.attribute(keyIndex.index), object.m_values[size_t(keyIndex.index)]);
    });
    if (snapshot.matches)
        snapshot.values = object.m_values;
    return snapshot;
}

// Goes to the topmost ancestor first and lets each nearer context overwrite its entries. If the
// topmost one updated object 7 and its child deleted it, the entry for 7 ends as a deletion.
// Deletions and non-matches are recorded too, because fetchRows needs them to drop the rows the
// store still returns.
void ManagedObjectContext::collectPendingChanges(const EntityDescription &entity, const PredicateEvaluator *evaluator,
                                                 QHash<qint64, Snapshot> &changes) {
    if (m_parent)
        m_parent->performAndWait([&] { m_parent->collectPendingChanges(entity, evaluator, changes); });
    PendingKeyIndex keyIndex;
    for (const auto &object : m_pendingByEntity[size_t(entityIndex(model(), entity))]) {
        if (object->m_state != ManagedObject::State::none)
            changes.insert(object->m_objectID, pendingSnapshot(*object, evaluator, keyIndex));
    }
}

// Adds this context's matching objects to the ancestors' changes and returns whether it has any
// pending change of the entity. Unlike collectPendingChanges it leaves no entry for a deletion or
// non-match; fetchRows drops those rows with isOwnPending, which the returned flag switches on.
bool ManagedObjectContext::collectOwnMatches(const EntityDescription &entity, const PredicateEvaluator *evaluator,
                                             QHash<qint64, Snapshot> &changes, const PendingTextLookup *lookup) {
    bool anyPending = false;
    PendingKeyIndex keyIndex;
    const auto &pending = m_pendingByEntity[size_t(entityIndex(model(), entity))];
    if (lookup && evaluator && changes.isEmpty()) {
        // No ancestor's version to take out: only the objects that may
        // match need looking at.
        anyPending = hasOwnPendingChanges(entity);
        for (ManagedObject *object : pendingTextIndex(entity, lookup->attribute).candidates(lookup->texts)) {
            if (object->m_state == ManagedObject::State::none)
                continue;
            Snapshot snapshot = pendingSnapshot(*object, evaluator, keyIndex);
            if (snapshot.matches)
                changes.insert(object->m_objectID, std::move(snapshot));
        }
        return anyPending;
    }
    for (const auto &object : pending) {
        if (object->m_state == ManagedObject::State::none)
            continue;
        anyPending = true;
        Snapshot snapshot = pendingSnapshot(*object, evaluator, keyIndex);
        // If an ancestor's version of object 7 matches but the title changed here no longer does,
        // its entry goes and 7 is left out of the result.
        if (snapshot.matches)
            changes.insert(object->m_objectID, std::move(snapshot));
        else
            changes.remove(object->m_objectID);   // an ancestor's version no longer counts
    }
    return anyPending;
}

// The weak registration is enough here, since a pending object is kept alive by m_pending.
bool ManagedObjectContext::isOwnPending(const EntityDescription &entity, qint64 objectID) const {
    const auto object = registeredObject(entity, objectID);
    return object && object->m_state != ManagedObject::State::none;
}

bool ManagedObjectContext::hasOwnPendingChanges(const EntityDescription &entity) const {
    const auto &pending = m_pendingByEntity[size_t(entityIndex(model(), entity))];
    // A non-empty list proves nothing, as it may hold only objects that went back to `none`.
    return std::any_of(pending.begin(), pending.end(),
                       [](const auto &object) { return object->m_state != ManagedObject::State::none; });
}

bool ManagedObjectContext::hasPendingChanges(const EntityDescription &entity) {
    return hasOwnPendingChanges(entity) ||
           (m_parent && m_parent->performAndWait([&] { return m_parent->hasPendingChanges(entity); }));
}

// The nearest context that has the object registered decides, so a child sees its parent's unsaved
// values. A deletion there ends the search with false, even though the row may still be in the
// store. Only the topmost context reads the store.
bool ManagedObjectContext::snapshotOfObject(const EntityDescription &entity, qint64 objectID, Snapshot &snapshot) {
    if (const auto object = registeredObject(entity, objectID)) {
        if (object->isDeleted())
            return false;
        snapshot = Snapshot{objectID, false, object->m_values};
        return true;
    }
    if (m_parent)
        return m_parent->performAndWait([&] { return m_parent->snapshotOfObject(entity, objectID, snapshot); });
    PersistentStore::Row row;
    if (!m_store->fetchRow(entity, objectID, row))
        return false;
    snapshot = Snapshot{objectID, false, slotsFromStored(entity, row.values)};
    return true;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::objectFromSnapshot(const EntityDescription &entity,
                                                                        Snapshot &&snapshot) {
    // A context has one object per ID. If it is already here, it is returned with its own,
    // possibly changed values, and the snapshot is dropped.
    if (auto object = registeredObject(entity, snapshot.objectID))
        return object;
    std::shared_ptr<ManagedObject> object = entity.makeObject();
    object->m_entity = &entity;
    object->m_objectID = snapshot.objectID;
    // Copied before the move below empties the snapshot. Values and committed values start out
    // equal; in a child context they are what the parent had, saved or not.
    object->m_committed = snapshot.values;
    object->m_values = std::move(snapshot.values);
    object->m_hasCommitted = true;
    registerObject(object);
    return object;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::existingObject(const QString &entityName, qint64 objectID) {
    const EntityDescription &entity = requireEntity(entityName);
    // An object deleted here answers null at once; looking further would bring it back from the
    // parent or the store.
    if (auto object = registeredObject(entity, objectID))
        return object->isDeleted() ? nullptr : object;
    Snapshot snapshot;
    if (!snapshotOfObject(entity, objectID, snapshot))
        return nullptr;
    return objectFromSnapshot(entity, std::move(snapshot));
}

// Returns the matching rows in sort order with pending changes merged in. `columns` limits which
// attributes are read, null meaning all of them. With applyLimit false the request's limit is
// ignored and left to the caller.
std::vector<ManagedObjectContext::FetchedRow> ManagedObjectContext::fetchRows(const FetchRequest &request,
                                                                               const EntityDescription &entity,
                                                                               bool applyLimit,
                                                                               const std::vector<int> *columns) {
    const EntityColumns entityColumns(entity);
    const Predicate *predicate = request.predicate ? &*request.predicate : nullptr;
    std::vector<int> sortIndexes;
    for (const SortDescriptor &descriptor : request.sortDescriptors)
        sortIndexes.push_back(entityColumns.comparableIndex(descriptor.key));

    // The ancestors' pending changes of the entity by object ID; this
    // context's own pending objects are looked up where they are registered,
    // and only those that match join the map.
    QHash<qint64, Snapshot> overlay;
    bool ownPending = false;
    if (hasPendingChanges(entity)) {
        const std::optional<PredicateEvaluator> evaluator =
            predicate ? std::optional<PredicateEvaluator>(std::in_place, *predicate, entityColumns) : std::nullopt;
        const PredicateEvaluator *prepared = evaluator ? &*evaluator : nullptr;
        if (m_parent)
            m_parent->performAndWait([&] { m_parent->collectPendingChanges(entity, prepared, overlay); });
        const std::optional<PendingTextLookup> lookup =
            predicate ? PendingTextLookup::of(*predicate, entity, entityColumns) : std::nullopt;
        ownPending = collectOwnMatches(entity, prepared, overlay, lookup ? &*lookup : nullptr);
    }
    const qsizetype limit = applyLimit ? request.fetchLimit : 0;
    std::vector<FetchedRow> result;

    // An empty overlay alone is not enough. If the only change is the deletion of object 7, the
    // overlay is empty but ownPending is true, and 7's row must still be taken out below.
    if (overlay.isEmpty() && !ownPending) {
        std::vector<PersistentStore::Row> rows =
            m_store->fetchRows(entity, predicate, request.sortDescriptors, limit, columns);
        result.reserve(rows.size());
        for (PersistentStore::Row &row : rows)
            result.push_back(FetchedRow{row.objectID, std::move(row.values), {}, false});
        return result;
    }

    // Merged rows are sorted here, so the sort attributes have to be read as well. Fetching {2}
    // sorted by attribute 0 reads {2, 0}.
    std::vector<int> readColumns;
    if (columns) {
        readColumns = *columns;
        for (const int index : sortIndexes) {
            if (std::find(readColumns.begin(), readColumns.end(), index) == readColumns.end())
                readColumns.push_back(index);
        }
    }
    // Read without a limit because rows may drop out afterwards: of ten rows cut off by SQLite,
    // three could be deleted here, leaving seven although more match.
    std::vector<PersistentStore::Row> rows =
        m_store->fetchRows(entity, predicate, request.sortDescriptors, 0, columns ? &readColumns : nullptr);
    for (PersistentStore::Row &row : rows) {
        // The store's version of any pending object is dropped, matching or not. If the pending
        // version matches, the overlay adds it below.
        if (!overlay.contains(row.objectID) && !(ownPending && isOwnPending(entity, row.objectID)))
            result.push_back(FetchedRow{row.objectID, std::move(row.values), {}, false});
    }
    const auto &attributes = entity.attributes();
    for (auto it = overlay.begin(); it != overlay.end(); ++it) {
        Snapshot &snapshot = it.value();
        // These entries from ancestors were needed only to hide the store's rows.
        if (snapshot.deleted || !snapshot.matches)
            continue;
        // The values themselves travel as the model; the stored form is
        // needed only to sort the merged rows.
        std::vector<QVariant> stored(snapshot.values.size());
        for (const int index : sortIndexes)
            stored[size_t(index)] = storedFromSlot(attributes.at(index), snapshot.values[size_t(index)]);
        result.push_back(FetchedRow{snapshot.objectID, std::move(stored), std::move(snapshot.values), true});
    }
    std::stable_sort(result.begin(), result.end(), [&](const FetchedRow &a, const FetchedRow &b) {
        for (qsizetype term = 0; term < request.sortDescriptors.size(); ++term) {
            const size_t index = size_t(sortIndexes[size_t(term)]);
            const int order = compareStoredValues(a.stored[index], b.stored[index]);
            if (order != 0)
                return request.sortDescriptors.at(term).ascending ? order < 0 : order > 0;
        }
        // Equal rows are ordered by ID. The overlay comes out of a hash in no fixed order, so
        // without this the position of pending objects among equals would vary.
        return a.objectID < b.objectID;
    });
    if (limit > 0 && qsizetype(result.size()) > limit)
        result.resize(size_t(limit));
    return result;
}

QList<std::shared_ptr<ManagedObject>> ManagedObjectContext::fetch(const FetchRequest &request) {
    const EntityDescription &entity = requireEntity(request.entityName);
    std::vector<FetchedRow> rows = fetchRows(request, entity, true, nullptr);
    QList<std::shared_ptr<ManagedObject>> result;
    result.reserve(qsizetype(rows.size()));
    for (FetchedRow &row : rows) {
        // A registered object is returned as it is. The row just read only decided that it belongs
        // in the result and where; its values do not refresh the object.
        if (auto object = registeredObject(entity, row.objectID)) {
            result.append(std::move(object));
            continue;
        }
        Snapshot snapshot{row.objectID, false, row.hasModel ? std::move(row.model) : slotsFromStored(entity, row.stored)};
        result.append(objectFromSnapshot(entity, std::move(snapshot)));
    }
    return result;
}

// Turns the requested names into attribute positions, in the order asked for, and refuses unknown
// names before anything is read. `names` receives the list actually used, which is all attributes
// when the request names none.
std::vector<int> ManagedObjectContext::dictionaryColumns(const FetchRequest &request, const EntityDescription &entity,
                                                        QStringList &names) const {
    std::vector<int> columns;
    names = request.propertiesToFetch;
    if (names.isEmpty()) {
        for (const AttributeDescription &attribute : entity.attributes())
            names.append(attribute.name);
    }
    for (const QString &name : std::as_const(names)) {
        const int index = entity.indexOf(name);
        if (index < 0)
            throw ObjectStoreError(ObjectStoreError::invalidRequest,
                                   QStringLiteral("Entity %1 has no attribute %2").arg(entity.name(), name));
        columns.push_back(index);
    }
    for (const QString &name : request.propertiesToGroupBy) {
        if (!names.contains(name))
            throw ObjectStoreError(ObjectStoreError::invalidRequest,
                                   QStringLiteral("Grouping by %1, which is not fetched").arg(name));
    }
    return columns;
}

QVariant ManagedObjectContext::dictionaryValue(const EntityDescription &entity, int attribute, qint64 objectID,
                                               const QVariant &stored, bool keepsDecodedValue) {
    const AttributeDescription &description = entity.attribute(attribute);
    if (!stored.isValid())
        return QVariant();
    // Decoding a transformable is the costly case, so it goes through m_decodedValues under
    // entity, object and attribute. Other types are converted anew each time.
    if (description.type == AttributeType::transformable)
        return m_decodedValues.decoded(entityIndex(model(), entity), objectID, attribute, stored.toByteArray(),
                                       keepsDecodedValue);
    return attributeValueFromStored(description, stored);
}

void ManagedObjectContext::visitDictionaryValues(const FetchRequest &request,
                                                 const std::function<void(QVariant *values)> &visit) {
    const EntityDescription &entity = requireEntity(request.entityName);
    QStringList names;
    const std::vector<int> columns = dictionaryColumns(request, entity, names);
    const bool distinct = request.returnsDistinctResults || !request.propertiesToGroupBy.isEmpty();
    // One buffer serves all rows, so `visit` must copy what it wants to keep. For {"title",
    // "size"} the title is at 0 and the size at 1; a nil value is an invalid QVariant in its
    // place.
    std::vector<QVariant> values(columns.size());
    if (!hasPendingChanges(entity) && !distinct) {
        m_store->visitRows(entity, request.predicate ? &*request.predicate : nullptr, request.sortDescriptors,
                           request.fetchLimit, columns, [&](qint64 objectID, const QVariant *stored) {
                               for (size_t column = 0; column < columns.size(); ++column)
                                   values[column] = dictionaryValue(entity, columns[column], objectID, stored[column],
                                                                    request.keepsDecodedValues);
                               visit(values.data());
                           });
        return;
    }
    // Merging and distinct results are left to fetchDictionaries. A key missing from its
    // dictionary comes back as an invalid QVariant, so both paths show nil alike.
    for (const QVariantMap &dictionary : fetchDictionaries(request)) {
        for (size_t column = 0; column < columns.size(); ++column)
            values[column] = dictionary.value(names.at(qsizetype(column)));
        visit(values.data());
    }
}

QList<QVariantMap> ManagedObjectContext::fetchDictionaries(const FetchRequest &request) {
    const EntityDescription &entity = requireEntity(request.entityName);
    QStringList names;
    const std::vector<int> columns = dictionaryColumns(request, entity, names);
    const bool distinct = request.returnsDistinctResults || !request.propertiesToGroupBy.isEmpty();
    QList<QVariantMap> result;

    if (!hasPendingChanges(entity) && !distinct) {
        // Nothing pending: rows go straight from SQLite into dictionaries.
        m_store->visitRows(entity, request.predicate ? &*request.predicate : nullptr, request.sortDescriptors,
                           request.fetchLimit, columns, [&](qint64 objectID, const QVariant *values) {
                               QVariantMap dictionary;
                               for (size_t column = 0; column < columns.size(); ++column) {
                                   if (values[column].isValid())
                                       dictionary.insert(entity.attribute(columns[column]).name,
                                                         dictionaryValue(entity, columns[column], objectID, values[column],
                                                                         request.keepsDecodedValues));
                               }
                               result.append(std::move(dictionary));
                           });
        return result;
    }
    // Distinct results take the limit later, since it counts rows after duplicates are dropped.
    // With limit 2 and rows A, A, B, limiting first would leave only A. These rows are placed by
    // attribute position, whereas visitRows above hands over values in the order of `columns`.
    std::vector<FetchedRow> rows = fetchRows(request, entity, !distinct, &columns);

    result.reserve(qsizetype(rows.size()));
    // Maps a row's hash to the positions in `result` of the rows that have it.
    QHash<size_t, QList<qsizetype>> seen;
    for (FetchedRow &row : rows) {
        QVariantMap dictionary;
        size_t hash = 0;
        for (const int index : columns) {
            const AttributeDescription &attribute = entity.attribute(index);
            QVariant value;
            if (row.hasModel)
                value = decoded(row.model[size_t(index)]);
            else if (attribute.type == AttributeType::transformable)
                value = row.stored[size_t(index)].isValid() ? platform::decodeValue(row.stored[size_t(index)].toByteArray())
                                                            : QVariant();
            else
                value = attributeValueFromStored(attribute, row.stored[size_t(index)]);
            if (!value.isValid())
                continue;
            // The attribute's position goes into the seed, so the same value under two attributes
            // gives different hashes. Nil values are skipped before this and add nothing.
            if (distinct)
                hash = platform::valueHash(value, hash * 31 + size_t(index));
            dictionary.insert(attribute.name, std::move(value));
        }
        if (distinct) {
            QList<qsizetype> &candidates = seen[hash];
            // Different rows may share a hash, so a match only selects candidates and the full
            // comparison decides.
            const bool repeated = std::any_of(candidates.begin(), candidates.end(), [&](qsizetype earlier) {
                return platform::dictionariesEqual(result.at(earlier), dictionary);
            });
            if (repeated)
                continue;
            // The dictionary is appended further down, so the current size is the position it will
            // get. Checking the limit here, after the duplicate test, stops the loop at the first
            // new row beyond it.
            candidates.append(result.size());
            if (request.fetchLimit > 0 && result.size() >= request.fetchLimit)
                break;
        }
        result.append(std::move(dictionary));
    }
    return result;
}

} // namespace orvex
