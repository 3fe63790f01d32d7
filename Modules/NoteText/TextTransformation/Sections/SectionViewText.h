#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include "Platform/Core/Range.h"

namespace platform {
class AttributedString;
class MutableAttributedString;
} // namespace platform

namespace ondrix::viewtext {

// Small pieces of the view-text format shared by both directions of the
// section transformer.

/// The attribute name of paragraph identifiers.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT const QString &paragraphIdentifierKey();
/// The identifier of the first run inside the range that carries one, when
/// its value is a string.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<QString> identifierIn(const platform::AttributedString &text, platform::Range range);
/// The last Unicode scalar of the string (a lone surrogate counts as
/// itself); 0 for the empty string.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT char32_t lastScalar(const QString &string);
/// When the text ends in a new-paragraph character: that character becomes a
/// line feed without any of `terminatorKeys`.
ONDRIX_NOTE_TEXT_EXPORT void normalizeTerminator(platform::MutableAttributedString &text, const QSet<char32_t> &newParagraphCharacters,
                         const QList<QString> &terminatorKeys);
/// Appends a line feed that carries none of `terminatorKeys`.
ONDRIX_NOTE_TEXT_EXPORT void appendTerminator(platform::MutableAttributedString &text, const QList<QString> &terminatorKeys);

} // namespace ondrix::viewtext
