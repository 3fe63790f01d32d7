#pragma once
#include <QList>
#include <QString>
#include <concepts>
#include <iterator>
#include <optional>
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace orvex {

/// An enumeration whose cases name attributes of attributed text: the
/// attribute key of a case is its text raw value, and a key gives its case
/// back through the raw-value pattern (RawRepresentable.h).
template <typename E>
concept AttributeCorrespondence = std::is_enum_v<E> && RawRepresentable<E> && std::same_as<RawValueType<E>, QString>;

/// The attribute key of a case: the text of its raw value.
template <AttributeCorrespondence E>
[[nodiscard]] QString attributedStringKey(E keyCase) {
    return rawValue(keyCase);
}

/// The case whose attribute key is `key`, or none.
template <AttributeCorrespondence E>
[[nodiscard]] std::optional<E> fromAttributedStringKey(const QString &key) {
    return fromRawValue(std::type_identity<E>{}, key);
}

/// The attribute keys of `cases`, in order.
template <typename Cases>
    requires AttributeCorrespondence<typename Cases::value_type>
[[nodiscard]] QList<QString> attributedStringKeys(const Cases &cases) {
    QList<QString> keys;
    keys.reserve(qsizetype(std::size(cases)));
    for (const auto &keyCase : cases)
        keys.append(attributedStringKey(keyCase));
    return keys;
}

} // namespace orvex
