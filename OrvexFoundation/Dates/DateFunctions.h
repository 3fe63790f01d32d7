#pragma once
#include "OrvexFoundationExport.h"
#include "Platform/Dates/Calendar.h"
#include "Platform/Dates/Date.h"
#include "Platform/Dates/TimeZone.h"
#include <QString>
#include <optional>

namespace orvex {

// Date helpers. Where a calendar may be given ("according to"), none means
// the current calendar; the calculation always takes place in the given zone.

/// The same wall-clock time a number of calendar days later (earlier when negative).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT platform::Date addingDays(platform::Date date, int days,
                                        const std::optional<platform::Calendar> &accordingTo = std::nullopt,
                                        const platform::TimeZone &in = platform::TimeZone::current());
/// Hours of elapsed time (a day with a daylight-saving change has 23 or 25).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT platform::Date addingHours(platform::Date date, int hours,
                                         const std::optional<platform::Calendar> &accordingTo = std::nullopt,
                                         const platform::TimeZone &in = platform::TimeZone::current());
/// The first moment of the day that holds the date.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT platform::Date startOfDay(platform::Date date,
                                        const std::optional<platform::Calendar> &accordingTo = std::nullopt,
                                        const platform::TimeZone &in = platform::TimeZone::current());
/// The same time on the next calendar day.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT platform::Date nextDay(platform::Date date,
                                     const std::optional<platform::Calendar> &accordingTo = std::nullopt,
                                     const platform::TimeZone &in = platform::TimeZone::current());

/// The time of the date in the short time style, current zone and locale ("3:05 PM").
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString timeString(platform::Date date);
/// How far the date lies from now, in the largest whole unit up to days, in
/// the current locale: "in 5 minutes", "2 hours ago", "in 0 seconds".
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString timeIntervalSinceNowString(platform::Date date);

/// The text forms of dates the framework reads and writes. Raw values are stored.
enum class DateStringFormat {
    /// "2026-12-13T18:40:00.000Z": UTC with milliseconds, what `stringValue`
    /// writes. Read with any fraction of a second (or none) and with "Z" or
    /// an offset ("+01:00", "+0100").
    iso8601 = 0,
    /// "2026-12-13", "2026-12-13 18:40", "2026-12-13T18:40:05": a day, or a
    /// day and a wall-clock time, in the current time zone (a day alone is
    /// its first moment); an offset or "Z" at the end is honoured.
    localDateTime = 1,
};

/// The date as `DateStringFormat::iso8601` text; stored forms rely on it.
/// Texts read back to the millisecond for years up to five digits, which
/// is as far as a double counts milliseconds exactly.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString stringValue(platform::Date date);
/// The date a text holds in a format, or none (`Date(stringValue:format:)`).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<platform::Date> dateWithStringValue(const QString &stringValue,
                                                                DateStringFormat format = DateStringFormat::iso8601);

} // namespace orvex
