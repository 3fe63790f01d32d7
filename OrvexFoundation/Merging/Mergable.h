#pragma once
#include <concepts>
#include "OrvexFoundation/Merging/MergeContext.h"

namespace orvex {

/// A value that merges three ways: `own.merged(counterpart, commonAncestor,
/// context)` gives the merge of this version (own) with another version
/// (counterpart) against the version both came from; the context may be null.
template <typename T>
concept Mergable = requires(const T &own, const T &counterpart, const T &commonAncestor, MergeContext *context) {
    { own.merged(counterpart, commonAncestor, context) } -> std::convertible_to<T>;
};

} // namespace orvex
