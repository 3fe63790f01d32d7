#pragma once
#include "OndrixListsExport.h"
#include <QtGlobal>
#include <optional>
#include "OrvexFoundation/Dates/DayRange.h"
#include "Platform/Dates/Date.h"

namespace platform {
class TimeZone;
}

namespace ondrix {

// Weeks of the calendar list, numbered by date index: periods of 604800
// seconds counted from the reference date (2001-01-01 00:00 UTC, a Monday),
// the same in every time zone, offset by 250000 so that the weeks of the
// last few thousand years have non-negative numbers.

/// The date index of the reference date's week.
inline constexpr qint64 referenceDateIndex = 250000;
inline constexpr double secondsPerWeek = 604800.0;

/// The week an instant lies in (the floor of its weeks since the reference
/// date, also before it). None for an instant whose week number does not fit
/// exactly: not finite, or beyond 2^53 weeks.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::optional<qint64> dateIndex(platform::Date date);

/// The first and last date index, both included.
struct ONDRIX_LISTS_EXPORT DateIndexRange {
    qint64 first = 0;
    qint64 last = -1;
    [[nodiscard]] bool isEmpty() const { return last < first; }
};

/// From the week of the range's first moment to the week of the moment
/// after its last day, both in the zone.
[[nodiscard]] ONDRIX_LISTS_EXPORT DateIndexRange dateIndices(const orvex::DayRange &range, const platform::TimeZone &in);

/// The days the week touches in the zone: from its first instant to the
/// first instant of the next week. Where the zone is not UTC the next week's
/// start lies inside a day, which then belongs to both weeks.
[[nodiscard]] ONDRIX_LISTS_EXPORT orvex::DayRange dayRange(qint64 forDateIndex, const platform::TimeZone &in);

} // namespace ondrix
