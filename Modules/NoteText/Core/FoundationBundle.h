#pragma once
#include "OndrixNoteTextExport.h"

namespace platform {
class Bundle;
}

namespace ondrix {

/// The framework's own resources: its Info.plist and its English string
/// tables, compiled into the library under ":/bundles/OndrixFoundation".
/// Looked up once, on first use, and shared for the life of the process;
/// safe from any thread. Records look their default titles, names and
/// enumeration descriptions up in its default table.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT const platform::Bundle &foundationBundle();

} // namespace ondrix
