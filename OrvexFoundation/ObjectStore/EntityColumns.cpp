/*
 * Turns predicate keys and values into quoted column names and stored values for one entity. Each
 * lookup by key goes through comparableIndex, so an unknown or transformable attribute throws
 * before any SQL text or value is produced for it.
 */
#include "OrvexFoundation/ObjectStore/EntityColumns.h"
#include "OrvexFoundation/ObjectStore/AttributeValues.h"
#include "OrvexFoundation/ObjectStore/ObjectStoreError.h"
#include "Platform/Values/Value.h"

namespace orvex {

QString quotedIdentifier(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

int EntityColumns::comparableIndex(const QString &key) const {
    const int index = m_entity.indexOf(key);
    if (index < 0)
        throw ObjectStoreError(ObjectStoreError::invalidRequest,
                               QStringLiteral("Entity %1 has no attribute %2").arg(m_entity.name(), key));
    if (m_entity.attribute(index).type == AttributeType::transformable)
        throw ObjectStoreError(ObjectStoreError::invalidRequest,
                               QStringLiteral("Attribute %1 cannot be compared").arg(key));
    return index;
}

QString EntityColumns::sqlColumn(const QString &key) const {
    // Quotes the name held by the entity's description, not the string the caller passed.
    return quotedIdentifier(m_entity.attribute(comparableIndex(key)).name);
}

QVariant EntityColumns::storedValue(const QString &key, const QVariant &value) const {
    const AttributeDescription &attribute = m_entity.attribute(comparableIndex(key));
    const bool isInteger = attribute.type == AttributeType::integer16 || attribute.type == AttributeType::integer32 ||
                           attribute.type == AttributeType::integer64;
    // A number with no integer form, such as 1.5, skips normalization, which would throw for an
    // integer attribute, and is compared as a double.
    if (isInteger && platform::isNumber(value) && !platform::integerValue(value))
        return platform::doubleValue(value).value_or(0.0);   // `count < 1.5` compares by value
    // Normalizing comes first because it rejects values of the wrong kind; the second step
    // converts without checking.
    return storedAttributeValue(attribute, normalizedAttributeValue(attribute, value));
}

bool EntityColumns::isStringKey(const QString &key) const {
    return m_entity.attribute(comparableIndex(key)).type == AttributeType::string;
}

} // namespace orvex
