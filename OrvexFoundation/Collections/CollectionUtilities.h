#pragma once
#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace orvex {

template <typename Collection>
[[nodiscard]] bool isNotEmpty(const Collection &collection) {
    if constexpr (requires { collection.isEmpty(); })
        return !collection.isEmpty();
    else
        return !std::empty(collection);
}

/// Removes the first element that matches and hands it back; none when no
/// element matches.
template <typename List, typename Predicate>
std::optional<typename List::value_type> removeFirst(List &list, Predicate where) {
    const auto found = std::find_if(list.begin(), list.end(), where);
    if (found == list.end())
        return std::nullopt;
    std::optional<typename List::value_type> removed(std::move(*found));
    list.erase(found);
    return removed;
}

/// Removes every element equal to the given one; returns how many went.
template <typename List, typename Element>
std::size_t remove(List &list, const Element &element) {
    const auto kept = std::remove(list.begin(), list.end(), element);
    const auto removed = static_cast<std::size_t>(std::distance(kept, list.end()));
    list.erase(kept, list.end());
    return removed;
}

} // namespace orvex
