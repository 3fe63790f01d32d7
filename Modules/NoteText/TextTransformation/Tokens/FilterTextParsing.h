#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include "Filter/Filter.h"

namespace ondrix {

/// The filter for a text typed into the search field; never fails. Tags
/// written with "#" (with or without a value in parentheses) become tag
/// filters, people written with "@" person filters, several of either one
/// `and` compound filter named with the whole text; a lone tag with a value
/// becomes a tag filter wherever it stands; anything else is a full-text
/// `contains` search of the normalised text.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT FilterPointer parsedAsFilter(const QString &text);

} // namespace ondrix
