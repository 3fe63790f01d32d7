#pragma once
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace orvex {

/// Sorts a flattened tree, such as a checklist whose items carry an indent.
/// An element's children are the elements that follow it with a greater
/// nesting value, up to the next element whose value is not greater. Every
/// set of siblings is sorted by `by` (a strict weak order; siblings it finds
/// equal keep their order), and every element keeps its children directly
/// behind it, themselves sorted the same way.
template <typename Container, typename AreInIncreasingOrder, typename Nesting>
[[nodiscard]] Container nestSorted(const Container &elements, AreInIncreasingOrder by, Nesting providingNestingWith) {
    const std::vector<typename Container::value_type> items(std::begin(elements), std::end(elements));
    const std::size_t count = items.size();
    constexpr std::size_t root = static_cast<std::size_t>(-1);

    // children[count] lists the top level; built with a stack of open
    // ancestors, so deep nesting needs no recursion.
    std::vector<std::vector<std::size_t>> children(count + 1);
    std::vector<std::size_t> ancestors;
    for (std::size_t i = 0; i < count; ++i) {
        const auto nesting = providingNestingWith(items[i]);
        while (!ancestors.empty() && !(providingNestingWith(items[ancestors.back()]) < nesting))
            ancestors.pop_back();
        children[ancestors.empty() ? count : ancestors.back()].push_back(i);
        ancestors.push_back(i);
    }
    for (auto &siblings : children)
        std::stable_sort(siblings.begin(), siblings.end(),
                         [&](std::size_t a, std::size_t b) { return by(items[a], items[b]); });

    Container result;
    std::vector<std::pair<std::size_t, std::size_t>> walk{{root, 0}};  // (parent, next child)
    while (!walk.empty()) {
        auto &[parent, next] = walk.back();
        const auto &siblings = children[parent == root ? count : parent];
        if (next == siblings.size()) {
            walk.pop_back();
            continue;
        }
        const std::size_t child = siblings[next++];
        result.push_back(items[child]);
        walk.emplace_back(child, 0);
    }
    return result;
}

} // namespace orvex
