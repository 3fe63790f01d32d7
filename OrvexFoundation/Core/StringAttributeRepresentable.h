#pragma once
#include <concepts>
#include <optional>
#include "OrvexFoundation/Core/StringAttribute.h"

namespace orvex {

/// A value that travels as one attribute of attributed text:
/// `stringAttributeValue()` gives the attribute and the static
/// `T::withStringAttributeValue(attribute)` reads it back, giving none for an
/// attribute it does not recognise.
template <typename T>
concept StringAttributeRepresentable = requires(const T &value, const StringAttribute &attribute) {
    { value.stringAttributeValue() } -> std::convertible_to<StringAttribute>;
    { T::withStringAttributeValue(attribute) } -> std::convertible_to<std::optional<T>>;
};

} // namespace orvex
