#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace orvex {

class EntityDescription;
class ManagedObjectContext;

/// One stored object in one context: its current values, the values it had
/// when last saved (its committed snapshot) and whether it is inserted,
/// updated or deleted there. Values are reached by attribute name.
///
/// Values are kept in one form per attribute type (qint64 for integers,
/// bool, float, double, QDateTime in UTC, QString, QByteArray, any value for
/// transformables), so that "did it change" is a plain deep comparison.
/// An object is used only on its context's queue.
class ORVEX_FOUNDATION_EXPORT ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    ManagedObject();
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject &) = delete;
    ManagedObject &operator=(const ManagedObject &) = delete;

    [[nodiscard]] const EntityDescription &entity() const { return *m_entity; }
    [[nodiscard]] QString entityName() const;
    /// The context the object is registered in; null once deleted and saved, or reset.
    [[nodiscard]] ManagedObjectContext *managedObjectContext() const { return m_context; }
    /// The object's row in the store; the same object has the same ID in every context.
    [[nodiscard]] qint64 objectID() const { return m_objectID; }

    [[nodiscard]] bool isInserted() const { return m_state == State::inserted; }
    [[nodiscard]] bool isUpdated() const { return m_state == State::updated; }
    [[nodiscard]] bool isDeleted() const { return m_state == State::deleted; }
    /// Inserted again after its deletion was saved (an undone deletion);
    /// until the next save.
    [[nodiscard]] bool isReinsertion() const { return m_isReinsertion; }

    /// The current value; nil (an invalid QVariant) when there is none.
    /// An attribute the entity does not have throws ObjectStoreError.
    [[nodiscard]] QVariant value(const QString &key) const;
    /// Sets a value. Nil written to a scalar attribute calls
    /// `setNilValueForKey`; a value the attribute cannot hold throws. The
    /// object becomes updated only when the value really changes.
    void setValue(const QVariant &value, const QString &key);
    /// The values as last saved, all keys with a value; empty for an object
    /// inserted since.
    [[nodiscard]] QVariantMap committedValues() const;
    [[nodiscard]] QVariant committedValue(const QString &key) const;
    [[nodiscard]] bool hasCommittedValues() const { return m_hasCommitted; }

    /// Called once when the object is inserted into a context.
    virtual void awakeFromInsert();
    /// Called for nil written to a scalar attribute; stores nil by default.
    virtual void setNilValueForKey(const QString &key);

    /// "<Entity> <objectID>" with the values, for logs.
    [[nodiscard]] virtual QString description() const;

    /// Internal to the store: one value slot, with a transformable kept in its
    /// encoded form until first read.
    struct Slot {
        mutable QVariant value;
        mutable QByteArray encoded;
    };

protected:
    /// Sets without the nil rule, for subclasses' own hooks.
    void setPrimitiveValue(const QVariant &value, const QString &key);

private:
    friend class ManagedObjectContext;
    enum class State { none, inserted, updated, deleted };

    [[nodiscard]] int requireIndex(const QString &key) const;
    [[nodiscard]] const QVariant &slotValue(const std::vector<Slot> &slotList, int index) const;
    void setSlot(int index, QVariant value);

    const EntityDescription *m_entity = nullptr;
    ManagedObjectContext *m_context = nullptr;
    qint64 m_objectID = 0;
    State m_state = State::none;
    bool m_hasCommitted = false;
    bool m_pendingListed = false;
    bool m_isReinsertion = false;
    std::vector<Slot> m_values;
    std::vector<Slot> m_committed;
};

} // namespace orvex
