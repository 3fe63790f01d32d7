#pragma once
#include "OrvexFoundationExport.h"
// Text helpers shared by Day and DayRange; not part of the framework's API.
#include "OrvexFoundation/Dates/Day.h"
#include <QString>
#include <optional>

namespace orvex::detail {

/// The locale's word for the day as seen from today in the zone
/// ("Today", "Tomorrow"; lower case when asked), or none for a day without one.
ORVEX_FOUNDATION_EXPORT std::optional<QString> relativeDayWord(const Day &day, Day::Style style, const platform::TimeZone &in, bool lowercase);

/// The day in a date style of the current locale, led by the weekday when
/// asked (the full style always has it).
ORVEX_FOUNDATION_EXPORT QString dayText(const Day &day, Day::Style style, const platform::TimeZone &in, bool includeWeekDay, bool lowercase);

/// The locale's text of the days from `first` to `last` ("Dec 13 – 15, 2026").
ORVEX_FOUNDATION_EXPORT QString dayIntervalText(const Day &first, const Day &last, Day::Style style, const platform::TimeZone &in,
                        bool includeWeekDay);

/// The pattern letters of a date style in the current locale, with the
/// weekday added when asked ("yMMMd", "yMMMdEEE" for medium in en_US), so
/// days with a weekday and spans of days look like the style's own dates.
ORVEX_FOUNDATION_EXPORT QString styleTemplate(Day::Style style, bool includeWeekDay);

} // namespace orvex::detail
