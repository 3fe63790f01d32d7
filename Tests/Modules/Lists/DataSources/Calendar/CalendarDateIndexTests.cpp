/*
 * Checks the arithmetic between moments, numbered weeks and calendar days. A moment maps to a week
 * number, where week 250000 starts at the reference date, 2001-01-01 00:00 UTC. A week number maps
 * back to the days it touches in a given time zone, and a range of days maps to its first and last
 * week number. Weeks have fixed bounds in UTC, so only the days they cover depend on the zone.
 */
#include "DataSources/Calendar/CalendarDateIndex.h"

#include <gtest/gtest.h>
#include <limits>
#include "Platform/Dates/TimeZone.h"

using namespace ondrix;
using orvex::Day;
using orvex::DayRange;
using platform::Date;

namespace {

constexpr double oneWeek = 604800;

} // namespace

TEST(CalendarDateIndexTests, WeeksAreCountedFromTheReferenceDateInWholeFloors) {
    // The number is 250000 plus the floor of seconds / 604800. One second before the reference
    // gives floor(-0.0000017) = -1 and so 249999, where truncation would give 250000. For 4000
    // years back, 1461000 days / 7 is 208714.3, which floors to -208715 and leaves 41285.
    const struct {
        const char *name;
        double secondsSinceReference;
        std::optional<qint64> expected;
    } cases[] = {
        {"the reference date", 0, 250000},
        {"one second before it", -1, 249999},
        {"the last second of its week", oneWeek - 1, 250000},
        {"exactly one week after", oneWeek, 250001},
        {"exactly one week before", -oneWeek, 249999},
        {"one week and one second before", -oneWeek - 1, 249998},
        {"a fraction before the reference date", -0.001, 249999},
        {"4000 years before: still not negative", -4000 * 365.25 * 86400, 250000 - 208715},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"infinitely late", std::numeric_limits<double>::infinity(), std::nullopt},
        {"beyond any exact week number", 1e300, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dateIndex(Date::withTimeIntervalSinceReferenceDate(c.secondsSinceReference)), c.expected) << c.name;
}

TEST(CalendarDateIndexTests, AWeeksDaysFollowTheZoneAndShareTheirBoundaryDayOutsideUTC) {
    const platform::TimeZone utc = platform::TimeZone::gmt();
    const DayRange reference = dayRange(250000, utc);
    EXPECT_EQ(reference.startDate(utc), Date());
    EXPECT_EQ(reference.endDate(utc), Date::withTimeIntervalSinceReferenceDate(oneWeek));
    EXPECT_EQ(reference, DayRange(Day(2001, 1, 1), Day(2001, 1, 7)));

    // An hour east, the week starts at 01:00 on Monday and ends at 01:00 on
    // the next Monday, which therefore belongs to both weeks.
    const platform::TimeZone east = *platform::TimeZone::withSecondsFromGMT(3600);
    EXPECT_EQ(dayRange(250000, east), DayRange(Day(2001, 1, 1), Day(2001, 1, 8)));
    EXPECT_EQ(dayRange(250001, east).start(), Day(2001, 1, 8));
    // Five hours west, the weeks run from Sunday to Sunday.
    const platform::TimeZone west = *platform::TimeZone::withSecondsFromGMT(-5 * 3600);
    // The week starts at 19:00 on Sunday 31 December and ends at 19:00 on Sunday 7 January.
    EXPECT_EQ(dayRange(250000, west), DayRange(Day(2000, 12, 31), Day(2001, 1, 7)));
}

TEST(CalendarDateIndexTests, ADayRangeReachesTheWeekOfTheMomentAfterItsLastDay) {
    const platform::TimeZone utc = platform::TimeZone::gmt();
    const struct {
        const char *name;
        DayRange range;
        qint64 first;
        qint64 last;
    } cases[] = {
        {"one Wednesday", DayRange(Day(2001, 1, 3)), 250000, 250000},
        {"Monday to Saturday", DayRange(Day(2001, 1, 1), Day(2001, 1, 6)), 250000, 250000},
        // It ends at midnight starting the next Monday, which is the next week's.
        {"Monday to Sunday", DayRange(Day(2001, 1, 1), Day(2001, 1, 7)), 250000, 250001},
        {"across the reference date", DayRange(Day(2000, 12, 30), Day(2001, 1, 2)), 249999, 250000},
    };
    for (const auto &c : cases) {
        // The end of the range counts as a moment of its own: Saturday's end is 6 days after the
        // reference, still week 250000, while Sunday's is exactly 604800 seconds after it, week
        // 250001.
        const DateIndexRange indices = dateIndices(c.range, utc);
        EXPECT_EQ(indices.first, c.first) << c.name;
        EXPECT_EQ(indices.last, c.last) << c.name;
    }
}
