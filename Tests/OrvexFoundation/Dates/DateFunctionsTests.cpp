/*
 * Checks day and hour arithmetic, the reading and writing of date texts, and the short time texts
 * meant for display. Moments are built in UTC and the expected values are worked out by hand, so a
 * wrong zone shows up as a shifted moment. The arithmetic tests pass their zone in. The local-time
 * and display tests pass none and depend on a PinnedWorld that lives until the test ends.
 */
#include "OrvexFoundation/Dates/DateFunctions.h"

#include "DatesTestSupport.h"
#include "Support/TestSupport.h"

using datestest::PinnedWorld;
using datestest::icuText;
using datestest::utc;
using datestest::zone;
using orvex::DateStringFormat;
using platform::Date;

TEST(DateFunctionsTests, DayArithmeticKeepsTheWallClockInTheZone) {
    const auto berlin = zone("Europe/Berlin");
    // Noon in winter time plus one day is noon in summer time, only 23 hours later, so 11:00 UTC
    // becomes 10:00 UTC. The October line below is the reverse, with 25 hours between the two
    // noons.
    EXPECT_EQ(orvex::addingDays(utc(2026, 3, 28, 11), 1, std::nullopt, berlin), utc(2026, 3, 29, 10));
    EXPECT_EQ(orvex::nextDay(utc(2026, 10, 24, 10), std::nullopt, berlin), utc(2026, 10, 25, 11));
    EXPECT_EQ(orvex::startOfDay(utc(2026, 3, 29, 12), std::nullopt, berlin), utc(2026, 3, 28, 23));
    // 10:30 UTC is 00:30 on the 14th at +14, so that day began only half an hour earlier, at 10:00
    // UTC.
    EXPECT_EQ(orvex::startOfDay(utc(2026, 12, 13, 10, 30), std::nullopt, zone("Pacific/Kiritimati")), utc(2026, 12, 13, 10));
    EXPECT_EQ(orvex::addingHours(utc(2026, 3, 28, 23), 24, std::nullopt, berlin), utc(2026, 3, 29, 23)); // elapsed hours
    // A calendar of another zone works in the zone asked for.
    platform::Calendar newYork;
    newYork.setTimeZone(zone("America/New_York"));
    EXPECT_EQ(orvex::startOfDay(utc(2026, 3, 29, 12), newYork, berlin), utc(2026, 3, 28, 23));
    EXPECT_EQ(orvex::startOfDay(utc(2026, 3, 29, 12), newYork, zone("America/New_York")), utc(2026, 3, 29, 4));
}

TEST(DateFunctionsTests, StoredTextsRoundTripExactlyToTheMillisecond) {
    // The moments before 2001 and 1970 check that negative counts round down: half a second before
    // the reference date must read 23:59:59.500 of the previous day.
    const struct {
        Date date;
        const char *text;
    } cases[] = {
        {utc(2026, 12, 13, 18, 40), "2026-12-13T18:40:00.000Z"},
        {utc(2026, 12, 13, 18, 40).addingTimeInterval(0.123), "2026-12-13T18:40:00.123Z"},
        {Date(), "2001-01-01T00:00:00.000Z"},
        {Date::withTimeIntervalSinceReferenceDate(-0.5), "2000-12-31T23:59:59.500Z"},
        {utc(1969, 12, 31, 23, 59, 59), "1969-12-31T23:59:59.000Z"},
    };
    // Writing is compared as exact text, reading within a microsecond, since fractions such as
    // 0.123 have no exact binary form.
    for (const auto &c : cases) {
        EXPECT_EQ(orvex::stringValue(c.date), QString::fromLatin1(c.text));
        const auto read = orvex::dateWithStringValue(QString::fromLatin1(c.text));
        ASSERT_TRUE(read) << c.text;
        EXPECT_NEAR(read->timeIntervalSince(c.date), 0.0, 1e-6) << c.text;
    }
}

TEST(DateFunctionsTests, Iso8601ReadsOffsetsAndRejectsTheRest) {
    const struct {
        const char *text;
        std::optional<Date> expected;
    } cases[] = {
        {"2026-12-13T19:40:00+01:00", utc(2026, 12, 13, 18, 40)},
        {"2026-12-13T13:40:00-0500", utc(2026, 12, 13, 18, 40)},
        {"2026-12-13T18:40:00Z", utc(2026, 12, 13, 18, 40)},
        {"2026-12-14T08:40:00.5+14:00", utc(2026, 12, 13, 18, 40).addingTimeInterval(0.5)},
        {"2026-12-13T18:40:00", std::nullopt},   // no zone: ambiguous
        {"2026-02-30T00:00:00Z", std::nullopt},
        {"2026-12-13T24:00:00Z", std::nullopt},
        {"2026-12-13 18:40:00Z", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto read = orvex::dateWithStringValue(QString::fromLatin1(c.text));
        // Past this assertion a read value implies an expected one, which the dereference below
        // relies on.
        ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.text;
        if (read) {
            EXPECT_NEAR(read->timeIntervalSince(*c.expected), 0.0, 1e-6) << c.text;
        }
    }
}

TEST(DateFunctionsTests, LocalDateTimesAreReadInTheCurrentZone) {
    // The reader gets no zone argument, so the pinned one decides: 18:40 in Berlin is 17:40 UTC in
    // winter. An offset in the text overrides it, so 18:40+05:30 is 13:10 UTC. The skipped 02:30,
    // taken at +01:00, is 01:30 UTC, which a Berlin clock shows as 03:30.
    const PinnedWorld world(utc(2026, 12, 13, 10, 30), "Europe/Berlin");
    const struct {
        const char *text;
        std::optional<Date> expected;
    } cases[] = {
        {"2026-12-13", utc(2026, 12, 12, 23)},
        {"2026-12-13 18:40", utc(2026, 12, 13, 17, 40)},
        {"2026-12-13T18:40:05", utc(2026, 12, 13, 17, 40, 5)},
        {"2026-03-29", utc(2026, 3, 28, 23)},
        {"2026-03-29 02:30", utc(2026, 3, 29, 1, 30)},       // skipped: read in the old offset
        {"2026-12-13T18:40Z", utc(2026, 12, 13, 18, 40)},
        {"2026-12-13 18:40+05:30", utc(2026, 12, 13, 13, 10)},
        {"2026-12-13 25:00", std::nullopt},
        {"13.12.2026", std::nullopt},
        {"2026-12-13 18", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvex::dateWithStringValue(QString::fromLatin1(c.text), DateStringFormat::localDateTime), c.expected)
            << c.text;
}

TEST(DateFunctionsTests, TimeTextsInTheCurrentZoneAndLocale) {
    const PinnedWorld world(utc(2026, 12, 13, 10, 30), "America/New_York");
    EXPECT_EQ(orvex::timeString(utc(2026, 12, 13, 20, 5)), icuText("3:05_PM"));
    const struct {
        double seconds;
        const char *expected;
    } cases[] = {
        {300, "in 5 minutes"},   {-7200, "2 hours ago"}, {3 * 86400 + 5, "in 3 days"},
        {-30, "30 seconds ago"}, {59, "in 59 seconds"},  {-86400, "1 day ago"},
    };
    for (const auto &c : cases) {
        // The base must equal the pinned now, or each text shifts. The largest unit that fits is
        // used and the rest dropped: three days and 5 s give "in 3 days", while 59 s stay seconds.
        EXPECT_EQ(orvex::timeIntervalSinceNowString(utc(2026, 12, 13, 10, 30).addingTimeInterval(c.seconds)),
                  QString::fromLatin1(c.expected))
            << c.seconds;
    }
}
