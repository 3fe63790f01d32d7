#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The pasteboard type of a copied note.
enum class SectionPasteboardType { Item };
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(SectionPasteboardType type);
/// Only "com.tarvelo.ondrix.section".
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<SectionPasteboardType> fromRawValue(std::type_identity<SectionPasteboardType>,
                                                                const QString &rawValue);
/// The type text the pasteboard uses: the raw value.
[[nodiscard]] inline QString type(SectionPasteboardType pasteboardType) { return rawValue(pasteboardType); }

} // namespace ondrix
