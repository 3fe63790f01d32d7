/*
 * Pairs a key with a variant value. Equality and qHash both go through the platform layer's value
 * functions and must change together, because Qt's hash containers need equal attributes to have
 * equal hashes.
 */
#include "OrvexFoundation/Core/StringAttribute.h"

#include <QHashFunctions>
#include <utility>
#include "Platform/Values/Value.h"

namespace orvex {

StringAttribute::StringAttribute(QString key, QVariant value) : m_key(std::move(key)), m_value(std::move(value)) {}

QVariantMap StringAttribute::dictionaryRepresentation() const {
    return QVariantMap{{m_key, m_value}};
}

bool operator==(const StringAttribute &a, const StringAttribute &b) {
    return a.m_key == b.m_key && platform::valuesEqual(a.m_value, b.m_value);
}

size_t qHash(const StringAttribute &attribute, size_t seed) {
    return platform::valueHash(attribute.value(), qHash(attribute.key(), seed));
}

} // namespace orvex
