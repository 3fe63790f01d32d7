/*
 * Reads and writes the values of one stored object, held in slots that follow the entity's
 * attribute order. A name becomes a position in requireIndex, and reads go through slotValue.
 * Public and subclass writes end in setSlot, which drops a write of an equal value and otherwise
 * tells the context before and after the change, so that undo and the pending lists follow. The
 * context must have set m_entity and sized m_values before any of this is used.
 */
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include <QStringList>
#include "OrvexFoundation/ObjectStore/AttributeValues.h"
#include "OrvexFoundation/ObjectStore/EntityDescription.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/ObjectStoreError.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueCbor.h"

namespace orvex {

ManagedObject::ManagedObject() = default;
ManagedObject::~ManagedObject() = default;

QString ManagedObject::entityName() const { return m_entity->name(); }

int ManagedObject::requireIndex(const QString &key) const {
    const int index = m_entity->indexOf(key);
    if (index < 0)
        throw ObjectStoreError(ObjectStoreError::invalidRequest,
                               QStringLiteral("Entity %1 has no attribute %2").arg(m_entity->name(), key));
    return index;
}

const QVariant &ManagedObject::slotValue(const std::vector<Slot> &slotList, int index) const {
    const Slot &slot = slotList[size_t(index)];
    // A non-null `encoded` means the value has not been read yet. Decoding writes to the slot even
    // though the object is const, so two threads must not read the same slot at once.
    if (!slot.encoded.isNull()) {
        slot.value = platform::decodeValue(slot.encoded);
        slot.encoded = QByteArray();
    }
    return slot.value;
}

QVariant ManagedObject::value(const QString &key) const { return slotValue(m_values, requireIndex(key)); }

void ManagedObject::setValue(const QVariant &value, const QString &key) {
    const int index = requireIndex(key);
    const AttributeDescription &attribute = m_entity->attribute(index);
    QVariant normalized = normalizedAttributeValue(attribute, value);
    // Nil for a scalar takes the virtual hook, where a subclass may choose another value. An
    // override can store it with setPrimitiveValue, which skips this test and so does not call the
    // hook again.
    if (!normalized.isValid() && isScalar(attribute.type)) {
        setNilValueForKey(key);
        return;
    }
    setSlot(index, std::move(normalized));
}

void ManagedObject::setPrimitiveValue(const QVariant &value, const QString &key) {
    const int index = requireIndex(key);
    setSlot(index, normalizedAttributeValue(m_entity->attribute(index), value));
}

void ManagedObject::setSlot(int index, QVariant value) {
    // Reading through slotValue also clears `encoded`. If old bytes stayed in the slot, the next
    // read would decode them over the value assigned below.
    const QVariant &current = slotValue(m_values, index);
    if (current.isValid() == value.isValid() && (!value.isValid() || platform::valuesEqual(current, value)))
        return;
    // `current` refers to the slot itself, so the context must get the old value before the
    // assignment overwrites it.
    if (m_context)
        m_context->objectWillChange(*this, index, current);
    m_values[size_t(index)].value = std::move(value);
    if (m_context)
        m_context->objectDidChange(*this, index);
}

void ManagedObject::setNilValueForKey(const QString &key) { setSlot(requireIndex(key), QVariant()); }

QVariantMap ManagedObject::committedValues() const {
    QVariantMap result;
    if (!m_hasCommitted)
        return result;
    for (int index = 0; index < int(m_committed.size()); ++index) {
        const QVariant &value = slotValue(m_committed, index);
        if (value.isValid())
            result.insert(m_entity->attribute(index).name, value);
    }
    return result;
}

QVariant ManagedObject::committedValue(const QString &key) const {
    const int index = requireIndex(key);
    return m_hasCommitted ? slotValue(m_committed, index) : QVariant();
}

void ManagedObject::awakeFromInsert() {}

QString ManagedObject::description() const {
    QStringList parts;
    for (int index = 0; index < int(m_values.size()); ++index) {
        const QVariant &value = slotValue(m_values, index);
        if (value.isValid())
            parts.append(m_entity->attribute(index).name + QStringLiteral(" = ") + platform::valueDescription(value));
    }
    return QStringLiteral("<%1 %2> { %3 }").arg(m_entity->name()).arg(m_objectID).arg(parts.join(QStringLiteral("; ")));
}

} // namespace orvex
