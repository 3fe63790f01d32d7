#pragma once
#include <QString>
#include <concepts>
#include <optional>

namespace orvex {

/// A value with a text form: `stringValue()` writes it and the static
/// `T::withStringValue(text)` reads it back, giving none (an empty optional)
/// for a text it cannot read.
template <typename T>
concept StringRepresentable = requires(const T &value, const QString &text) {
    { value.stringValue() } -> std::convertible_to<QString>;
    { T::withStringValue(text) } -> std::convertible_to<std::optional<T>>;
};

} // namespace orvex
