#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>

namespace ondrix {

class Section;

// The display texts of a note's schedule. Each is computed on demand from the
// note's dates, its recorded time zone and its cached day ranges (reading a
// text fills those caches as reading the ranges does), in the current time
// zone and locale and against the present moment (`platform::Date::now()`).
// A note without a start date gives the empty text from all four.

/// How the note stands to the present moment: about to start, under way,
/// ending today, ended earlier today, or else its days.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString relativeDateString(const Section &section);
/// In the short date style; "Today" for an all-day note of today alone.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString compactDateString(const Section &section);
/// In the medium date style, led by the weekday for a single day.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString absoluteDateString(const Section &section);
/// In the full date style.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString fullDateString(const Section &section);

} // namespace ondrix
