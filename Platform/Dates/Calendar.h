#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dates/Date.h"
#include "Platform/Dates/DateComponents.h"
#include "Platform/Dates/DateInterval.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Core/Range.h"
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {

namespace detail {
struct CalendarData;
}

/// A solar calendar over ICU: breaks dates into components in its time zone,
/// builds dates from components, and does calendar arithmetic (adding a day
/// keeps the wall-clock time across daylight-saving changes).
///
/// A value: copies are cheap and independent (a setter makes a new ICU
/// prototype); every operation works on a private clone, so one calendar may
/// be used from several threads at once.
class ONDRIX_PLATFORM_EXPORT Calendar {
public:
    using Component = CalendarComponent;
    using Components = CalendarComponents;

    enum class Identifier {
        gregorian,
        iso8601, ///< Gregorian, weeks start on Monday, week 1 holds at least four days
    };
    [[nodiscard]] static QString rawValue(Identifier identifier);
    [[nodiscard]] static std::optional<Identifier> fromRawValue(const QString &rawValue);

    /// A calendar in the current time zone and locale; its first weekday and
    /// the minimum days of the first week come from the locale (ISO 8601:
    /// Monday and four).
    explicit Calendar(Identifier identifier = Identifier::gregorian);
    /// The user's calendar: Gregorian in the current time zone and locale.
    static Calendar current();

    [[nodiscard]] Identifier identifier() const;
    [[nodiscard]] TimeZone timeZone() const;
    void setTimeZone(const TimeZone &timeZone);
    [[nodiscard]] Locale locale() const;
    /// Also resets the first weekday and the minimum days to the locale's.
    void setLocale(const Locale &locale);
    /// 1 (Sunday) to 7 (Saturday).
    [[nodiscard]] int firstWeekday() const;
    /// Values outside 1...7 are ignored.
    void setFirstWeekday(int firstWeekday);
    /// 1 to 7: how many days of a year's first week must lie in that year.
    [[nodiscard]] int minimumDaysInFirstWeek() const;
    /// Values outside 1...7 are ignored.
    void setMinimumDaysInFirstWeek(int minimumDays);

    [[nodiscard]] int component(Component component, Date date) const;
    [[nodiscard]] DateComponents dateComponents(Components components, Date date) const;
    /// Every component of the date in another zone (the result carries it).
    [[nodiscard]] DateComponents dateComponents(const TimeZone &in, Date date) const;
    /// The difference from `from` to `to`, in the given units, the largest
    /// first (2026-01-31 to 2026-03-01 is one month and one day).
    [[nodiscard]] DateComponents dateComponents(Components components, Date from, Date to) const;

    /// The date the components name, in their own time zone when they carry
    /// one. Missing fields take their smallest value (year 1 when there is no
    /// year at all); values out of range roll over (day 32 of January is
    /// February 1). None when the result lies outside the calendar's range.
    [[nodiscard]] std::optional<Date> date(const DateComponents &from) const;
    /// Adds the components, the largest first. With `wrappingComponents`, a
    /// unit rolls within the next larger unit instead of carrying into it.
    [[nodiscard]] std::optional<Date> dateByAdding(const DateComponents &components, Date to,
                                                   bool wrappingComponents = false) const;
    [[nodiscard]] std::optional<Date> dateByAdding(Component component, int value, Date to,
                                                   bool wrappingComponents = false) const;

    /// The first moment of the day that holds the date (01:00 on a day whose
    /// midnight a daylight-saving change skips).
    [[nodiscard]] Date startOfDay(Date date) const;
    [[nodiscard]] bool isDate(Date date, Date inSameDayAs) const;
    /// The span of the calendar unit (day, week, month, year, …) that holds the date.
    [[nodiscard]] std::optional<DateInterval> dateInterval(Component of, Date date) const;
    /// The values a smaller unit takes inside the larger unit that holds the
    /// date, as first value and count: days in February 2028 are (1, 29),
    /// hours in a day (0, 24). None for a pair of units that does not nest.
    [[nodiscard]] std::optional<Range> range(Component of, Component in, Date date) const;

    /// Weekday names, Sunday first, in the calendar's locale.
    [[nodiscard]] QStringList weekdaySymbols() const;
    [[nodiscard]] QStringList shortWeekdaySymbols() const;
    [[nodiscard]] QStringList veryShortWeekdaySymbols() const;
    /// Month names, January first.
    [[nodiscard]] QStringList monthSymbols() const;
    [[nodiscard]] QStringList shortMonthSymbols() const;

    [[nodiscard]] const detail::CalendarData &data() const { return *d; }

    friend ONDRIX_PLATFORM_EXPORT bool operator==(const Calendar &a, const Calendar &b);

private:
    explicit Calendar(std::shared_ptr<const detail::CalendarData> data);
    std::shared_ptr<const detail::CalendarData> d;
};

} // namespace platform
