#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <functional>
#include <optional>
#include "OrvexFoundation/Text/SearchDirection.h"
#include "Platform/Core/Range.h"

namespace orvex {

// Ranges of UTF-16 text. The whole range of a text, `isInsertionPoint`, the
// paragraph range at a location and all paragraph ranges are the platform's
// (platform::wholeRange, platform::Range, platform::paragraphRange,
// platform::paragraphRanges).

/// The range, or none when its location is `notFound` (a search that found nothing).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<platform::Range> foundRange(platform::Range range);

/// True for the range that stands for no range at all (location `notFound`).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool isNull(platform::Range range);

/// The part of `selection` inside `range`. An insertion point (an empty
/// selection) inside the range or at either of its ends counts as itself;
/// a selection that only touches the range, or any selection against an
/// empty range, does not meet it. None when they do not meet or either is
/// `notFound`; so intersecting with a text's whole range clamps a selection
/// that may have outlived the text.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<platform::Range> selectionIntersection(platform::Range selection, platform::Range range);

/// Calls `usingBlock` with the range of every paragraph that overlaps
/// `overlapping`, terminator included, in text order, until it sets `stop`.
/// An insertion point visits the paragraph that holds it. The block may
/// change attributes but not the characters. Throws RangeError outside the text.
ORVEX_FOUNDATION_EXPORT void enumerateParagraphRanges(const QString &string, platform::Range overlapping,
                              const std::function<void(platform::Range paragraphRange, bool &stop)> &usingBlock);

/// `range` widened by `by` composed character sequences towards the start
/// (backward) or the end (forward), never beyond the text and never splitting
/// a sequence. A range that already lies outside the text is returned as it is.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT platform::Range extend(const QString &string, platform::Range range, SearchDirection inDirection,
                                     qsizetype by);

/// `range` without the characters of the set at its ends: its end is
/// trimmed first, then its start. When every character goes, the result is
/// the empty range at the range's location. Surrogate pairs are tested as
/// one character. Throws RangeError outside the text.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT platform::Range trimCharacterRange(const QString &string, platform::Range range,
                                                 const std::function<bool(char32_t character)> &ofCharactersInSet);

/// The newline set: U+000A to U+000D, U+0085, U+2028 and U+2029.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool isNewlineCharacter(char32_t character);

} // namespace orvex

namespace orvex {

/// The stored form of a range: "{location, length}".
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString stringValue(platform::Range range);

/// A range read back from its stored form: "{", a location, a comma, a
/// length and "}", with optional spaces around the numbers. Both numbers are
/// decimal, non-negative and small enough that the range ends within a
/// text's reach; anything else (signs, extra text, missing parts, numbers
/// too large) does not parse and gives none.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<platform::Range> rangeFromString(const QString &string);

} // namespace orvex
