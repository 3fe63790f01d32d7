/*
 * Checks calendar arithmetic against fixed moments: breaking dates into components and building
 * them back, day and week boundaries, adding and subtracting units, week numbering and locale
 * names. Inputs and expected moments are mostly written in UTC, while the calendar under test
 * works in a named zone, so each row shows the zone's offset at work. Many rows sit beside a
 * daylight saving change, where a local day lasts 23 or 25 hours. The last test changes the
 * process-wide zone and locale and must put them back for the tests that follow.
 */
#include "Platform/Dates/Calendar.h"

#include "Support/TestSupport.h"

#include <QDateTime>
#include <QTimeZone>

using platform::Calendar;
using platform::Date;
using platform::DateComponents;
using platform::Locale;
using platform::Range;
using platform::TimeZone;
using Component = platform::Calendar::Component;

namespace {

// Turns a UTC wall clock reading into a Date. The optional is dereferenced without a check, so the
// arguments must form a real date and time.
Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return *Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()));
}

// The identifier must be one that the lookup knows, because the result is dereferenced without a
// check.
TimeZone zone(const char *identifier) {
    return *TimeZone::withIdentifier(QString::fromLatin1(identifier));
}

// Sets both locale and zone explicitly, so that week rules, names and offsets in the tests do not
// come from the machine's settings.
Calendar calendarIn(const char *identifier, const char *locale = "en_US") {
    Calendar calendar;
    calendar.setLocale(Locale(QString::fromLatin1(locale)));
    calendar.setTimeZone(zone(identifier));
    return calendar;
}

} // namespace

TEST(CalendarTests, BreaksDatesIntoComponentsInItsZone) {
    // Weekdays count from 1 for Sunday to 7 for Saturday. In the first row Berlin has just moved
    // from +1 to +2 hours at 01:00 UTC, so 01:30 UTC reads 03:30 there, while New York at -4 is
    // still on Saturday evening.
    const struct {
        const char *zone;
        Date date;
        int year, month, day, hour, minute, weekday;
    } cases[] = {
        {"Europe/Berlin", utc(2026, 3, 29, 1, 30), 2026, 3, 29, 3, 30, 1},     // just after the spring change
        {"America/New_York", utc(2026, 3, 29, 1, 30), 2026, 3, 28, 21, 30, 7},
        {"Pacific/Kiritimati", utc(2026, 12, 31, 10, 0), 2027, 1, 1, 0, 0, 6}, // already next year
        {"UTC", utc(2000, 12, 30, 23, 59), 2000, 12, 30, 23, 59, 7},           // before the reference date
    };
    for (const auto &c : cases) {
        const DateComponents components = calendarIn(c.zone).dateComponents(
            Component::year | Component::month | Component::day | Component::hour | Component::minute | Component::weekday,
            c.date);
        EXPECT_EQ(components.year, c.year) << c.zone;
        EXPECT_EQ(components.month, c.month) << c.zone;
        EXPECT_EQ(components.day, c.day) << c.zone;
        EXPECT_EQ(components.hour, c.hour) << c.zone;
        EXPECT_EQ(components.minute, c.minute) << c.zone;
        EXPECT_EQ(components.weekday, c.weekday) << c.zone;
        EXPECT_EQ(components.second, std::nullopt) << "not asked for";
    }
}

TEST(CalendarTests, DistantDatesAreTheFirstDaysOfYearsOneAndFourThousandAndOne) {
    const Calendar calendar = calendarIn("UTC");
    const auto day = Component::era | Component::year | Component::month | Component::day | Component::hour;
    // The extra parentheses keep the preprocessor from splitting the braced initialiser at its
    // commas into several macro arguments.
    EXPECT_EQ(calendar.dateComponents(day, Date::distantPast()),
              (DateComponents{.era = 1, .year = 1, .month = 1, .day = 1, .hour = 0}));
    EXPECT_EQ(calendar.dateComponents(day, Date::distantFuture()),
              (DateComponents{.era = 1, .year = 4001, .month = 1, .day = 1, .hour = 0}));
}

TEST(CalendarTests, StartOfDayAndDayLengthAcrossDaylightSavingChanges) {
    // Berlin's 29 March 2026 starts at 23:00 UTC the evening before, at +1, and ends at 22:00 UTC,
    // at +2, which makes 23 hours. In October the offsets swap and the day lasts 25.
    const struct {
        const char *zone;
        Date date;
        Date start;
        double hoursInDay;
    } cases[] = {
        {"Europe/Berlin", utc(2026, 3, 29, 12), utc(2026, 3, 28, 23), 23},
        {"Europe/Berlin", utc(2026, 10, 25, 12), utc(2026, 10, 24, 22), 25},
        {"Europe/Berlin", utc(2026, 3, 28, 23), utc(2026, 3, 28, 23), 23},   // the first moment itself
        {"America/New_York", utc(2026, 3, 8, 20), utc(2026, 3, 8, 5), 23},
        {"America/New_York", utc(2026, 11, 1, 20), utc(2026, 11, 1, 4), 25},
        {"Pacific/Kiritimati", utc(2026, 1, 1, 9, 59), utc(2025, 12, 31, 10), 24},
        {"Pacific/Kiritimati", utc(2026, 1, 1, 10), utc(2026, 1, 1, 10), 24},
        // Midnight itself was skipped here: the day began at 01:00.
        {"America/Sao_Paulo", utc(2018, 11, 4, 15), utc(2018, 11, 4, 3), 23},
    };
    for (const auto &c : cases) {
        const Calendar calendar = calendarIn(c.zone);
        EXPECT_EQ(calendar.startOfDay(c.date), c.start) << c.zone << ' ' << c.date.description().toStdString();
        const auto day = calendar.dateInterval(Component::day, c.date);
        // The interval is optional, so the test has to stop here before the lines below
        // dereference it.
        ASSERT_TRUE(day);
        EXPECT_EQ(day->start, c.start) << c.zone;
        EXPECT_DOUBLE_EQ(day->duration, c.hoursInDay * 3600) << c.zone;
        // A day includes its first moment, which the rows whose date equals their start depend on.
        EXPECT_TRUE(day->contains(c.date));
    }
}

TEST(CalendarTests, AddingDaysKeepsTheWallClockTimeAcrossDaylightSavingChanges) {
    // From 11:00 UTC on 28 March to 10:00 UTC on 29 March only 23 hours pass, yet both are noon in
    // Berlin. Adding a flat 86400 seconds would land on 13:00 local time instead.
    const struct {
        const char *zone;
        Date from;
        int days;
        Date expected;
    } cases[] = {
        {"Europe/Berlin", utc(2026, 3, 28, 11), 1, utc(2026, 3, 29, 10)},  // 12:00 CET -> 12:00 CEST
        {"Europe/Berlin", utc(2026, 3, 29, 10), -1, utc(2026, 3, 28, 11)},
        {"Europe/Berlin", utc(2026, 3, 28, 23), 1, utc(2026, 3, 29, 22)},  // start of day -> start of day
        {"America/New_York", utc(2026, 10, 31, 16), 1, utc(2026, 11, 1, 17)},
        {"America/New_York", utc(2026, 3, 7, 5), 7, utc(2026, 3, 14, 4)},
        {"Pacific/Kiritimati", utc(2025, 12, 31, 10), 1, utc(2026, 1, 1, 10)},
        {"UTC", utc(2028, 2, 28), 1, utc(2028, 2, 29)},
    };
    for (const auto &c : cases) {
        const Calendar calendar = calendarIn(c.zone);
        EXPECT_EQ(calendar.dateByAdding(Component::day, c.days, c.from), c.expected) << c.zone;
    }
}

TEST(CalendarTests, AddingMonthsClampsToTheEndOfTheMonth) {
    const Calendar calendar = calendarIn("UTC");
    // January 31 has no counterpart in February, so the day is cut to the last one of the month,
    // 28 in 2026 and 29 in the leap year 2028; the time of day stays.
    EXPECT_EQ(calendar.dateByAdding(Component::month, 1, utc(2026, 1, 31, 9)), utc(2026, 2, 28, 9));
    EXPECT_EQ(calendar.dateByAdding(Component::month, 1, utc(2028, 1, 31, 9)), utc(2028, 2, 29, 9));
    EXPECT_EQ(calendar.dateByAdding(Component::year, 1, utc(2028, 2, 29)), utc(2029, 2, 28));
    DateComponents mixed;
    mixed.month = 1;
    mixed.day = 1;
    mixed.hour = -2;
    // The month leads from January 31 to February 28 at 01:00, the day to March 1 at 01:00, and
    // the two hours back to February 28 at 23:00. Applying the hours first would end on March 1 at
    // 23:00.
    EXPECT_EQ(calendar.dateByAdding(mixed, utc(2026, 1, 31, 1)), utc(2026, 2, 28, 23));
    // Wrapping rolls within the next larger unit.
    EXPECT_EQ(calendar.dateByAdding(Component::day, 1, utc(2026, 1, 31), true), utc(2026, 1, 1));
    // Sub-millisecond parts survive calendar arithmetic.
    const Date fine = utc(2026, 1, 1).addingTimeInterval(0.0000005);
    // The tolerance is a quarter of a microsecond, half of the fraction that was added, so
    // dropping the fraction would fail the check.
    EXPECT_NEAR(calendar.dateByAdding(Component::day, 1, fine)->timeIntervalSince(utc(2026, 1, 2)), 0.0000005, 1e-6 / 4);
}

TEST(CalendarTests, FirstWeekdayAndMinimumDaysDecideWeekOfYear) {
    // The first week of a year is the first one with at least the minimum number of days in it.
    // January 4, 2026 is a Sunday: with weeks from Sunday it opens week 2, with weeks from Monday
    // it closes week 1. January 1, 2027 is a Friday, so its Monday week has only three days in
    // 2027 and, with a minimum of four, counts as week 53 of 2026.
    const struct {
        const char *locale;
        std::optional<int> firstWeekday;
        std::optional<int> minimumDays;
        Calendar::Identifier identifier;
        Date date;
        int expectedFirstWeekday;
        int weekOfYear;
        int yearForWeekOfYear;
    } cases[] = {
        {"en_US", {}, {}, Calendar::Identifier::gregorian, utc(2026, 1, 4, 12), 1, 2, 2026},  // Sunday starts week 2
        {"de_DE", {}, {}, Calendar::Identifier::gregorian, utc(2026, 1, 4, 12), 2, 1, 2026},
        {"en_US", {}, {}, Calendar::Identifier::iso8601, utc(2026, 1, 4, 12), 2, 1, 2026},
        {"en_US", {}, {}, Calendar::Identifier::iso8601, utc(2027, 1, 1, 12), 2, 53, 2026},
        {"en_US", {}, {}, Calendar::Identifier::gregorian, utc(2027, 1, 1, 12), 1, 1, 2027},
        {"en_US", 2, {}, Calendar::Identifier::gregorian, utc(2026, 1, 4, 12), 2, 1, 2026},
        {"en_US", 2, 4, Calendar::Identifier::gregorian, utc(2027, 1, 1, 12), 2, 53, 2026},
        {"en_US", 0, {}, Calendar::Identifier::gregorian, utc(2026, 1, 4, 12), 1, 2, 2026},   // ignored
        {"en_US", 8, {}, Calendar::Identifier::gregorian, utc(2026, 1, 4, 12), 1, 2, 2026},   // ignored
    };
    for (const auto &c : cases) {
        Calendar calendar(c.identifier);
        calendar.setTimeZone(zone("UTC"));
        // The locale is applied to Gregorian calendars only. The ISO rows therefore take their
        // Monday start and four day minimum from the identifier, whatever locale the row names.
        if (c.identifier == Calendar::Identifier::gregorian)
            calendar.setLocale(Locale(QString::fromLatin1(c.locale)));
        // An empty optional leaves the setter uncalled, so the row shows the calendar's own rule.
        // The setters run after the locale is set, and so test that an explicit value overrides
        // the locale's.
        if (c.firstWeekday)
            calendar.setFirstWeekday(*c.firstWeekday);
        if (c.minimumDays)
            calendar.setMinimumDaysInFirstWeek(*c.minimumDays);
        EXPECT_EQ(calendar.firstWeekday(), c.expectedFirstWeekday) << c.locale;
        EXPECT_EQ(calendar.component(Component::weekOfYear, c.date), c.weekOfYear)
            << c.locale << ' ' << c.date.description().toStdString();
        EXPECT_EQ(calendar.component(Component::yearForWeekOfYear, c.date), c.yearForWeekOfYear) << c.locale;
    }
}

TEST(CalendarTests, WeekIntervalStartsOnTheFirstWeekday) {
    Calendar calendar = calendarIn("Europe/Berlin");
    const Date wednesday = utc(2026, 3, 25, 12);
    EXPECT_EQ(calendar.dateInterval(Component::weekOfYear, wednesday)->start, utc(2026, 3, 21, 23)); // Sunday
    // The calendar has already answered a query, so the new first weekday must take effect on the
    // next one, moving the week's start from Sunday the 22nd to Monday the 23rd.
    calendar.setFirstWeekday(2);
    const auto week = calendar.dateInterval(Component::weekOfYear, wednesday);
    EXPECT_EQ(week->start, utc(2026, 3, 22, 23)); // Monday
    EXPECT_DOUBLE_EQ(week->duration, (7 * 24 - 1) * 3600.0); // holds the spring change
    EXPECT_EQ(calendar.dateInterval(Component::month, wednesday)->start, utc(2026, 2, 28, 23));
    // The end of an interval is the first moment after it: midnight on January 1, 2027 in Berlin,
    // which is 23:00 UTC on December 31.
    EXPECT_EQ(calendar.dateInterval(Component::year, wednesday)->end(), utc(2026, 12, 31, 23));
}

TEST(CalendarTests, DatesFromComponentsRollOverAndHonourTheirZone) {
    const Calendar calendar = calendarIn("Europe/Berlin");
    // On 29 March 02:30 does not exist in Berlin; it is read with the offset before the change,
    // giving 01:30 UTC, which shows as 03:30. On 25 October 02:30 occurs at 00:30 and at 01:30
    // UTC, and the earlier one is taken. In the last row the components' own zone wins over the
    // calendar's.
    const struct {
        DateComponents components;
        Date expected;
    } cases[] = {
        {{.year = 2026, .month = 3, .day = 29, .hour = 12}, utc(2026, 3, 29, 10)},
        {{.year = 2026, .month = 1, .day = 32}, utc(2026, 1, 31, 23)},                       // February 1
        {{.year = 2026, .month = 13, .day = 1}, utc(2026, 12, 31, 23)},                      // January next year
        {{.year = 2026, .month = 3, .day = 29, .hour = 2, .minute = 30}, utc(2026, 3, 29, 1, 30)}, // skipped hour
        {{.year = 2026, .month = 10, .day = 25, .hour = 2, .minute = 30}, utc(2026, 10, 25, 0, 30)}, // first of two
        {{.year = 2026, .month = 6, .day = 1, .timeZone = zone("Pacific/Kiritimati")}, utc(2026, 5, 31, 10)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(calendar.date(c.components), c.expected) << c.expected.description().toStdString();
    const DateComponents fine{.year = 2026, .month = 1, .day = 1, .nanosecond = 1500000};
    // 1500000 nanoseconds are 0.0015 seconds. The check allows a microsecond because fractions of
    // a second are not exact in floating point.
    EXPECT_NEAR(calendar.date(fine)->timeIntervalSince(utc(2025, 12, 31, 23)), 0.0015, 1e-6);
}

TEST(CalendarTests, ComponentsRoundTripThroughDates) {
    for (const char *identifier : {"Europe/Berlin", "America/New_York", "Pacific/Kiritimati", "Asia/Kolkata"}) {
        const Calendar calendar = calendarIn(identifier);
        // These moments lie close to clock changes but stay unambiguous. 05:59:59 UTC on 1
        // November is 01:59:59 in New York for the first time; one hour later the same components
        // recur, and they alone could not tell the two moments apart.
        for (const Date date : {utc(2026, 3, 29, 1, 15, 7), utc(2026, 11, 1, 5, 59, 59), utc(1999, 12, 31, 23, 0, 1)}) {
            const DateComponents components = calendar.dateComponents(
                Component::year | Component::month | Component::day | Component::hour | Component::minute
                    | Component::second | Component::nanosecond,
                date);
            EXPECT_EQ(calendar.date(components), date) << identifier << ' ' << date.description().toStdString();
        }
    }
    // The zone passed in replaces the calendar's UTC for this call: 20:00 UTC plus five and a half
    // hours is 01:30 on the next day. It is also recorded in the result.
    const DateComponents all = calendarIn("UTC").dateComponents(zone("Asia/Kolkata"), utc(2026, 1, 1, 20));
    EXPECT_EQ(all.day, 2);
    EXPECT_EQ(all.hour, 1);
    EXPECT_EQ(all.minute, 30);
    EXPECT_EQ(all.timeZone, zone("Asia/Kolkata"));
}

TEST(CalendarTests, SameDayDependsOnTheZone) {
    const Date lateEvening = utc(2026, 3, 29, 21, 30); // 23:30 in Berlin
    const Date afterMidnight = utc(2026, 3, 29, 22, 30); // 00:30 in Berlin
    EXPECT_FALSE(calendarIn("Europe/Berlin").isDate(lateEvening, afterMidnight));
    EXPECT_TRUE(calendarIn("UTC").isDate(lateEvening, afterMidnight));
    // At +14 hours the two moments read 11:30 and 12:30 on 30 March, so they share a day here
    // although midnight parts them in Berlin.
    EXPECT_TRUE(calendarIn("Pacific/Kiritimati").isDate(lateEvening, afterMidnight));
    EXPECT_FALSE(calendarIn("Pacific/Kiritimati").isDate(utc(2026, 3, 29, 9, 59), utc(2026, 3, 29, 10)));
}

TEST(CalendarTests, DifferencesCountTheLargestUnitsFirst) {
    const Calendar calendar = calendarIn("Europe/Berlin");
    // In Berlin this runs from January 31 at 00:00 to March 2 at 02:00. One month is cut to
    // February 28, two days lead to March 2, and two hours remain.
    const DateComponents difference = calendar.dateComponents(
        Component::month | Component::day | Component::hour, utc(2026, 1, 30, 23), utc(2026, 3, 2, 1));
    EXPECT_EQ(difference.month, 1);
    EXPECT_EQ(difference.day, 2);
    EXPECT_EQ(difference.hour, 2);
    // Across the spring change a calendar day is 23 hours long.
    EXPECT_EQ(calendar.dateComponents(Component::day, utc(2026, 3, 28, 23), utc(2026, 3, 29, 22)).day, 1);
    // Nine local midnights apart but only 215 hours, because of the spring change; dividing by 24
    // would give eight whole days. The sign is negative as the second date is the earlier.
    EXPECT_EQ(calendar.dateComponents(Component::day, utc(2026, 3, 29, 22), utc(2026, 3, 20, 23)).day, -9);
}

TEST(CalendarTests, RangesOfUnitsInLargerUnits) {
    const Calendar calendar = calendarIn("UTC");
    // Each expected range holds the first value and the number of values, so Range(1, 29) means
    // days 1 to 29 and Range(0, 24) hours 0 to 23. A unit has no range inside a smaller one.
    const struct {
        Component of;
        Component in;
        Date date;
        std::optional<Range> expected;
    } cases[] = {
        {Component::day, Component::month, utc(2028, 2, 10), Range(1, 29)},
        {Component::day, Component::month, utc(2026, 2, 10), Range(1, 28)},
        {Component::day, Component::month, utc(2026, 12, 10), Range(1, 31)},
        {Component::day, Component::year, utc(2028, 6, 1), Range(1, 366)},
        {Component::month, Component::year, utc(2026, 6, 1), Range(1, 12)},
        {Component::weekday, Component::weekOfYear, utc(2026, 6, 1), Range(1, 7)},
        {Component::hour, Component::day, utc(2026, 6, 1), Range(0, 24)},
        {Component::year, Component::day, utc(2026, 6, 1), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(calendar.range(c.of, c.in, c.date), c.expected);
}

TEST(CalendarTests, WeekdayAndMonthNamesComeFromTheLocale) {
    const Calendar english = calendarIn("UTC", "en_US");
    EXPECT_EQ(english.weekdaySymbols().first(), QStringLiteral("Sunday"));
    EXPECT_EQ(english.shortWeekdaySymbols(),
              QStringList({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    EXPECT_EQ(english.veryShortWeekdaySymbols().size(), 7);
    EXPECT_EQ(english.monthSymbols().at(11), QStringLiteral("December"));
    EXPECT_EQ(english.shortMonthSymbols().first(), QStringLiteral("Jan"));
    // Index 1 is Monday in German too: the list starts with Sunday even where the locale's week
    // starts on Monday.
    EXPECT_EQ(calendarIn("UTC", "de_DE").weekdaySymbols().at(1), QStringLiteral("Montag"));
}

TEST(CalendarTests, IdentifiersHaveRawValues) {
    EXPECT_EQ(Calendar::rawValue(Calendar::Identifier::gregorian), QStringLiteral("gregorian"));
    EXPECT_EQ(Calendar::fromRawValue(QStringLiteral("iso8601")), Calendar::Identifier::iso8601);
    // Raw values are matched with regard to case, and unknown text gives an empty result.
    EXPECT_EQ(Calendar::fromRawValue(QStringLiteral("Gregorian")), std::nullopt);
}

TEST(CalendarTests, CurrentFollowsTheCurrentZoneAndLocale) {
    // These overrides apply to the whole process. They are cleared before the first check, so the
    // calendar must have kept the zone and locale it was created with.
    TimeZone::setDefault(zone("Pacific/Kiritimati"));
    Locale::setCurrent(Locale(QStringLiteral("de_DE")));
    const Calendar current = Calendar::current();
    TimeZone::setDefault(std::nullopt);
    Locale::setCurrent(std::nullopt);
    EXPECT_EQ(current.timeZone(), zone("Pacific/Kiritimati"));
    EXPECT_EQ(current.locale(), Locale(QStringLiteral("de_DE")));
    EXPECT_EQ(current.firstWeekday(), 2);
    EXPECT_EQ(current.identifier(), Calendar::Identifier::gregorian);
    EXPECT_EQ(Calendar::current().timeZone(), TimeZone::current());
    EXPECT_EQ(Calendar::current().locale(), Locale::current());
}
