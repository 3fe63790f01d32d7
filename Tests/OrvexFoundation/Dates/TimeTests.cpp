/*
 * Checks a time of day that carries no date or zone: how it normalizes its parts, how it converts
 * to and from moments, and how it reads as text. Conversions need a day and a zone, so the cases
 * sit on clock changes and unusual offsets. The text test pins the present first, because the
 * current time and locale feed its results.
 */
#include "OrvexFoundation/Dates/Time.h"

#include "DatesTestSupport.h"
#include "Support/TestSupport.h"

using datestest::PinnedWorld;
using datestest::icuText;
using datestest::utc;
using datestest::zone;
using orvex::Day;
using orvex::Time;
using platform::Date;
using Style = orvex::Time::Style;

TEST(TimeTests, ValuesWrapAroundTheClock) {
    const struct {
        int hour, minute, second;
        int expectedHour, expectedMinute, expectedSecond;
    } cases[] = {
        {15, 5, 0, 15, 5, 0}, {25, 0, 0, 1, 0, 0}, {0, -1, 0, 23, 59, 0}, {23, 59, 60, 0, 0, 0}, {0, 90, 0, 1, 30, 0},
    };
    // Excess carries upward and whole days drop out: 23:59:60 becomes 24:00:00 and so 00:00:00,
    // while minute -1 borrows an hour and gives 23:59.
    for (const auto &c : cases) {
        const Time time(c.hour, c.minute, c.second);
        EXPECT_EQ(time.hour(), c.expectedHour);
        EXPECT_EQ(time.minute(), c.expectedMinute);
        EXPECT_EQ(time.second(), c.expectedSecond);
    }
    EXPECT_LT(Time(9, 0), Time(9, 0, 1));
    EXPECT_EQ(Time(), Time(24, 0));
}

TEST(TimeTests, ReadOffMomentsAndPlacedOnDaysInAZone) {
    const struct {
        const char *zone;
        Date moment;
        Time time;
        Day day;
    } cases[] = {
        {"Europe/Berlin", utc(2026, 12, 13, 14, 5, 7), Time(15, 5, 7), Day(2026, 12, 13)},
        {"Europe/Berlin", utc(2026, 3, 29, 1, 0), Time(3, 0), Day(2026, 3, 29)},
        {"America/New_York", utc(2026, 11, 1, 5, 30), Time(1, 30), Day(2026, 11, 1)}, // the first 01:30
        {"Pacific/Kiritimati", utc(2026, 12, 13, 10, 30), Time(0, 30), Day(2026, 12, 14)},
        {"Asia/Kolkata", utc(2026, 12, 13, 0, 0), Time(5, 30), Day(2026, 12, 13)},
    };
    // Each row is checked in both directions, so its day must be the local one: 10:30 UTC on the
    // 13th is already 00:30 on the 14th at UTC+14.
    for (const auto &c : cases) {
        const auto z = zone(c.zone);
        EXPECT_EQ(Time::forDate(c.moment, z), c.time) << c.zone;
        EXPECT_EQ(c.time.date(c.day, z), c.moment) << c.zone;
    }
    // A time the spring change skips is read in the offset before it.
    EXPECT_EQ(Time(2, 30).date(Day(2026, 3, 29), zone("Europe/Berlin")), utc(2026, 3, 29, 1, 30));
    // 02:30 comes twice on this day; the first, still at UTC+2, is taken, which gives 00:30 UTC.
    EXPECT_EQ(Time(2, 30).date(Day(2026, 10, 25), zone("Europe/Berlin")), utc(2026, 10, 25, 0, 30));
    // The zone's half-hour offset must not shift the parts.
    EXPECT_EQ(Time(15, 45).hourInDay(zone("Asia/Kolkata")), 15);
    EXPECT_EQ(Time(15, 45).minuteInHour(zone("Asia/Kolkata")), 45);
}

TEST(TimeTests, TextsInTheCurrentLocale) {
    const PinnedWorld world(utc(2026, 12, 13, 10, 30));
    const auto berlin = zone("Europe/Berlin");
    EXPECT_EQ(Time(15, 5).stringValue(Style::shortStyle, berlin), icuText("3:05_PM"));
    EXPECT_EQ(Time(15, 5, 9).stringValue(Style::mediumStyle, berlin), icuText("3:05:09_PM"));
    EXPECT_EQ(Time(0, 0).timeString(), icuText("12:00_AM"));
    // On today's spring change the time is skipped; the text still shows it.
    const PinnedWorld spring(utc(2026, 3, 29, 12), "Europe/Berlin");
    EXPECT_EQ(Time(2, 30).stringValue(Style::shortStyle, berlin), icuText("2:30_AM"));
    platform::Locale::setCurrent(platform::Locale(QStringLiteral("de_DE")));
    EXPECT_EQ(Time(15, 5).timeString(), QStringLiteral("15:05"));
    // The pinned noon UTC falls after the spring change, so Berlin is at UTC+2 and reads 14:00.
    EXPECT_EQ(Time::now(berlin), Time(14, 0));
}
