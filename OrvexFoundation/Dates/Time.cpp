/*
 * Keeps a time of day as one count of seconds since midnight and converts it to and from moments.
 * Both directions go through a Gregorian calendar in the given zone, so clock fields read by
 * forDate can be placed back on a day by date. Display text is made by first placing the time on a
 * real day, because the formatter takes a moment.
 */
#include "OrvexFoundation/Dates/Time.h"

namespace orvex {

using platform::Calendar;
using platform::Date;
using platform::TimeZone;

namespace {
constexpr int secondsPerDay = 86400;
}

Time::Time(int hour, int minute, int second) {
    const qint64 total = qint64(hour) * 3600 + qint64(minute) * 60 + second;
    // The remainder keeps the sign of the total, so a day is added and the remainder taken again:
    // (0, -1) gives -60, then 86340, which is 23:59.
    m_seconds = int(((total % secondsPerDay) + secondsPerDay) % secondsPerDay);
}

Time Time::forDate(Date date, const TimeZone &in) {
    using Component = Calendar::Component;
    const auto components = Day::calendar(Calendar::Identifier::gregorian, in, platform::Locale())
                                .dateComponents(Component::hour | Component::minute | Component::second, date);
    return Time(components.hour.value_or(0), components.minute.value_or(0), components.second.value_or(0));
}

Time Time::now(const TimeZone &in) {
    return forDate(Date::now(), in);
}

int Time::hourInDay(const TimeZone &) const {
    return hour();
}

int Time::minuteInHour(const TimeZone &) const {
    return minute();
}

Date Time::date(const Day &on, const TimeZone &in) const {
    platform::DateComponents components;
    components.year = on.year();
    components.month = on.month();
    components.day = on.day();
    components.hour = hour();
    components.minute = minute();
    components.second = second();
    return Day::calendar(Calendar::Identifier::gregorian, in, platform::Locale()).date(components).value_or(Date());
}

QString Time::stringValue(Style style, const TimeZone &in) const {
    platform::DateFormatter formatter =
        Day::dateFormatter(std::nullopt, in, Day::currentCalendarIdentifier(), platform::Locale::current());
    formatter.setTimeStyle(style);
    // Shown on today's date in the zone, so zone names match the season;
    // on a day whose clock skips this time, on a day without changes.
    Date moment = date(Day::today(in), in);
    // Reading the moment back shows whether the clock skips this time today: 02:30 may come back
    // as 03:30.
    if (forDate(moment, in) != *this)
        moment = date(Day(2001, 1, 1), in);
    return formatter.string(moment);
}

QString Time::timeString() const {
    return stringValue(Style::shortStyle, TimeZone::current());
}

} // namespace orvex
