/*
 * Declares integer-backed tags for styles, and the functions that turn them into raw values and
 * model styles and back. A raw value from outside goes through fromRawValue, which may refuse it;
 * the resulting tag then goes to the StyleTags functions.
 */
#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <optional>
#include <type_traits>
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"

namespace ondrix {

// The names the user interface gives paragraph, list and inline styles.

enum class ParagraphStyleTag : qint64 { body = 0, heading = 1, subheading = 2, minorHeading = 3, minorSubheading = 4, preformatted = 5 };
enum class ListStyleTag : qint64 { bullet = 0, number = 1, checklist = 2 };
// Underline keeps the value 2 between its neighbours, so positions in allInlineStyleTags() don't
// match raw values: fixedWidth is third in the list but has the value 3.
enum class InlineStyleTag : qint64 { bold = 0, italic = 1, underline = 2, fixedWidth = 3, strikethrough = 4, subscriptStyle = 5, superscript = 6 };

// The unnamed first argument only selects the overload, since C++ can't overload on the return
// type alone.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<ParagraphStyleTag> fromRawValue(std::type_identity<ParagraphStyleTag>, qint64 rawValue);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<ListStyleTag> fromRawValue(std::type_identity<ListStyleTag>, qint64 rawValue);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<InlineStyleTag> fromRawValue(std::type_identity<InlineStyleTag>, qint64 rawValue);
[[nodiscard]] inline qint64 rawValue(ParagraphStyleTag tag) { return qint64(tag); }
[[nodiscard]] inline qint64 rawValue(ListStyleTag tag) { return qint64(tag); }
[[nodiscard]] inline qint64 rawValue(InlineStyleTag tag) { return qint64(tag); }

namespace StyleTags {

/// All six, in order.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT const QList<ParagraphStyleTag> &allParagraphStyleTags();
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT const QList<ListStyleTag> &allListStyleTags();
/// Six: underline is not offered.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT const QList<InlineStyleTag> &allInlineStyleTags();

// Always gives a style, falling back to body, whereas the reverse function may give none.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT ParagraphStyle paragraphStyle(ParagraphStyleTag tag);
/// None for heading levels 5 and 6 and for list items.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<ParagraphStyleTag> paragraphStyleTag(const ParagraphStyle &paragraphStyle);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT ParagraphStyle paragraphStyle(ListStyleTag tag);
// None for any paragraph that is neither a list nor a checklist item.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<ListStyleTag> listStyleTag(const ParagraphStyle &paragraphStyle);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT InlineStyle inlineStyle(InlineStyleTag tag);

} // namespace StyleTags

} // namespace ondrix
