#pragma once
#include "OrvexFoundationExport.h"
#include "OrvexFoundation/ObjectStore/EntityDescription.h"
#include "OrvexFoundation/ObjectStore/PredicateSQL.h"

namespace orvex {

/// An entity's attributes as predicate keys: names are checked against the
/// entity, values converted to their stored form, both with ObjectStoreError.
class ORVEX_FOUNDATION_EXPORT EntityColumns final : public PredicateColumns {
public:
    explicit EntityColumns(const EntityDescription &entity) : m_entity(entity) {}
    [[nodiscard]] QString sqlColumn(const QString &key) const override;
    [[nodiscard]] QVariant storedValue(const QString &key, const QVariant &value) const override;
    [[nodiscard]] bool isStringKey(const QString &key) const override;
    /// The attribute of a key that may be compared or sorted on.
    [[nodiscard]] int comparableIndex(const QString &key) const;

private:
    const EntityDescription &m_entity;
};

/// `"name"`, for names already checked to be plain identifiers.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString quotedIdentifier(const QString &name);

} // namespace orvex
