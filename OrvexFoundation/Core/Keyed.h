#pragma once
#include <QString>
#include <concepts>
#include <type_traits>
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace orvex {

/// A key enumeration: the cases name the entries of a property dictionary and
/// each case's key is its raw value, a text equal to the case name.
///
/// A record's key enumeration follows the raw-value pattern of
/// RawRepresentable.h with texts:
///
///     namespace ondrix {
///     enum class AliasProperty { identifier, storeIdentifier, originalIdentifier, targetIdentifier };
///
///     QString rawValue(AliasProperty key) {
///         switch (key) {
///         case AliasProperty::identifier: return QStringLiteral("identifier");
///         case AliasProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
///         case AliasProperty::originalIdentifier: return QStringLiteral("originalIdentifier");
///         case AliasProperty::targetIdentifier: return QStringLiteral("targetIdentifier");
///         }
///         return {};
///     }
///
///     std::optional<AliasProperty> fromRawValue(std::type_identity<AliasProperty>, const QString &rawValue) {
///         return orvex::caseWithRawValue(rawValue, {AliasProperty::identifier, AliasProperty::storeIdentifier,
///                                                   AliasProperty::originalIdentifier, AliasProperty::targetIdentifier});
///     }
///     }
///
/// Only `rawValue` is needed to build and read dictionaries; the reverse
/// function is what `fromRawValue<AliasProperty>(text)` calls.
template <typename K>
concept Keyed = std::is_enum_v<K> && requires(K keyCase) {
    { rawValue(keyCase) } -> std::convertible_to<QString>;
};

/// The dictionary key of a key case: its raw value.
template <Keyed K>
[[nodiscard]] QString key(K keyCase) {
    return rawValue(keyCase);
}

} // namespace orvex
