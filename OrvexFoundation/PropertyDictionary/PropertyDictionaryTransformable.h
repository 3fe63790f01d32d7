#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QVariantMap>
#include <concepts>
#include <typeinfo>

namespace orvex {

/// A value that converts to and from a property dictionary: a plain
/// constructor, `propertyDictionary()` and `setPropertyValues(dictionary)`.
///
/// A record declares `static T withPropertyDictionary(const QVariantMap &)`
/// and implements it with `orvex::withPropertyDictionary<T>(dictionary)`;
/// its debug description is `orvex::debugDescription(*this)`.
template <typename T>
concept PropertyDictionaryTransformable =
    std::default_initializable<T> && requires(const T &value, T &mutableValue, const QVariantMap &dictionary) {
        { value.propertyDictionary() } -> std::convertible_to<QVariantMap>;
        mutableValue.setPropertyValues(dictionary);
    };

/// The framework's construction from a dictionary: `T()`, then
/// `setPropertyValues(dictionary)`. Whatever the dictionary lacks keeps its
/// default (a fresh identifier included).
template <PropertyDictionaryTransformable T>
[[nodiscard]] T withPropertyDictionary(const QVariantMap &dictionary) {
    T value;
    value.setPropertyValues(dictionary);
    return value;
}

namespace detail {

/// Makes a T from a dictionary the way T itself does: its static
/// `withPropertyDictionary` when it has one, else the framework's default.
template <PropertyDictionaryTransformable T>
[[nodiscard]] T recordWithPropertyDictionary(const QVariantMap &dictionary) {
    if constexpr (requires {
                      { T::withPropertyDictionary(dictionary) } -> std::convertible_to<T>;
                  })
        return T::withPropertyDictionary(dictionary);
    else
        return orvex::withPropertyDictionary<T>(dictionary);
}

} // namespace detail

/// The unqualified name of a type: "Section" for `ondrix::Section`.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString unqualifiedTypeName(const std::type_info &type);

/// "<type name> " followed by the readable form of `dictionary`.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString debugDescription(const QString &typeName, const QVariantMap &dictionary);

/// The framework's debug description of a record: its type name and its
/// property dictionary.
template <PropertyDictionaryTransformable T>
[[nodiscard]] QString debugDescription(const T &value) {
    return debugDescription(unqualifiedTypeName(typeid(T)), value.propertyDictionary());
}

/// A value of another record type made from this one's property dictionary:
/// the keys both types share carry over, the rest keep the target's defaults.
template <PropertyDictionaryTransformable Target, PropertyDictionaryTransformable Source>
[[nodiscard]] Target transform(const Source &value) {
    return detail::recordWithPropertyDictionary<Target>(value.propertyDictionary());
}

} // namespace orvex
