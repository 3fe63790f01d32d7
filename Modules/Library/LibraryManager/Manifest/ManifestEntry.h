#pragma once
#include <QList>
#include <QStringList>
#include <concepts>
#include "LibraryManager/Manifest/ManifestKeyProperty.h"
#include "LibraryManager/Manifest/ManifestQuery.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "Platform/Values/Value.h"

namespace ondrix {

/// What a manifest stores: a value that converts to and from its property
/// dictionary, with equality, and that names
/// - `static QList<ManifestKeyProperty> keyProperties()`: the properties
///   copied into indexed columns, in column order;
/// - `static QStringList primaryKeyProperties()`: the properties that
///   together identify one entry (each also a key property).
/// An entry type may give its own `ManifestQuery primaryKeyQuery() const`;
/// `ondrix::primaryKeyQuery(entry)` uses it, or else the default.
template <typename Entry>
concept ManifestEntry = orvex::PropertyDictionaryTransformable<Entry> && std::equality_comparable<Entry> &&
                        requires {
                            { Entry::keyProperties() } -> std::convertible_to<QList<ManifestKeyProperty>>;
                            { Entry::primaryKeyProperties() } -> std::convertible_to<QStringList>;
                        };

/// The entries with the same primary key as `entry` (ManifestQuery::primaryKeyQuery).
template <ManifestEntry Entry>
[[nodiscard]] ManifestQuery defaultPrimaryKeyQuery(const Entry &entry) {
    return ManifestQuery::primaryKeyQuery(entry.propertyDictionary(), Entry::primaryKeyProperties());
}

/// The entry type's own primary-key query when it has one, else the default.
template <ManifestEntry Entry>
[[nodiscard]] ManifestQuery primaryKeyQuery(const Entry &entry) {
    if constexpr (requires {
                      { entry.primaryKeyQuery() } -> std::convertible_to<ManifestQuery>;
                  })
        return entry.primaryKeyQuery();
    else
        return defaultPrimaryKeyQuery(entry);
}

/// The generic equality of entries, for entry types that do not compare by
/// their own fields: equal property dictionaries.
template <orvex::PropertyDictionaryTransformable Entry>
[[nodiscard]] bool propertyDictionariesEqual(const Entry &a, const Entry &b) {
    return platform::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

} // namespace ondrix
