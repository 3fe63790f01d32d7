#pragma once
#include "OndrixNoteTextExport.h"
#include <optional>
#include "Platform/Core/Range.h"

namespace platform {
class AttributedString;
class MutableAttributedString;
} // namespace platform

namespace ondrix {

// The user's selection, written onto the text itself so that it can be found
// again after a transformation inserted or removed characters around it:
// the text before the selection is marked "preceding", the selection
// "selected", the rest "trailing". The marks are temporary metadata and
// never reach the store.

/// Marks the text around `selectedRange`, which lies within the text,
/// replacing earlier marks.
ONDRIX_NOTE_TEXT_EXPORT void applySelectionMetadata(platform::MutableAttributedString &text, platform::Range selectedRange);
/// The selection found again from the marks: an insertion point keeps its
/// place relative to the marked characters and steps over unmarked
/// characters inserted right after it. None when nothing is marked.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<platform::Range> selectedRangeCorrespondingToSelectionMetadata(
    const platform::AttributedString &text);
ONDRIX_NOTE_TEXT_EXPORT void removeSelectionMetadata(platform::MutableAttributedString &text);

} // namespace ondrix
