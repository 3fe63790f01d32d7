#pragma once
#include "OrvexFoundation/Merging/MergeContext.h"

namespace orvex {

/// A value that reports, through a merge context, what its ancestor version
/// held that it no longer holds: `value.deleteObsoleteValues(ancestor,
/// context)`. It changes nothing in the value.
template <typename T>
concept Obsoletable = requires(const T &value, const T &ancestor, MergeContext &context) {
    value.deleteObsoleteValues(ancestor, context);
};

} // namespace orvex
