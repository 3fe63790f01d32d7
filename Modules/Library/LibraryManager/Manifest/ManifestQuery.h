#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include "LibraryManager/Manifest/ManifestFetchRequest.h"
#include "LibraryManager/Manifest/ManifestPredicate.h"
#include "LibraryManager/Manifest/ManifestSortDescriptor.h"

namespace ondrix {

/// The everyday query of a manifest: required values of key properties
/// (all must hold), sort descriptors and an optional limit. Required and
/// sorted properties must be key properties of the entry type; the manifest
/// refuses any other name when it runs the query.
class ONDRIX_LIBRARY_EXPORT ManifestQuery {
public:
    /// No requirement (every entry), no order, no limit.
    ManifestQuery() = default;

    /// Requires `value` for the property, replacing an earlier requirement.
    /// A list value (QVariantList, QStringList) allows any of its elements;
    /// a value standing for nil requires the property to have no value.
    ManifestQuery &require(const QVariant &value, const QString &property);
    /// Allows any of `values` for the property, replacing an earlier
    /// requirement. No values match no entry.
    ManifestQuery &requireOneOfTheseValues(const QVariantList &values, const QString &property);
    ManifestQuery &requireOneOfTheseValues(const QStringList &values, const QString &property);
    /// Appends a sort descriptor; descriptors apply in the order added.
    ManifestQuery &sort(const QString &property, bool ascending);
    ManifestQuery &limitTo(qsizetype limit);

    [[nodiscard]] const QVariantMap &requiredValuesByPropertyName() const { return m_requiredValuesByPropertyName; }
    [[nodiscard]] const QList<ManifestSortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }
    [[nodiscard]] std::optional<qsizetype> limit() const { return m_limit; }

    /// The AND of one requirement per property (`==`, or one-of for a
    /// list); with no requirement, every entry.
    [[nodiscard]] ManifestPredicate predicate() const;
    [[nodiscard]] ManifestFetchRequest fetchRequest() const;

    /// The query for the entries with the same primary key as the entry
    /// whose property dictionary is given: each primary-key property must
    /// have the entry's value. A property the dictionary lacks is logged and
    /// makes the query match nothing, so that an incomplete key never
    /// selects (and an owner's delete never removes) entries of other keys.
    [[nodiscard]] static ManifestQuery primaryKeyQuery(const QVariantMap &propertyDictionary,
                                                       const QStringList &primaryKeyProperties);

private:
    QVariantMap m_requiredValuesByPropertyName;
    QList<ManifestSortDescriptor> m_sortDescriptors;
    std::optional<qsizetype> m_limit;
};

} // namespace ondrix
