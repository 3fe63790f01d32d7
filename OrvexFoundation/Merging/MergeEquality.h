#pragma once
#include "OrvexFoundationExport.h"
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <concepts>
#include <optional>
#include <type_traits>

namespace orvex {

namespace detail {
ORVEX_FOUNDATION_EXPORT bool mergeVariantsEqual(const QVariant &a, const QVariant &b);
ORVEX_FOUNDATION_EXPORT bool mergeDictionariesEqual(const QVariantMap &a, const QVariantMap &b);
} // namespace detail

/// The equality merges decide by: `==`, except that NaN equals NaN (a field
/// that stayed NaN did not change) and values and dictionaries compare deeply
/// by the value layer's equality.
template <typename T>
[[nodiscard]] bool mergeValuesEqual(const T &a, const T &b) {
    if constexpr (std::is_floating_point_v<T>) {
        return a == b || (std::isnan(a) && std::isnan(b));
    } else if constexpr (std::same_as<T, QVariant>) {
        return detail::mergeVariantsEqual(a, b);
    } else if constexpr (std::same_as<T, QVariantMap>) {
        return detail::mergeDictionariesEqual(a, b);
    } else if constexpr (std::same_as<T, QVariantList>) {
        return detail::mergeVariantsEqual(QVariant(a), QVariant(b));
    } else {
        return a == b;
    }
}

template <typename T>
[[nodiscard]] bool mergeValuesEqual(const std::optional<T> &a, const std::optional<T> &b) {
    if (!a || !b)
        return !a && !b;
    return mergeValuesEqual(*a, *b);
}

} // namespace orvex
