#pragma once
#include "OndrixNoteTextExport.h"
#include "Platform/Values/AttributedString.h"
#include "Models/TableTextAlignment.h"

namespace ondrix {

/// Strips from a text what a table cell cannot hold (attachment characters,
/// paragraph styles, tokens, and every inline metadata but paragraph
/// identity and priority, selection, removed-in-view marks and links) and
/// gives it body text at indentation level 0. Line breaks stay.
ONDRIX_NOTE_TEXT_EXPORT void normalizeForTableCell(platform::MutableAttributedString &text);

/// Gives every paragraph of a text the first platform paragraph style it
/// carries (or the default one) with the alignment, mapped by meaning.
ONDRIX_NOTE_TEXT_EXPORT void setParagraphAlignment(platform::MutableAttributedString &text, TableTextAlignment alignment);

/// A text as a cell keeps it: normalised, then aligned. Applying it to its
/// own result with the same alignment changes nothing.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::AttributedString tableCellText(const platform::AttributedString &text,
                                                       TableTextAlignment alignment);

} // namespace ondrix
