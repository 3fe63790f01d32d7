#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <optional>

namespace ondrix {

// A calendar item's link back to the note or tag it belongs to is one line
// of the item's notes; events and reminders keep it alike.

/// Puts `link` on the first line of `notes` (or makes it the notes);
/// false, leaving them as they are, when they hold it already.
ONDRIX_LIBRARY_EXPORT bool insertLinkLine(std::optional<QString> &notes, const QString &link);

/// Takes out of `notes` every line that starts with `link`, whatever the
/// line breaks, and a last empty line a final line break leaves; notes left
/// empty become none. True when a line was taken out.
ONDRIX_LIBRARY_EXPORT bool removeLinkLines(std::optional<QString> &notes, const QString &link);

} // namespace ondrix
