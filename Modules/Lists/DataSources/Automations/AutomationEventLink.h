#pragma once
#include "OndrixListsExport.h"
#include <QString>
#include <optional>
#include "OrvexFoundation/Dates/Day.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

class AutomationEventCalendar;
class CalendarManagerEvent;
class Section;

// Linking a note to the calendar event an automation names by title and,
// optionally, start. Finding no event, or an ambiguous one, leaves the note
// as it is; a failed link write is logged and the note is linked all the
// same.

/// Links the note to the event titled `title` (letter case ignored) on the
/// day to search: the one event of that title, else the one starting at
/// exactly `startDate`. Moves the link from a previously linked event, takes
/// the event's identity, zone and times, and its title where the note's
/// title still follows its dates or events. Without a calendar, nothing.
ONDRIX_LISTS_EXPORT void linkEvent(Section &section, const QString &title, const std::optional<platform::Date> &startDate,
               AutomationEventCalendar *calendar);

/// The day of `startDate`, else the note's first day, else today (current zone).
[[nodiscard]] ONDRIX_LISTS_EXPORT orvex::Day eventSearchDay(const Section &section, const std::optional<platform::Date> &startDate);
/// Whether the note's title may become the event's: it is the default
/// title, the previous event's title, or the text of the note's days.
[[nodiscard]] ONDRIX_LISTS_EXPORT bool titleFollowsEvent(const Section &section, const std::optional<CalendarManagerEvent> &previousEvent);

[[nodiscard]] ONDRIX_LISTS_EXPORT QString linkRemovalFailureMessage(const Section &section, const CalendarManagerEvent &event);
[[nodiscard]] ONDRIX_LISTS_EXPORT QString linkInsertionFailureMessage(const Section &section, const CalendarManagerEvent &event);

} // namespace ondrix
