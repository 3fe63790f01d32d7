#pragma once
#include <QHash>
#include <QString>
#include <ranges>
#include <type_traits>
#include <utility>
#include "OrvexFoundation/Core/Identifiable.h"

namespace orvex {

/// A dictionary from (key, value) pairs. When a key repeats, the first pair
/// with it wins: synced and imported data can repeat identifiers, and the
/// first occurrence is the one a list shows first.
template <std::ranges::input_range Pairs>
[[nodiscard]] auto dictionaryWithKeyValuePairs(const Pairs &pairs) {
    using Pair = std::ranges::range_value_t<Pairs>;
    using Key = std::remove_cvref_t<decltype(std::declval<Pair>().first)>;
    using Value = std::remove_cvref_t<decltype(std::declval<Pair>().second)>;
    QHash<Key, Value> dictionary;
    if constexpr (std::ranges::sized_range<Pairs>)
        dictionary.reserve(qsizetype(std::ranges::size(pairs)));
    for (const auto &pair : pairs) {
        if (!dictionary.contains(pair.first))
            dictionary.insert(pair.first, pair.second);
    }
    return dictionary;
}

/// The elements of a list by the key `keyOf` gives each; first occurrence wins.
template <std::ranges::input_range Elements, typename KeyOf>
[[nodiscard]] auto elementsByKey(const Elements &elements, KeyOf keyOf) {
    using Element = std::ranges::range_value_t<Elements>;
    using Key = std::remove_cvref_t<std::invoke_result_t<KeyOf, const Element &>>;
    QHash<Key, Element> dictionary;
    if constexpr (std::ranges::sized_range<Elements>)
        dictionary.reserve(qsizetype(std::ranges::size(elements)));
    for (const auto &element : elements) {
        Key elementKey = keyOf(element);
        if (!dictionary.contains(elementKey))
            dictionary.insert(std::move(elementKey), element);
    }
    return dictionary;
}

/// The elements of a list by identifier; first occurrence wins.
template <std::ranges::input_range Elements>
    requires Identifiable<std::ranges::range_value_t<Elements>>
[[nodiscard]] auto elementsByKey(const Elements &elements) {
    using Element = std::ranges::range_value_t<Elements>;
    return elementsByKey(elements, [](const Element &element) { return QString(element.identifier()); });
}

} // namespace orvex
