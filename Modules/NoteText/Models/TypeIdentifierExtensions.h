#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <optional>

namespace ondrix {

/// The filename extension to name a blob of the given uniform type
/// identifier by ("public.jpeg" gives "jpg", any text that declares none
/// "txt"), as the type table names files. Identifiers are compared without
/// regard to letter case; a type the table lacks gives none.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<QString> preferredFilenameExtension(const QString &typeIdentifier);

} // namespace ondrix
