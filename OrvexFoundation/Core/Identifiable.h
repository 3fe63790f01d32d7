#pragma once
#include <QString>
#include <concepts>

namespace orvex {

/// A value with a text identity: `identifier()`.
template <typename T>
concept Identifiable = requires(const T &value) {
    { value.identifier() } -> std::convertible_to<QString>;
};

} // namespace orvex
