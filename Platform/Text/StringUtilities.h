#pragma once
#include "OndrixPlatformExport.h"
#include <QList>
#include <QString>
#include <functional>
#include "Platform/Core/Range.h"

namespace platform {

/// The character that stands for an attachment in attributed text.
inline constexpr char16_t attachmentCharacter = 0xFFFC;
/// Line separator: ends a line, not a paragraph.
inline constexpr char16_t lineSeparatorCharacter = 0x2028;
inline constexpr char16_t paragraphSeparatorCharacter = 0x2029;

/// LF, CR, U+0085 and U+2029 end a paragraph (CR LF together end one).
[[nodiscard]] constexpr bool isParagraphSeparator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == paragraphSeparatorCharacter;
}
/// Lines end where paragraphs end and also at U+2028.
[[nodiscard]] constexpr bool isLineSeparator(char16_t c) {
    return isParagraphSeparator(c) || c == lineSeparatorCharacter;
}

[[nodiscard]] inline Range wholeRange(const QString &string) { return Range(0, string.size()); }

/// The paragraphs that hold `range`, with their terminators: from the start
/// of the paragraph holding range.location to the end (terminator included)
/// of the paragraph holding the range's last character. An empty range at the
/// end of a text ending in a terminator gives the empty last paragraph.
/// Throws RangeError outside the text.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT Range paragraphRange(const QString &string, Range range);
[[nodiscard]] inline Range paragraphRange(const QString &string, qsizetype location) {
    return paragraphRange(string, Range(location, 0));
}
/// The same with line separators (U+2028 too).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT Range lineRange(const QString &string, Range range);
[[nodiscard]] inline Range lineRange(const QString &string, qsizetype location) {
    return lineRange(string, Range(location, 0));
}

/// One paragraph: its whole range and the range of its text without the terminator.
struct ONDRIX_PLATFORM_EXPORT ParagraphRange {
    Range range;
    Range contentRange;
    friend bool operator==(const ParagraphRange &, const ParagraphRange &) = default;
};

/// Calls `block` for every paragraph that overlaps `range` (each whole), in
/// text order, until it sets `stop`. As on the original platform, a text
/// ending in a terminator has no empty paragraph after it. An insertion point
/// (empty `range`) visits the one paragraph that holds it, even when that is
/// empty (the end of such a text, or an empty text).
ONDRIX_PLATFORM_EXPORT void enumerateParagraphs(const QString &string, Range range,
                         const std::function<void(const ParagraphRange &paragraph, bool &stop)> &block);
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QList<ParagraphRange> paragraphRanges(const QString &string, Range range);
[[nodiscard]] inline QList<ParagraphRange> paragraphRanges(const QString &string) {
    return paragraphRanges(string, wholeRange(string));
}

/// The composed character sequence (extended grapheme cluster) that holds the
/// character at `index`; never splits a surrogate pair. Throws RangeError
/// unless 0 <= index < length.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT Range rangeOfComposedCharacterSequence(const QString &string, qsizetype index);
/// `range` widened to whole composed character sequences at both ends (an
/// empty range inside a sequence widens to that sequence).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT Range rangeOfComposedCharacterSequences(const QString &string, Range range);

} // namespace platform
