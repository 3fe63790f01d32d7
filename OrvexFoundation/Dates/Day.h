#pragma once
#include "OrvexFoundationExport.h"
#include "Platform/Dates/Calendar.h"
#include "Platform/Dates/Date.h"
#include "Platform/Dates/DateFormatter.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"
#include <QString>
#include <compare>
#include <optional>

namespace orvex {

/// A calendar day (year, month, day in the Gregorian calendar), independent
/// of any time zone: a zone only comes in to find the day a moment falls on,
/// or the moments a day spans there.
///
/// Its stored form is its ISO text, "2026-12-13" (`stringValue()`), which
/// survives JSON, property lists and CBOR unchanged. Display texts use the
/// current locale. Day arithmetic is proleptic Gregorian, while moments are
/// converted through ICU, whose calendar is Julian before October 1582: days
/// before then do not map to moments exactly.
class ORVEX_FOUNDATION_EXPORT Day {
public:
    using Style = platform::DateFormatter::Style;

    /// 2001-01-01, the day of the reference date.
    Day();
    /// Values beyond a month or year roll over, as a calendar counts them:
    /// (2026, 2, 30) is March 2, (2026, 13, 1) is January 1, 2027.
    Day(int year, int month, int day);

    /// The day a moment falls on in a zone (`Day(for:in:)`).
    static Day forDate(platform::Date date, const platform::TimeZone &in);
    static Day today(const platform::TimeZone &in);
    /// Today in the current time zone, moved by a number of days; fixed once made.
    static Day relativeDaysFromToday(int days);
    /// The day a text names, relative to today in the zone. Reads every day
    /// text the framework writes in the current locale (each date style, with
    /// or without the weekday, the day words), and also: "today",
    /// "tomorrow", "yesterday" in any letter case; weekday names, full or
    /// abbreviated, in the current locale or English, meaning their next
    /// occurrence from today on; ISO dates ("2026-12-13"). Surrounding white
    /// space is ignored. Plain numbers ("2.5", "12") are no day.
    static std::optional<Day> withNaturalLanguage(const QString &naturalLanguage, const platform::TimeZone &in);

    /// "2026-12-13".
    [[nodiscard]] QString stringValue() const;
    /// Reads exactly what `stringValue()` writes (an invalid date is none).
    static std::optional<Day> withStringValue(const QString &stringValue);

    [[nodiscard]] int year() const { return m_year; }
    [[nodiscard]] int month() const { return m_month; }
    [[nodiscard]] int day() const { return m_day; }
    /// The day of the month; the same in every zone.
    [[nodiscard]] int dayInMonth(const platform::TimeZone &in) const;
    /// 1 (Sunday) to 7 (Saturday).
    [[nodiscard]] int weekday() const;
    /// The weekday's short name in the current locale ("Sun").
    [[nodiscard]] QString weekdayAbbreviation() const;

    /// The day's first moment in a zone (01:00 where a daylight-saving change
    /// skips midnight).
    [[nodiscard]] platform::Date start(const platform::TimeZone &in) const;
    /// 12:00 in the zone: the moment that stands for a day without a time.
    [[nodiscard]] platform::Date noon(const platform::TimeZone &in) const;
    /// The first moment of the next day: a day spans [start, end).
    [[nodiscard]] platform::Date end(const platform::TimeZone &in) const;
    [[nodiscard]] bool contains(platform::Date date, const platform::TimeZone &in) const;

    [[nodiscard]] Day addingDays(int days) const;
    /// The same as `addingDays`: days are counted on the calendar, not in hours.
    [[nodiscard]] Day adding(int days, const platform::TimeZone &in) const;
    /// Days from `since` to this day: positive when this day is later.
    [[nodiscard]] int days(const Day &since) const;

    /// The day in a date style of the current locale ("Dec 13, 2026").
    [[nodiscard]] QString stringValue(Style style, const platform::TimeZone &in) const;
    /// Yesterday, today and tomorrow as words ("Today"; "today" when
    /// `lowercase`), any other day in the date style, led by its weekday when
    /// `includeWeekDay` ("Sun, Dec 13, 2026"). Today is that of the zone.
    [[nodiscard]] QString naturalLanguageStringValue(Style style, const platform::TimeZone &in, bool includeWeekDay,
                                                     bool lowercase) const;

    /// "2026-12-13", for logs and test output.
    [[nodiscard]] QString description() const { return stringValue(); }

    /// The first day of the week for week-based day calculations (1 Sunday
    /// to 7 Saturday): what the application set from the user's preference,
    /// else the current calendar's.
    static int firstWeekDay();
    /// Values outside 1...7 restore the current calendar's.
    static void setFirstWeekDay(int firstWeekDay);
    static platform::Calendar::Identifier currentCalendarIdentifier();
    /// A calendar in a zone and locale, with `firstWeekDay()`; cached.
    static platform::Calendar calendar(platform::Calendar::Identifier withIdentifier, const platform::TimeZone &in,
                                       const platform::Locale &locale);
    /// A formatter for a zone, calendar and locale, with a pattern or (none)
    /// to be given styles. Each call hands out its own copy of a cached one.
    static platform::DateFormatter dateFormatter(const std::optional<QString> &withFormat, const platform::TimeZone &in,
                                                 platform::Calendar::Identifier calendarIdentifier,
                                                 const platform::Locale &locale);

    friend bool operator==(const Day &, const Day &) = default;
    friend std::strong_ordering operator<=>(const Day &a, const Day &b) { return a.dayNumber() <=> b.dayNumber(); }

    /// Days since 1970-01-01 (negative before).
    [[nodiscard]] qint64 dayNumber() const;
    static Day withDayNumber(qint64 dayNumber);

private:
    int m_year = 2001;
    int m_month = 1;
    int m_day = 1;
};

ORVEX_FOUNDATION_EXPORT size_t qHash(const Day &day, size_t seed = 0);

} // namespace orvex
