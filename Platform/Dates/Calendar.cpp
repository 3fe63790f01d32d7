/*
 * Answers calendar questions by copying a configured ICU calendar, setting the copy to a date and
 * then reading, moving or truncating its fields. A Calendar shares a constant CalendarData block
 * that makeData builds; a setter swaps in a new block, so other copies of the Calendar keep their
 * settings. ICU reports failure through a status that later calls pass along, which lets a method
 * run several steps and test it once at the end. ICU numbers months from 0 and its fields stop at
 * milliseconds, so months are shifted by one and finer fractions are carried separately.
 */
#include "Platform/Dates/Calendar.h"

#include "Platform/Dates/IcuDateSupport.h"

#include <QMutex>
#include <cmath>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>

namespace platform {

using detail::CalendarData;

namespace {

// The order matters when two dates are compared: each component takes its share and leaves the
// rest to those after it. From 15 January to 20 March, month takes 2 and day gets 5; with day
// first, the days would use up the whole span. The time zone is left out because it is not a
// number.
constexpr Calendar::Component orderedComponents[] = {
    Calendar::Component::era,          Calendar::Component::year,           Calendar::Component::quarter,
    Calendar::Component::month,        Calendar::Component::weekOfYear,     Calendar::Component::weekOfMonth,
    Calendar::Component::yearForWeekOfYear, Calendar::Component::weekdayOrdinal, Calendar::Component::weekday,
    Calendar::Component::day,          Calendar::Component::hour,           Calendar::Component::minute,
    Calendar::Component::second,       Calendar::Component::nanosecond,
};

// Empty for components without an ICU field of their own. Callers must deal with quarter,
// nanosecond and timeZone before they dereference the result.
std::optional<UCalendarDateFields> icuField(Calendar::Component component) {
    switch (component) {
    case Calendar::Component::era: return UCAL_ERA;
    case Calendar::Component::year: return UCAL_YEAR;
    case Calendar::Component::month: return UCAL_MONTH;
    case Calendar::Component::day: return UCAL_DATE;
    case Calendar::Component::hour: return UCAL_HOUR_OF_DAY;
    case Calendar::Component::minute: return UCAL_MINUTE;
    case Calendar::Component::second: return UCAL_SECOND;
    case Calendar::Component::weekday: return UCAL_DAY_OF_WEEK;
    case Calendar::Component::weekdayOrdinal: return UCAL_DAY_OF_WEEK_IN_MONTH;
    case Calendar::Component::weekOfMonth: return UCAL_WEEK_OF_MONTH;
    case Calendar::Component::weekOfYear: return UCAL_WEEK_OF_YEAR;
    case Calendar::Component::yearForWeekOfYear: return UCAL_YEAR_WOY;
    case Calendar::Component::quarter:
    case Calendar::Component::nanosecond:
    case Calendar::Component::timeZone: return std::nullopt;
    }
    return std::nullopt;
}

/// The sub-millisecond part of a date in seconds, which ICU's field
/// arithmetic drops; taken in the reference-date frame, where it is finest.
TimeInterval subMillisecond(Date date) {
    // Floor rather than truncation, so that a date before 1970 also splits into an earlier whole
    // millisecond and a remainder counted forward from it.
    return date.timeIntervalSince(Date::fromUDate(std::floor(date.toUDate())));
}

int nanosecondOf(Date date) {
    const double seconds = date.timeIntervalSinceReferenceDate();
    // Floor makes the fraction count forward for negative times too: -0.25 seconds gives 0.75,
    // which is 750000000 nanoseconds.
    const double fraction = seconds - std::floor(seconds);
    // Rounding a fraction just below 1 can reach 1000000000, a full second, so the result is
    // capped one below it.
    return std::min(int(std::llround(fraction * 1e9)), 999999999);
}

// Every CalendarData is configured here. An empty week setting leaves the calendar's own rule in
// place, and the values in force are read back at the end, so the block holds definite numbers
// either way.
std::shared_ptr<const CalendarData> makeData(Calendar::Identifier identifier, const TimeZone &timeZone,
                                             const Locale &locale, std::optional<int> firstWeekday,
                                             std::optional<int> minimumDays) {
    auto data = std::make_shared<CalendarData>();
    data->identifier = identifier;
    data->timeZone = timeZone;
    data->locale = locale;
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes ownership of the zone it is given, hence the clone; the TimeZone keeps its own.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        timeZone.data().zone->clone(), detail::icuLocale(locale, identifier), status));
    if (U_FAILURE(status) || !calendar) {
        // ICU calls do nothing while the status holds a failure, so it is cleared before the
        // Gregorian fallback is built. The fallback needs a fresh zone clone because the first one
        // was already given away.
        status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(timeZone.data().zone->clone(), status);
    }
    // Weekdays use ICU's numbering, Sunday 1 to Saturday 7, so the value is cast without a shift.
    if (firstWeekday)
        calendar->setFirstDayOfWeek(UCalendarDaysOfWeek(*firstWeekday));
    if (minimumDays)
        calendar->setMinimalDaysInFirstWeek(uint8_t(*minimumDays));
    // A wall time that occurs twice (when clocks fall back) means its first
    // occurrence; one that is skipped means the same time in the old offset.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    // When clocks jump from 2:00 to 3:00, a requested 2:30 therefore becomes 3:30.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    // Lenient calendars carry excess values over instead of failing: 32 January is read as 1
    // February.
    calendar->setLenient(true);
    data->firstWeekday = int(calendar->getFirstDayOfWeek(status));
    data->minimumDaysInFirstWeek = calendar->getMinimalDaysInFirstWeek();
    data->prototype = std::move(calendar);
    return data;
}

// Operations work on their own copy because an ICU calendar changes even when it is read, as it
// computes fields on demand, while the prototype is shared between Calendar values.
std::unique_ptr<icu::Calendar> clone(const CalendarData &data) {
    return std::unique_ptr<icu::Calendar>(data.prototype->clone());
}

/// Sets the time fields to midnight; the calendar's wall-time options turn a
/// skipped midnight into the day's first real moment.
void truncateToDay(icu::Calendar &calendar) {
    // ICU only records these values; it works out the moment at the next call that needs it, with
    // all four fields applied together.
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
}

QStringList symbols(const CalendarData &data, bool weekdays, icu::DateFormatSymbols::DtWidthType width) {
    UErrorCode status = U_ZERO_ERROR;
    // The names follow both the locale and the calendar type. If ICU cannot load them the list is
    // empty, so callers must not index it unchecked.
    icu::DateFormatSymbols symbols(detail::icuLocale(data.locale, data.identifier), status);
    if (U_FAILURE(status))
        return {};
    int32_t count = 0;
    // The array belongs to the local symbols object, so the names are copied into QStrings before
    // it goes away.
    const icu::UnicodeString *names = weekdays
        ? symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, width)
        : symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, width);
    // Weekday names start with Sunday whatever the calendar's first weekday is; a caller that lays
    // out a week has to rotate them.
    QStringList result;
    // ICU's weekday array starts with an empty slot so that Sunday is 1.
    for (int32_t index = weekdays ? 1 : 0; index < count; ++index)
        result.append(detail::toQString(names[index]));
    return result;
}

} // namespace

namespace detail {

// These strings serve both as ICU's calendar keyword and as the raw values of Calendar, so
// changing one also changes what fromRawValue accepts.
const char *icuCalendarType(Calendar::Identifier identifier) {
    switch (identifier) {
    case Calendar::Identifier::gregorian: return "gregorian";
    case Calendar::Identifier::iso8601: return "iso8601";
    }
    return "gregorian";
}

icu::Locale icuLocale(const Locale &locale, Calendar::Identifier calendar) {
    icu::Locale result(locale.identifier().toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    // The keyword replaces any calendar the identifier names itself: en_US with iso8601 becomes
    // en_US@calendar=iso8601.
    result.setKeywordValue("calendar", icuCalendarType(calendar), status);
    return result;
}

std::unique_ptr<icu::Calendar> makeIcuCalendar(const Calendar &calendar) {
    return clone(calendar.data());
}

} // namespace detail

QString Calendar::rawValue(Identifier identifier) {
    return QString::fromLatin1(detail::icuCalendarType(identifier));
}

std::optional<Calendar::Identifier> Calendar::fromRawValue(const QString &rawValue) {
    // A new identifier must be added to this list as well, or its raw value is not recognised. The
    // comparison is exact, including case.
    for (Identifier identifier : {Identifier::gregorian, Identifier::iso8601}) {
        if (rawValue == Calendar::rawValue(identifier))
            return identifier;
    }
    return std::nullopt;
}

Calendar::Calendar(Identifier identifier)
    : d(makeData(identifier, TimeZone::current(), Locale::current(), std::nullopt, std::nullopt)) {}

Calendar::Calendar(std::shared_ptr<const CalendarData> data) : d(std::move(data)) {}

Calendar Calendar::current() {
    // Building an ICU calendar is costly next to copying one; the user's
    // calendar only changes with the current zone or locale.
    static QMutex mutex;
    // Holds only the latest combination of zone and locale; a change of either replaces it.
    static std::optional<Calendar> cached;
    // Zone and locale are fetched before the mutex is taken, so the locale's lock is not acquired
    // while this one is held.
    const TimeZone zone = TimeZone::current();
    const Locale locale = Locale::current();
    QMutexLocker locker(&mutex);
    if (!cached || cached->d->timeZone != zone || cached->d->locale != locale) {
        cached = Calendar(makeData(Identifier::gregorian, zone, locale, std::nullopt, std::nullopt));
    }
    // The caller's copy shares the cached block, but its setters replace only its own pointer, so
    // the cache stays as built.
    return *cached;
}

Calendar::Identifier Calendar::identifier() const { return d->identifier; }
TimeZone Calendar::timeZone() const { return d->timeZone; }
Locale Calendar::locale() const { return d->locale; }
int Calendar::firstWeekday() const { return d->firstWeekday; }
int Calendar::minimumDaysInFirstWeek() const { return d->minimumDaysInFirstWeek; }

void Calendar::setTimeZone(const TimeZone &timeZone) {
    // The week settings are passed on explicitly, so a change of zone keeps them.
    d = makeData(d->identifier, timeZone, d->locale, d->firstWeekday, d->minimumDaysInFirstWeek);
}

void Calendar::setLocale(const Locale &locale) {
    // The week settings are left empty on purpose of the new locale: its own rules apply, and
    // values set earlier through setFirstWeekday or setMinimumDaysInFirstWeek are dropped.
    d = makeData(d->identifier, d->timeZone, locale, std::nullopt, std::nullopt);
}

void Calendar::setFirstWeekday(int firstWeekday) {
    // A value outside 1 to 7 leaves the calendar unchanged.
    if (firstWeekday < 1 || firstWeekday > 7)
        return;
    d = makeData(d->identifier, d->timeZone, d->locale, firstWeekday, d->minimumDaysInFirstWeek);
}

void Calendar::setMinimumDaysInFirstWeek(int minimumDays) {
    if (minimumDays < 1 || minimumDays > 7)
        return;
    d = makeData(d->identifier, d->timeZone, d->locale, d->firstWeekday, minimumDays);
}

int Calendar::component(Component component, Date date) const {
    // A component without a value comes back as 0. Use dateComponents where that must be told
    // apart from a real 0, such as the hour at midnight.
    return dateComponents(Components(component), date).value(component).value_or(0);
}

DateComponents Calendar::dateComponents(Components components, Date date) const {
    auto calendar = clone(*d);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date.toUDate(), status);
    DateComponents result;
    for (Component component : orderedComponents) {
        if (!components.testFlag(component))
            continue;
        if (component == Component::nanosecond) {
            // Taken from the date itself, since ICU's fields stop at milliseconds.
            result.nanosecond = nanosecondOf(date);
        } else if (component == Component::quarter) {
            // ICU's month starts at 0, so November is 10, and 10 / 3 + 1 gives quarter 4.
            result.quarter = calendar->get(UCAL_MONTH, status) / 3 + 1;
        } else {
            int value = calendar->get(*icuField(component), status);
            if (component == Component::month)
                ++value;
            result.setValue(value, component);
        }
    }
    if (components.testFlag(Component::timeZone))
        result.timeZone = d->timeZone;
    // One failed read discards the whole result, so callers do not get a partly filled set.
    if (U_FAILURE(status))
        return {};
    return result;
}

DateComponents Calendar::dateComponents(const TimeZone &in, Date date) const {
    // The zone is changed on a copy, which leaves this calendar as it was.
    Calendar calendar = *this;
    calendar.setTimeZone(in);
    Components all;
    for (Component component : orderedComponents)
        all |= component;
    // The zone is stored with the fields, so date() reads them back in that zone rather than in
    // its calendar's own.
    return calendar.dateComponents(all | Component::timeZone, date);
}

DateComponents Calendar::dateComponents(Components components, Date from, Date to) const {
    auto calendar = clone(*d);
    UErrorCode status = U_ZERO_ERROR;
    // The calendar acts as a cursor from here on: fieldDifference returns the whole units up to
    // the target and also moves the calendar forward or back by them. Amounts are negative when
    // the target is earlier.
    calendar->setTime(from.toUDate(), status);
    const double target = to.toUDate();
    DateComponents result;
    for (Component component : orderedComponents) {
        if (!components.testFlag(component))
            continue;
        switch (component) {
        case Component::quarter: {
            // The months are counted on a copy because counting moves the calendar past months
            // that do not fill a quarter. With 8 months to go the result is 2 quarters, the real
            // calendar moves by 6 months, and 2 remain for the month component.
            std::unique_ptr<icu::Calendar> probe(calendar->clone());
            const int quarters = probe->fieldDifference(target, UCAL_MONTH, status) / 3;
            calendar->add(UCAL_MONTH, quarters * 3, status);
            result.quarter = quarters;
            break;
        }
        case Component::era:
        case Component::year:
        case Component::month:
        case Component::day:
        case Component::hour:
        case Component::minute:
        case Component::second:
            result.setValue(calendar->fieldDifference(target, *icuField(component), status), component);
            break;
        case Component::weekOfYear:
        case Component::weekOfMonth:
            // Both week components count spans of seven days. If both are requested, weekOfYear
            // comes first and takes them, which leaves 0 for weekOfMonth.
            result.setValue(calendar->fieldDifference(target, UCAL_WEEK_OF_YEAR, status), component);
            break;
        case Component::nanosecond:
            break;
        default:
            // Weekdays, ordinals and week-based years are positions, not amounts.
            break;
        }
    }
    // Handled after the loop because it takes whatever the larger components left over. The rest
    // is in milliseconds, so 1.5 becomes 1500000.
    if (components.testFlag(Component::nanosecond)) {
        const double rest = target - calendar->getTime(status);
        result.nanosecond = int(std::llround(rest * 1e6));
    }
    if (U_FAILURE(status))
        return {};
    return result;
}

std::optional<Date> Calendar::date(const DateComponents &from) const {
    auto calendar = clone(*d);
    // A zone among the components takes precedence over the calendar's own, for this conversion
    // only.
    if (from.timeZone)
        calendar->setTimeZone(*from.timeZone->data().zone);
    // Without this, fields the caller left out would keep the values of the copied calendar's
    // time. Once cleared they take their defaults: a year and month alone give the first of that
    // month at midnight.
    calendar->clear();
    // ICU would otherwise assume 1970 for a missing year.
    if (!from.year && !from.yearForWeekOfYear)
        calendar->set(UCAL_YEAR, 1);
    // Absent components stay unset. The order of the calls below matters: where fields contradict
    // each other ICU prefers the one set last, so a day of the month wins over week and weekday
    // fields.
    const auto set = [&](UCalendarDateFields field, const std::optional<int> &value, int offset = 0) {
        if (value)
            calendar->set(field, *value + offset);
    };
    set(UCAL_ERA, from.era);
    set(UCAL_YEAR, from.year);
    set(UCAL_YEAR_WOY, from.yearForWeekOfYear);
    set(UCAL_MONTH, from.month, -1);
    set(UCAL_WEEK_OF_YEAR, from.weekOfYear);
    set(UCAL_WEEK_OF_MONTH, from.weekOfMonth);
    set(UCAL_DAY_OF_WEEK_IN_MONTH, from.weekdayOrdinal);
    set(UCAL_DAY_OF_WEEK, from.weekday);
    set(UCAL_DATE, from.day);
    set(UCAL_HOUR_OF_DAY, from.hour);
    set(UCAL_MINUTE, from.minute);
    set(UCAL_SECOND, from.second);
    const int nanosecond = from.nanosecond.value_or(0);
    // Whole milliseconds go through ICU and the remainder is added at the end: 250400000
    // nanoseconds gives 250 here and 0.0004 seconds below.
    calendar->set(UCAL_MILLISECOND, nanosecond / 1000000);
    UErrorCode status = U_ZERO_ERROR;
    const double milliseconds = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return Date::fromUDate(milliseconds).addingTimeInterval((nanosecond % 1000000) / 1e9);
}

std::optional<Date> Calendar::dateByAdding(const DateComponents &components, Date to, bool wrappingComponents) const {
    auto calendar = clone(*d);
    UErrorCode status = U_ZERO_ERROR;
    // Some of ICU's arithmetic keeps a fraction of a millisecond and some
    // drops it; it gets whole milliseconds and the fraction is added back.
    calendar->setTime(std::floor(to.toUDate()), status);
    // Amounts are applied from large to small, and ICU shortens the day to fit the month after
    // each step. 30 January plus one month and one day goes to 28 February and then 1 March in a
    // common year; adding the day first would end on 28 February.
    const auto apply = [&](UCalendarDateFields field, const std::optional<int> &amount) {
        if (!amount || *amount == 0)
            return;
        // Rolling changes one field without carrying into larger ones: December rolled by one
        // month is January of the same year.
        if (wrappingComponents)
            calendar->roll(field, int32_t(*amount), status);
        else
            calendar->add(field, int32_t(*amount), status);
    };
    apply(UCAL_ERA, components.era);
    apply(UCAL_YEAR, components.year);
    // ICU has no quarter field, so 2 quarters are added as 6 months.
    if (components.quarter)
        apply(UCAL_MONTH, *components.quarter * 3);
    apply(UCAL_MONTH, components.month);
    apply(UCAL_WEEK_OF_YEAR, components.weekOfYear);
    apply(UCAL_WEEK_OF_MONTH, components.weekOfMonth);
    apply(UCAL_YEAR_WOY, components.yearForWeekOfYear);
    // Without wrapping, ICU counts an ordinal as a whole week and a weekday as one day.
    apply(UCAL_DAY_OF_WEEK_IN_MONTH, components.weekdayOrdinal);
    apply(UCAL_DAY_OF_WEEK, components.weekday);
    apply(UCAL_DATE, components.day);
    apply(UCAL_HOUR_OF_DAY, components.hour);
    apply(UCAL_MINUTE, components.minute);
    apply(UCAL_SECOND, components.second);
    const double milliseconds = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    Date result = Date::fromUDate(milliseconds).addingTimeInterval(subMillisecond(to));
    // Nanoseconds are added as elapsed time and do not wrap, whatever wrappingComponents says.
    if (components.nanosecond)
        result.addTimeInterval(*components.nanosecond / 1e9);
    return result;
}

std::optional<Date> Calendar::dateByAdding(Component component, int value, Date to, bool wrappingComponents) const {
    DateComponents components;
    // A time zone is not an amount, so there is nothing to add.
    if (component == Component::timeZone)
        return std::nullopt;
    components.setValue(value, component);
    return dateByAdding(components, to, wrappingComponents);
}

Date Calendar::startOfDay(Date date) const {
    auto calendar = clone(*d);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date.toUDate(), status);
    truncateToDay(*calendar);
    const double milliseconds = calendar->getTime(status);
    // If ICU fails, the date comes back unchanged.
    return U_SUCCESS(status) ? Date::fromUDate(milliseconds) : date;
}

bool Calendar::isDate(Date date, Date inSameDayAs) const {
    // Fields are compared in this calendar's zone rather than by elapsed seconds, because a day
    // with a clock change lasts 23 or 25 hours. The era keeps equal year numbers before and after
    // year 1 apart.
    const Components day = Component::era | Component::year | Component::month | Component::day;
    return dateComponents(day, date) == dateComponents(day, inSameDayAs);
}

// Moves the calendar to the start of the unit, then adds one unit to find the end. The length is
// the real time between the two, so a day on which clocks jump ahead by an hour lasts 82800
// seconds.
std::optional<DateInterval> Calendar::dateInterval(Component of, Date date) const {
    auto calendar = clone(*d);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date.toUDate(), status);
    UCalendarDateFields step = UCAL_DATE;
    int amount = 1;
    switch (of) {
    case Component::second:
        calendar->set(UCAL_MILLISECOND, 0);
        step = UCAL_SECOND;
        break;
    case Component::minute:
        calendar->set(UCAL_SECOND, 0);
        calendar->set(UCAL_MILLISECOND, 0);
        step = UCAL_MINUTE;
        break;
    case Component::hour:
        calendar->set(UCAL_MINUTE, 0);
        calendar->set(UCAL_SECOND, 0);
        calendar->set(UCAL_MILLISECOND, 0);
        step = UCAL_HOUR_OF_DAY;
        break;
    case Component::day:
    case Component::weekday:
        truncateToDay(*calendar);
        break;
    case Component::weekOfYear:
    case Component::weekOfMonth: {
        // Days since the week began; adding 7 avoids a negative remainder. With Monday (2) as
        // first weekday, Wednesday (4) goes back 2 days and Sunday (1) goes back 6.
        const int back = (calendar->get(UCAL_DAY_OF_WEEK, status) - d->firstWeekday + 7) % 7;
        truncateToDay(*calendar);
        calendar->add(UCAL_DATE, -back, status);
        // If midnight was skipped on the original day, the time became 1:00 and the step back kept
        // that hour, so it is reset on the new day.
        truncateToDay(*calendar);
        amount = 7;
        break;
    }
    case Component::month:
        calendar->set(UCAL_DATE, 1);
        truncateToDay(*calendar);
        step = UCAL_MONTH;
        break;
    case Component::quarter: {
        // The month is read before any field is changed. May is 4, and 4 - 4 % 3 gives 3, which is
        // April; the day is set to 1 as well, since 31 April would spill into May.
        const int month = calendar->get(UCAL_MONTH, status);
        calendar->set(UCAL_DATE, 1);
        calendar->set(UCAL_MONTH, month - month % 3);
        truncateToDay(*calendar);
        step = UCAL_MONTH;
        amount = 3;
        break;
    }
    case Component::year:
        calendar->set(UCAL_DAY_OF_YEAR, 1);
        truncateToDay(*calendar);
        step = UCAL_YEAR;
        break;
    // Eras, week-based years, ordinals, nanoseconds and time zones have no interval here.
    default:
        return std::nullopt;
    }
    const double start = calendar->getTime(status);
    calendar->add(step, amount, status);
    // The end of a day-based unit may need the same reset to midnight as its start. For seconds,
    // minutes and hours this would throw the end back to the beginning of the day.
    if (step != UCAL_SECOND && step != UCAL_MINUTE && step != UCAL_HOUR_OF_DAY)
        truncateToDay(*calendar);
    const double end = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return DateInterval{Date::fromUDate(start), (end - start) / 1000.0};
}

std::optional<Range> Calendar::range(Component of, Component in, Date date) const {
    auto calendar = clone(*d);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date.toUDate(), status);
    // Turns ICU's inclusive limits into a start and a count: a February with days 1 to 28 gives
    // location 1 and length 28.
    const auto actual = [&](UCalendarDateFields field) -> std::optional<Range> {
        const int minimum = calendar->getActualMinimum(field, status);
        const int maximum = calendar->getActualMaximum(field, status);
        if (U_FAILURE(status))
            return std::nullopt;
        return Range(minimum, maximum - minimum + 1);
    };
    const auto isWeek = [](Component component) {
        return component == Component::weekOfYear || component == Component::weekOfMonth;
    };
    if (of == Component::day && in == Component::month)
        return actual(UCAL_DATE);
    if (of == Component::day && in == Component::year)
        return actual(UCAL_DAY_OF_YEAR);
    if (of == Component::weekday && (isWeek(in) || in == Component::month || in == Component::year))
        return Range(1, 7);
    if (of == Component::month && in == Component::year) {
        // ICU's months run from 0 to 11; moving the location to 1 matches the numbering of
        // DateComponents and keeps the length at 12.
        std::optional<Range> months = actual(UCAL_MONTH);
        if (months)
            months->location += 1;
        return months;
    }
    if (of == Component::quarter && in == Component::year)
        return Range(1, 4);
    if (of == Component::weekOfYear && in == Component::year)
        return actual(UCAL_WEEK_OF_YEAR);
    if (of == Component::weekOfMonth && in == Component::month)
        return actual(UCAL_WEEK_OF_MONTH);
    // A nominal range that does not depend on the date, so a day with a clock change also reports
    // hours 0 to 23.
    if (of == Component::hour && in == Component::day)
        return Range(0, 24);
    if ((of == Component::minute && in == Component::hour) || (of == Component::second && in == Component::minute))
        return Range(0, 60);
    // Combinations not listed above have no answer.
    return std::nullopt;
}

QStringList Calendar::weekdaySymbols() const { return symbols(*d, true, icu::DateFormatSymbols::WIDE); }
QStringList Calendar::shortWeekdaySymbols() const { return symbols(*d, true, icu::DateFormatSymbols::ABBREVIATED); }
QStringList Calendar::veryShortWeekdaySymbols() const { return symbols(*d, true, icu::DateFormatSymbols::NARROW); }
QStringList Calendar::monthSymbols() const { return symbols(*d, false, icu::DateFormatSymbols::WIDE); }
QStringList Calendar::shortMonthSymbols() const { return symbols(*d, false, icu::DateFormatSymbols::ABBREVIATED); }

bool operator==(const Calendar &a, const Calendar &b) {
    // Copies that share a block are equal without a comparison. Otherwise the settings decide, and
    // since makeData stores the week values in force, a first weekday set by hand equals the same
    // one taken from the locale.
    if (a.d == b.d)
        return true;
    return a.d->identifier == b.d->identifier && a.d->timeZone == b.d->timeZone && a.d->locale == b.d->locale
        && a.d->firstWeekday == b.d->firstWeekday && a.d->minimumDaysInFirstWeek == b.d->minimumDaysInFirstWeek;
}

} // namespace platform
