#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>

namespace ondrix {

/// The framework's version, as the deliverables' Info.plist files carry it.
ONDRIX_NOTE_TEXT_EXPORT QString foundationVersion();

} // namespace ondrix
