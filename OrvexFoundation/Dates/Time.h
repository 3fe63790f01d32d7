#pragma once
#include "OrvexFoundationExport.h"
#include "OrvexFoundation/Dates/Day.h"
#include "Platform/Dates/Date.h"
#include "Platform/Dates/DateFormatter.h"
#include "Platform/Dates/TimeZone.h"
#include <QString>
#include <compare>

namespace orvex {

/// A time of day on the wall clock (hour, minute, second), independent of
/// any day or zone: a zone comes in to read it off a moment or to place it on
/// a day.
class ORVEX_FOUNDATION_EXPORT Time {
public:
    using Style = platform::DateFormatter::Style;

    /// Midnight, 00:00:00.
    constexpr Time() = default;
    /// Values wrap around the clock: (25, 0) is 01:00, (0, -1) is 23:59.
    Time(int hour, int minute, int second = 0);

    /// The wall-clock time of a moment in a zone (`Time(for:in:)`).
    static Time forDate(platform::Date date, const platform::TimeZone &in);
    /// The present time of day in a zone.
    static Time now(const platform::TimeZone &in = platform::TimeZone::current());

    [[nodiscard]] int hour() const { return m_seconds / 3600; }
    [[nodiscard]] int minute() const { return m_seconds / 60 % 60; }
    [[nodiscard]] int second() const { return m_seconds % 60; }
    /// The same as `hour()` and `minute()`: a wall-clock time reads alike in every zone.
    [[nodiscard]] int hourInDay(const platform::TimeZone &in) const;
    [[nodiscard]] int minuteInHour(const platform::TimeZone &in) const;
    [[nodiscard]] int secondsSinceMidnight() const { return m_seconds; }

    /// The moment this time names on a day in a zone. A time that a
    /// daylight-saving change skips is read in the offset before the change
    /// (02:30 on the spring change in Berlin is 03:30).
    [[nodiscard]] platform::Date date(const Day &on, const platform::TimeZone &in) const;

    /// The time in a time style of the current locale ("3:05 PM").
    [[nodiscard]] QString stringValue(Style style, const platform::TimeZone &in) const;
    /// The short style in the current time zone.
    [[nodiscard]] QString timeString() const;

    friend constexpr bool operator==(const Time &, const Time &) = default;
    friend constexpr std::strong_ordering operator<=>(const Time &, const Time &) = default;

private:
    int m_seconds = 0;
};

} // namespace orvex
