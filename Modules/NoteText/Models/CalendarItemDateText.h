#pragma once
#include "OndrixNoteTextExport.h"
// How events and reminders show one of their dates to the user.
#include <QString>
#include "Platform/Dates/Date.h"

namespace ondrix {

/// The date's day in words, with the time of day unless `isAllDay`, in the
/// current zone.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString calendarItemDateText(platform::Date date, bool isAllDay);

} // namespace ondrix
