#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QtGlobal>
#include <optional>
#include <type_traits>

namespace ondrix {

/// Which list a note belongs to.
enum class SectionType : qint16 { onTheOndrix = 0, regular = 50 };
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT qint16 rawValue(SectionType type);
/// Exactly 0 and 50.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<SectionType> fromRawValue(std::type_identity<SectionType>, qint16 rawValue);
/// The case name, as descriptions of notes show it: "onTheOndrix", "regular".
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString caseName(SectionType type);
/// The localised name for `onTheOndrix`, "Regular" for `regular`.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString description(SectionType type);
[[nodiscard]] inline QString overviewTitle(SectionType type) { return description(type); }

} // namespace ondrix
