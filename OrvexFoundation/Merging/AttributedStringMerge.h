#pragma once
#include "OrvexFoundationExport.h"
#include "OrvexFoundation/Merging/MergeContext.h"

namespace platform {
class AttributedString;
} // namespace platform

namespace orvex {

/// Three-way merge of attributed text: own's and counterpart's edits since
/// the common ancestor both arrive, each with the attributes its side gave it.
///
/// - A side equal to the ancestor (characters and attributes) gives way to
///   the other side whole; equal sides give own.
/// - Otherwise both texts are compared with the ancestor character by
///   character (composed character sequences, so an emoji, a surrogate pair
///   or a letter with its accents is never split). A change on one side only
///   is taken with that side's characters and attributes. Changes of both
///   sides to the same stretch conflict: own's version wins, unless both
///   made the same change, or both only inserted at the same place, in which
///   case own's insertion comes first and the counterpart's after it.
///   Changes that merely touch (one ends where the other starts) both apply.
/// - Characters neither side changed take, run by run, the attributes of the
///   side that changed them (own's when both did).
///
/// The result depends only on the three texts and which of them is own, so
/// the same conflict always resolves the same way. Attributed text has no
/// orphans: the context is accepted for symmetry with the other merges.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT platform::AttributedString merged(const platform::AttributedString &own,
                                                const platform::AttributedString &counterpart,
                                                const platform::AttributedString &commonAncestor,
                                                MergeContext *context = nullptr);

} // namespace orvex
