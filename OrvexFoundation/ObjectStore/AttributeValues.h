#pragma once
#include "OrvexFoundationExport.h"
#include <QVariant>
#include "OrvexFoundation/ObjectStore/EntityDescription.h"

namespace orvex {

// The three forms of an attribute's value: what callers pass, the one form
// an object keeps (`normalizedAttributeValue`), and what SQLite stores
// (`storedAttributeValue`, also the form predicates compare). Nil is an
// invalid QVariant throughout.

/// Throws ObjectStoreError for a value the attribute cannot hold.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant normalizedAttributeValue(const AttributeDescription &attribute, const QVariant &value);
/// From the kept form; transformables are encoded with the value codec.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant storedAttributeValue(const AttributeDescription &attribute, const QVariant &normalized);
/// Back from what SQLite returned; transformables stay encoded (see ManagedObject::Slot).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant attributeValueFromStored(const AttributeDescription &attribute, const QVariant &stored);

/// The SQL column type of an attribute type.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString sqlColumnType(AttributeType type);

} // namespace orvex
