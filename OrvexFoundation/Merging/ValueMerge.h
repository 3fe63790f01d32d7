#pragma once
#include "OrvexFoundationExport.h"
#include <concepts>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/Merging/Mergable.h"
#include "OrvexFoundation/Merging/MergeContext.h"
#include "OrvexFoundation/Merging/MergeEquality.h"

namespace platform {
class AttributedString;
class MutableAttributedString;
} // namespace platform

namespace orvex {

/// Attributed text has a three-way merge of its own (AttributedStringMerge.h,
/// over the characters and their attributes); the whole-value merge below
/// must never stand in for it, so using it on attributed text without that
/// header does not compile.
template <typename T>
concept AttributedText = std::same_as<std::remove_cvref_t<T>, platform::AttributedString> ||
                         std::same_as<std::remove_cvref_t<T>, platform::MutableAttributedString>;

// Three-way merges of single values. Every merge is called on own's value
// with the counterpart's and the common ancestor's:
// - a side that still holds the ancestor's value gives way to the other side;
// - when both sides changed the value, own wins. The result depends only on
//   the three values and which of them is own, never on timing or hashing,
//   so the same conflict always resolves the same way.
// Equality is `mergeValuesEqual` (NaN equals NaN).

/// An equatable value (text, number, Boolean, date, optional, dictionary, …).
template <typename T>
    requires(!Mergable<T>) && (!AttributedText<T>) && std::equality_comparable<T>
[[nodiscard]] T merged(const T &own, const T &counterpart, const T &commonAncestor,
                       MergeContext *context = nullptr) {
    (void)context;
    return mergeValuesEqual(own, commonAncestor) ? counterpart : own;
}

/// A value with a merge of its own.
template <Mergable T>
[[nodiscard]] T merged(const T &own, const T &counterpart, const T &commonAncestor, MergeContext *context = nullptr) {
    return own.merged(counterpart, commonAncestor, context);
}

/// An optional mergeable value: a side that still holds the ancestor's value
/// (or absence) gives way; when all three hold values they merge with the
/// value's own merge; otherwise (one side removed what the other changed, or
/// both added) own wins.
template <Mergable T>
    requires std::equality_comparable<T>
[[nodiscard]] std::optional<T> merged(const std::optional<T> &own, const std::optional<T> &counterpart,
                                      const std::optional<T> &commonAncestor, MergeContext *context = nullptr) {
    if (mergeValuesEqual(own, commonAncestor))
        return counterpart;
    if (mergeValuesEqual(counterpart, commonAncestor))
        return own;
    if (own && counterpart && commonAncestor)
        return own->merged(*counterpart, *commonAncestor, context);
    return own;
}

/// An enumeration or option set, merged as its whole raw value (an option
/// set is one number, not merged option by option).
template <RawRepresentable T>
[[nodiscard]] T mergedRawValue(const T &own, const T &counterpart, const T &commonAncestor,
                               MergeContext *context = nullptr) {
    const auto raw = merged(rawValue(own), rawValue(counterpart), rawValue(commonAncestor), context);
    return fromRawValue(std::type_identity<T>{}, raw).value_or(own);
}

template <RawRepresentable T>
[[nodiscard]] std::optional<T> mergedRawValue(const std::optional<T> &own, const std::optional<T> &counterpart,
                                              const std::optional<T> &commonAncestor,
                                              MergeContext *context = nullptr) {
    using Raw = RawValueType<T>;
    const auto rawOf = [](const std::optional<T> &value) -> std::optional<Raw> {
        return value ? std::optional<Raw>(rawValue(*value)) : std::nullopt;
    };
    const std::optional<Raw> raw = merged(rawOf(own), rawOf(counterpart), rawOf(commonAncestor), context);
    if (!raw)
        return std::nullopt;
    if (std::optional<T> value = fromRawValue(std::type_identity<T>{}, *raw))
        return value;
    return own;
}

/// The result of a whole-value merge and whether the sides conflicted.
template <typename T>
struct ORVEX_FOUNDATION_EXPORT AtomicMergeResult {
    T value;
    bool conflicted = false;
};

/// Merges whole values without looking inside: a side equal to the ancestor
/// gives way to the other; two sides with the same change agree; otherwise
/// the sides conflict and the value is own's, for the caller to refine.
template <std::equality_comparable T>
[[nodiscard]] AtomicMergeResult<T> atomicallyMerged(const T &own, const T &counterpart, const T &commonAncestor) {
    if (mergeValuesEqual(own, commonAncestor))
        return {counterpart, false};
    if (mergeValuesEqual(counterpart, commonAncestor) || mergeValuesEqual(own, counterpart))
        return {own, false};
    return {own, true};
}

} // namespace orvex
