/*
 * Moves moments by calendar units and turns them into text and back. The arithmetic functions get
 * their calendar from calendarIn, which settles the zone, and leave the counting to it. Reading is
 * a chain: a regular expression splits the text, wallTime checks the fields, and then a fixed
 * offset or the current zone's rules turn the wall time into a moment. stringValue writes UTC by
 * integer arithmetic, without a formatter. timeIntervalSinceNowString shares one ICU formatter
 * between threads behind a mutex.
 */
#include "OrvexFoundation/Dates/DateFunctions.h"

#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/Time.h"

#include <QRegularExpression>
#include <cmath>
#include <memory>
#include <mutex>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

namespace orvex {

using platform::Calendar;
using platform::Date;
using platform::TimeZone;

namespace {

// The zone given in `in` wins over the zone the caller's calendar carries; its other settings
// stay.
Calendar calendarIn(const std::optional<Calendar> &accordingTo, const TimeZone &in) {
    if (!accordingTo)
        return Day::calendar(Day::currentCalendarIdentifier(), in, platform::Locale::current());
    if (accordingTo->timeZone() == in)
        return *accordingTo;
    // The argument is const and belongs to the caller, so the zone is changed on a copy.
    Calendar calendar = *accordingTo;
    calendar.setTimeZone(in);
    return calendar;
}

/// Seconds east of UTC from "Z", "+01:00", "+0100", "-05"; none when malformed.
std::optional<int> offsetSeconds(QStringView text) {
    if (text == u"Z")
        return 0;
    static const QRegularExpression pattern(QStringLiteral("^([+-])(\\d{2}):?(\\d{2})?$"));
    const auto match = pattern.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.capturedView(2).toInt();
    const int minutes = match.capturedView(3).isEmpty() ? 0 : match.capturedView(3).toInt();
    // Hours and minutes are bounded separately, so "+18:59" still passes while "+19:00" and
    // "+05:60" give none.
    if (hours > 18 || minutes > 59)
        return std::nullopt;
    // "-05:30" gives 5 * 3600 + 30 * 60 = 19800, returned as -19800; the sign covers the minutes
    // too.
    const int seconds = hours * 3600 + minutes * 60;
    return match.capturedView(1) == u"-" ? -seconds : seconds;
}

struct WallTime {
    Day day;
    int hour = 0;
    int minute = 0;
    int second = 0;
    double fraction = 0.0;
};

// Needs a match whose pattern names the groups read here, which is why both patterns in
// dateWithStringValue use the same names.
std::optional<WallTime> wallTime(const QRegularExpressionMatch &match) {
    const int year = match.capturedView(QStringLiteral("year")).toInt();
    const int month = match.capturedView(QStringLiteral("month")).toInt();
    const int dayOfMonth = match.capturedView(QStringLiteral("day")).toInt();
    const Day day(year, month, dayOfMonth);
    // Day rolls impossible dates over instead of refusing them: 2026-02-30 becomes March 2. A
    // field that comes back changed therefore means that the text named no real day.
    if (day.year() != year || day.month() != month || day.day() != dayOfMonth)
        return std::nullopt;
    WallTime result{day};
    // Groups that took no part in the match are empty and read as 0, so a day alone comes out as
    // 00:00:00.
    result.hour = match.capturedView(QStringLiteral("hour")).toInt();
    result.minute = match.capturedView(QStringLiteral("minute")).toInt();
    result.second = match.capturedView(QStringLiteral("second")).toInt();
    const QStringView fraction = match.capturedView(QStringLiteral("fraction"));
    // The captured text starts with its dot: ".25" becomes "0.25".
    if (!fraction.isEmpty())
        result.fraction = (QStringLiteral("0") + fraction.toString()).toDouble();
    // A leap second written as 60 is refused along with other values out of range.
    if (result.hour > 23 || result.minute > 59 || result.second > 59)
        return std::nullopt;
    return result;
}

/// A wall time at a fixed offset: plain arithmetic, no zone rules.
Date atOffset(const WallTime &time, int offset) {
    // Local time is UTC plus the offset, so the offset is subtracted: 1970-01-02T01:00 at +01:00
    // is 86400 + 3600 - 3600 = 86400 seconds.
    const double seconds = double(time.day.dayNumber()) * 86400.0 + time.hour * 3600 + time.minute * 60 + time.second - offset;
    return Date::withTimeIntervalSince1970(seconds).addingTimeInterval(time.fraction);
}

} // namespace

Date addingDays(Date date, int days, const std::optional<Calendar> &accordingTo, const TimeZone &in) {
    // If the calendar finds no result, the date comes back unchanged, so callers cannot tell this
    // from a move by zero days.
    return calendarIn(accordingTo, in).dateByAdding(Calendar::Component::day, days, date).value_or(date);
}

Date addingHours(Date date, int hours, const std::optional<Calendar> &accordingTo, const TimeZone &in) {
    return calendarIn(accordingTo, in).dateByAdding(Calendar::Component::hour, hours, date).value_or(date);
}

Date startOfDay(Date date, const std::optional<Calendar> &accordingTo, const TimeZone &in) {
    return calendarIn(accordingTo, in).startOfDay(date);
}

Date nextDay(Date date, const std::optional<Calendar> &accordingTo, const TimeZone &in) {
    return addingDays(date, 1, accordingTo, in);
}

QString timeString(Date date) {
    const TimeZone zone = TimeZone::current();
    // The formatter is this call's own copy of a cached one, so setting a style on it does not
    // affect other users.
    platform::DateFormatter formatter =
        Day::dateFormatter(std::nullopt, zone, Day::currentCalendarIdentifier(), platform::Locale::current());
    formatter.setTimeStyle(platform::DateFormatter::Style::shortStyle);
    return formatter.string(date);
}

// Amounts are cut down to whole units, not rounded: 7199 seconds is 1 hour and 119 seconds is 1
// minute. The sign is dropped for this and returns only as the direction.
QString timeIntervalSinceNowString(Date date) {
    const double interval = date.timeIntervalSinceNow();
    const double magnitude = std::fabs(interval);
    UDateRelativeUnit unit = UDAT_RELATIVE_SECONDS;
    double amount = magnitude;
    if (magnitude >= 86400) {
        unit = UDAT_RELATIVE_DAYS;
        amount = std::floor(magnitude / 86400);
    } else if (magnitude >= 3600) {
        unit = UDAT_RELATIVE_HOURS;
        amount = std::floor(magnitude / 3600);
    } else if (magnitude >= 60) {
        unit = UDAT_RELATIVE_MINUTES;
        amount = std::floor(magnitude / 60);
    } else {
        amount = std::floor(magnitude);
    }
    // One formatter per locale; ICU's relative formatter is not thread-safe.
    static std::mutex mutex;
    // Names the locale `formatter` was built for; the two change together and only under the
    // mutex.
    static QString locale;
    static std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
    const QString wanted = platform::Locale::current().identifier();
    std::lock_guard lock(mutex);
    if (!formatter || locale != wanted) {
        UErrorCode status = U_ZERO_ERROR;
        formatter = std::make_unique<icu::RelativeDateTimeFormatter>(icu::Locale(wanted.toUtf8().constData()), status);
        if (U_FAILURE(status)) {
            // Dropping the failed formatter makes the next call try again instead of using a
            // broken one.
            formatter.reset();
            return {};
        }
        locale = wanted;
    }
    icu::UnicodeString text;
    UErrorCode status = U_ZERO_ERROR;
    // An interval of exactly zero counts as the future.
    formatter->format(amount, interval < 0 ? UDAT_DIRECTION_LAST : UDAT_DIRECTION_NEXT, unit, text, status);
    if (U_FAILURE(status))
        return {};
    // Both string types hold UTF-16, so the units are copied as they are; the explicit length
    // means the buffer needs no terminator.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QString stringValue(Date date) {
    // Rounding comes before the split into fields, so 59.9996 seconds carries into the next minute
    // and the millisecond field never reaches 1000.
    const double milliseconds = std::round(date.timeIntervalSince1970() * 1000.0);
    const qint64 whole = qint64(milliseconds);
    // Rounds down for moments before 1970 too, which keeps `inDay` within 0 to 86399999. For -1 ms
    // the day is -1 and `inDay` is 86399999, written as 1969-12-31T23:59:59.999Z.
    const qint64 dayNumber = whole >= 0 ? whole / 86400000 : -((-whole + 86400000 - 1) / 86400000);
    const qint64 inDay = whole - dayNumber * 86400000;
    const Day day = Day::withDayNumber(dayNumber);
    return QStringLiteral("%1T%2:%3:%4.%5Z")
        .arg(day.stringValue())
        .arg(inDay / 3600000, 2, 10, QLatin1Char('0'))
        .arg(inDay / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(inDay / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(inDay % 1000, 3, 10, QLatin1Char('0'));
}

std::optional<Date> dateWithStringValue(const QString &stringValue, DateStringFormat format) {
    static const QRegularExpression iso(QStringLiteral(
        "^(?<year>-?\\d{4,5})-(?<month>\\d{2})-(?<day>\\d{2})T(?<hour>\\d{2}):(?<minute>\\d{2}):(?<second>\\d{2})"
        "(?<fraction>\\.\\d{1,9})?(?<offset>Z|[+-]\\d{2}(?::?\\d{2})?)$"));
    static const QRegularExpression local(QStringLiteral(
        "^(?<year>-?\\d{4,5})-(?<month>\\d{2})-(?<day>\\d{2})"
        "(?:[T ](?<hour>\\d{2}):(?<minute>\\d{2})(?::(?<second>\\d{2})(?<fraction>\\.\\d{1,9})?)?)?"
        "(?<offset>Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    // Both patterns are anchored at each end, so text around a date makes the match fail.
    const QRegularExpressionMatch match = (format == DateStringFormat::iso8601 ? iso : local).match(stringValue);
    if (!match.hasMatch())
        return std::nullopt;
    const auto time = wallTime(match);
    if (!time)
        return std::nullopt;
    const QStringView offsetText = match.capturedView(QStringLiteral("offset"));
    // A day alone may carry an offset as well; it then means 00:00:00 at that offset, and the
    // current zone plays no part.
    if (!offsetText.isEmpty()) {
        const auto offset = offsetSeconds(offsetText);
        return offset ? std::optional<Date>(atOffset(*time, *offset)) : std::nullopt;
    }
    // A wall time in the current zone, with its daylight-saving rules.
    const TimeZone zone = TimeZone::current();
    // Asks whether an hour was written, not whether it is 0: a day alone takes the day's first
    // moment, while an explicit "00:00" goes through Time below.
    if (match.capturedView(QStringLiteral("hour")).isEmpty())
        return time->day.start(zone);
    return Time(time->hour, time->minute, time->second).date(time->day, zone).addingTimeInterval(time->fraction);
}

} // namespace orvex
