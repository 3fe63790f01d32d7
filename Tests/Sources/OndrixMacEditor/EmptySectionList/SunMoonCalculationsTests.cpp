/*
 * These tests pin moonIllumination and sunTimes to fixed results. Each case builds a UTC instant
 * with utc(), calls one of the two functions and compares its output within a tolerance suited to
 * the source of the expected number: 1e-12 for reference values of the same formulas, seconds or
 * minutes for sun times. Sun results are compared as differences in seconds, moon results as plain
 * numbers. The cases share no state and may run in any order.
 */
#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>

#include "OndrixMacEditor/EmptySectionList/SunMoonCalculations.h"

using namespace ondrix;

namespace {

// The converted date is dereferenced at once, so the arguments must form a real calendar date and
// time.
platform::Date utc(int year, int month, int day, int hour, int minute, int second = 0) {
    return *platform::Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()));
}

} // namespace

// Published reference values of a widely used implementation of these
// low-precision formulas, for 2013-03-05 at 50.5° N, 30.5° E.
TEST(SunMoonCalculations, MoonMatchesPublishedReferenceValues) {
    const MoonIllumination moon = moonIllumination(utc(2013, 3, 5, 0, 0));
    // The two values agree with each other: a phase of 0.7548 lies just past the last quarter at
    // 0.75, so slightly less than half the disc is lit, (1 − cos(2π · 0.7548)) / 2 ≈ 0.4848.
    EXPECT_NEAR(moon.fraction, 0.4848068202456373, 1e-12);
    EXPECT_NEAR(moon.phase, 0.7548368838538762, 1e-12);
    EXPECT_NEAR(moon.angle, 1.6732942678578346, 1e-12);
}

TEST(SunMoonCalculations, SunTimesMatchPublishedReferenceValuesWithinSeconds) {
    // The landscape passes the local noon of the day (UTC+2 there).
    const SunTimes sun = sunTimes(utc(2013, 3, 5, 10, 0), 50.5, 30.5);
    EXPECT_NEAR(sun.rise.timeIntervalSince(utc(2013, 3, 5, 4, 38, 19)), 0.0, 2.0);
    // Noon is the midpoint of the other two times: halfway between 04:38:19 and 15:43:34 is
    // 10:10:56.5.
    EXPECT_NEAR(sun.solarNoon.timeIntervalSince(utc(2013, 3, 5, 10, 10, 57)), 0.0, 2.0);
    EXPECT_NEAR(sun.set.timeIntervalSince(utc(2013, 3, 5, 15, 43, 34)), 0.0, 2.0);
}

// Almanac values (rise and set at the standard −0.833°; these formulas take
// −0.3°, so rise comes a few minutes later and set a few minutes earlier).
TEST(SunMoonCalculations, SunTimesAgreeWithAlmanacWithinMinutes) {
    // Local noon in Sydney is 02:00 UTC, so its sunrise on 21 June falls on 20 June in UTC.
    const struct {
        const char *place;
        double latitude, longitude;
        platform::Date noonOfDay, rise, noon, set;
    } cases[] = {
        {"Greenwich, midsummer", 51.4769, 0.0, utc(2024, 6, 21, 12, 0), utc(2024, 6, 21, 3, 43), utc(2024, 6, 21, 12, 2),
         utc(2024, 6, 21, 20, 21)},
        {"Sydney, midwinter", -33.8688, 151.2093, utc(2024, 6, 21, 2, 0), utc(2024, 6, 20, 21, 0), utc(2024, 6, 21, 1, 57),
         utc(2024, 6, 21, 6, 54)},
    };
    for (const auto &c : cases) {
        const SunTimes sun = sunTimes(c.noonOfDay, c.latitude, c.longitude);
        // In the Greenwich case the 0.53° between the two altitudes is worth about four and a half
        // minutes, which fits in the six allowed. Noon does not depend on that altitude and gets
        // only two.
        EXPECT_NEAR(sun.rise.timeIntervalSince(c.rise), 0.0, 6 * 60.0) << c.place;
        EXPECT_NEAR(sun.solarNoon.timeIntervalSince(c.noon), 0.0, 2 * 60.0) << c.place;
        EXPECT_NEAR(sun.set.timeIntervalSince(c.set), 0.0, 6 * 60.0) << c.place;
    }
}

TEST(SunMoonCalculations, RiseAndSetLieSymmetricallyAroundNoonAndNadirHalfADayBefore) {
    const SunTimes sun = sunTimes(utc(2026, 12, 14, 11, 0), 48.2, 16.37);
    EXPECT_NEAR(sun.solarNoon.timeIntervalSince(sun.rise), sun.set.timeIntervalSince(sun.solarNoon), 1e-3);
    EXPECT_NEAR(sun.solarNoon.timeIntervalSince(sun.nadir), 12 * 3600.0, 1e-3);
}

TEST(SunMoonCalculations, PolarDayHasNoRiseOrSet) {
    const SunTimes sun = sunTimes(utc(2024, 6, 21, 10, 0), 78.2232, 15.6267);
    // A missing rise or set is reported as a non-finite date, so a caller has to test for it
    // before using the time. Solar noon still exists on such a day.
    EXPECT_FALSE(std::isfinite(sun.rise.timeIntervalSince1970()));
    EXPECT_FALSE(std::isfinite(sun.set.timeIntervalSince1970()));
    EXPECT_TRUE(std::isfinite(sun.solarNoon.timeIntervalSince1970()));
}

// New and full moons from published lunar phase tables (UTC).
TEST(SunMoonCalculations, PhaseAndFractionAtPublishedNewAndFullMoons) {
    const struct {
        const char *event;
        platform::Date date;
        double phase, fraction;
    } cases[] = {
        {"new moon 2024-04-08 18:21", utc(2024, 4, 8, 18, 21), 0.0, 0.0},
        {"full moon 2024-09-18 02:34", utc(2024, 9, 18, 2, 34), 0.5, 1.0},
        {"new moon 2025-01-29 12:36", utc(2025, 1, 29, 12, 36), 0.0, 0.0},
        {"full moon 2025-03-14 06:55", utc(2025, 3, 14, 6, 55), 0.5, 1.0},
    };
    for (const auto &c : cases) {
        const MoonIllumination moon = moonIllumination(c.date);
        // Phase runs in a circle, so a new moon may come out just below 1 instead of just above 0.
        // For 0.99 against 0 the plain distance is 0.99, but the second term gives |0.99 − 1 − 0|
        // = 0.01, and the smaller one counts.
        const double phaseError = std::min(std::fabs(moon.phase - c.phase), std::fabs(moon.phase - 1 - c.phase));
        EXPECT_LT(phaseError, 0.02) << c.event << " phase " << moon.phase;
        EXPECT_NEAR(moon.fraction, c.fraction, 0.01) << c.event;
    }
}
