#pragma once
#include "OndrixNoteTextExport.h"
#include "Models/Reidentifiable.h"

namespace platform {
class AttributedString;
}

namespace ondrix {

/// Note text in editor form, renewed through the note it stands for: read
/// back into a note, renewed as that note with its children, and shown again.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::AttributedString reidentified(const platform::AttributedString &text, bool includingChildren,
                                                      bool exactCopy);

} // namespace ondrix
