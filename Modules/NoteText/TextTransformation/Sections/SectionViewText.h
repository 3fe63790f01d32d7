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
/// Whether the object characters (U+FFFC: pictures, file cards, widgets)
/// of the view let the paragraphs at `around` be read or shown again alone,
/// alike a pass over the whole view: none may lie in those paragraphs nor in
/// the ones just before and after them (they find the window and lay out
/// against it), and no widget whose paragraph is in `reported` may lie
/// anywhere (its table was edited: its cells are the note's paragraphs
/// outside the window). Any other object far from `around` is only taken
/// over, as a whole pass takes it; a table widget there stands for its cells,
/// which the note holds unchanged.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT bool objectsLeaveWindowAlone(const platform::AttributedString &view,
                                                                 platform::Range around,
                                                                 const QSet<QString> &reported);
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
