#pragma once
#include <concepts>

namespace orvex {

/// A value that is deleted by marking it: `markedDeleted()` and
/// `setMarkedDeleted(bool)`. A marked value stays in its list until a merge
/// or its owner drops it.
template <typename T>
concept SoftDeletable = requires(const T &value, T &mutableValue) {
    { value.markedDeleted() } -> std::convertible_to<bool>;
    mutableValue.setMarkedDeleted(true);
};

} // namespace orvex
