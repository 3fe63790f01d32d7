#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>

#include "OndrixMacEditor/EmptySectionList/SceneTimeline.h"
#include "OndrixMacEditor/EmptySectionList/TimeZoneLocations.h"
#include "OrvexFoundation/Dates/Day.h"
#include "Platform/Dates/TimeZone.h"

using namespace ondrix;

namespace {

platform::TimeZone zone(const char *identifier) { return *platform::TimeZone::withIdentifier(QString::fromLatin1(identifier)); }

platform::Date local(const platform::TimeZone &timeZone, int year, int month, int day, int hour, int minute = 0, int second = 0) {
    return *platform::Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second),
                                                    QTimeZone(timeZone.identifier().toUtf8())));
}

TimeZoneLocations table(const char *json) { return *TimeZoneLocations::withJSON(QByteArray(json)); }

} // namespace

TEST(SceneTimeline, ZoneWithoutCoordinatesUsesFixedHoursByDaylightSavingTime) {
    const platform::TimeZone berlin = zone("Europe/Berlin");
    const TimeZoneLocations empty = table("{}");
    const struct {
        orvex::Day day;
        int rise, noon, set;
    } cases[] = {{orvex::Day(2026, 7, 1), 6, 13, 21}, {orvex::Day(2026, 12, 1), 7, 12, 19}};
    for (const auto &c : cases) {
        const SunTimes sun = SceneTimeline::sunInfo(c.day, berlin, empty);
        EXPECT_EQ(sun.rise, local(berlin, c.day.year(), c.day.month(), c.day.day(), c.rise)) << c.day.stringValue().toStdString();
        EXPECT_EQ(sun.solarNoon, local(berlin, c.day.year(), c.day.month(), c.day.day(), c.noon)) << c.day.stringValue().toStdString();
        EXPECT_EQ(sun.set, local(berlin, c.day.year(), c.day.month(), c.day.day(), c.set)) << c.day.stringValue().toStdString();
        EXPECT_EQ(sun.nadir, c.day.end(berlin)) << c.day.stringValue().toStdString();
    }
}

TEST(SceneTimeline, ProgressAtTheDaysMilestones) {
    const platform::TimeZone berlin = zone("Europe/Berlin");
    const TimeZoneLocations empty = table("{}");
    const struct {
        int hour, second;
        double progress;
    } cases[] = {
        {0, 0, 1.3},     // start of the day
        {6, 0, 2.0},     // sunrise, shown like 0
        {6, 1, 0.05},    // just after sunrise
        {13, 0, 0.7},    // solar noon
        {21, 0, 1.0},    // sunset
        {9, 30 * 60, 0.05 + 0.65 * 0.5},  // half-way from sunrise to noon
    };
    for (const auto &c : cases) {
        const platform::Date date = local(berlin, 2026, 7, 1, c.hour, 0, 0).addingTimeInterval(c.second);
        EXPECT_NEAR(SceneTimeline::sceneProgress(date, berlin, empty), c.progress, 1e-4) << c.hour << ":" << c.second;
    }
    const float justAfterSunrise = SceneTimeline::sceneProgress(local(berlin, 2026, 7, 1, 6, 0, 1), berlin, empty);
    EXPECT_GT(justAfterSunrise, 0.05f);
}

TEST(SceneTimeline, ProgressFollowsTheRealSunWhereTheZoneHasCoordinates) {
    const platform::TimeZone berlin = zone("Europe/Berlin");
    const TimeZoneLocations berlinOnly = table(R"({"Europe/Berlin":[52.5,13.4]})");
    const orvex::Day day(2026, 3, 20);
    const SunTimes sun = SceneTimeline::sunInfo(day, berlin, berlinOnly);
    // Around the equinox the day is close to twelve hours long there.
    EXPECT_NEAR(sun.set.timeIntervalSince(sun.rise), 12 * 3600.0, 20 * 60.0);
    EXPECT_NEAR(SceneTimeline::sceneProgress(sun.solarNoon, berlin, berlinOnly), 0.7, 1e-4);
    EXPECT_NEAR(SceneTimeline::sceneProgress(sun.set, berlin, berlinOnly), 1.0, 1e-4);
}

// On polar day the sun neither rises nor sets: the formulas give no moment,
// and the landscape falls back to the fixed hours with a progress within 0…2.
TEST(SceneTimeline, PolarDayFallsBackToFixedHoursAndStaysInRange) {
    const platform::TimeZone svalbard = zone("Arctic/Longyearbyen");
    const TimeZoneLocations polar = table(R"({"Arctic/Longyearbyen":[78.0,16.0]})");
    const orvex::Day day(2026, 6, 21);
    const SunTimes sun = SceneTimeline::sunInfo(day, svalbard, polar);
    EXPECT_EQ(sun.rise, local(svalbard, 2026, 6, 21, 6));
    EXPECT_EQ(sun.set, local(svalbard, 2026, 6, 21, 21));
    for (int hour = 0; hour < 24; ++hour) {
        const float progress = SceneTimeline::sceneProgress(local(svalbard, 2026, 6, 21, hour), svalbard, polar);
        EXPECT_TRUE(std::isfinite(progress)) << hour;
        EXPECT_GE(progress, 0.0f) << hour;
        EXPECT_LE(progress, 2.0f) << hour;
    }
}

TEST(SceneTimeline, MoonShadowOffsets) {
    const struct {
        double phase;
        bool north;
        double offset;
    } cases[] = {
        {0.45, true, -48}, {0.55, true, 168}, {0.5, true, -60}, {0.46, true, -60}, {0.54, false, -60},
        {0.0, true, 59},   {0.999, true, 61}, {0.25, true, 0},  {0.75, true, 120},
        {0.25, false, 120}, {0.0, false, 61}, {0.75, false, 0}, {0.999, false, 59},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(SceneTimeline::moonPhaseLayerOffset(c.phase, c.north), c.offset, 1e-9) << c.phase << " " << c.north;
}

TEST(TimeZoneLocations, OnlyEntriesOfExactlyTwoNumbersCount) {
    const TimeZoneLocations locations =
        table(R"({"Europe/Berlin":[52.5,13.4],"Africa/Accra":[0,0],"Asia/Tokyo":[35.6,139.7,12],"America/Lima":[-12.05,-77.05]})");
    ASSERT_TRUE(locations.location(zone("Europe/Berlin")).has_value());
    EXPECT_DOUBLE_EQ(locations.location(zone("Europe/Berlin"))->latitude, 52.5);
    EXPECT_DOUBLE_EQ(locations.location(zone("Europe/Berlin"))->longitude, 13.4);
    EXPECT_FALSE(locations.location(zone("Asia/Tokyo")).has_value());
    EXPECT_FALSE(locations.location(zone("Europe/Paris")).has_value());

    EXPECT_TRUE(locations.isLocatedOnNorthernHemisphere(zone("Europe/Berlin")));
    EXPECT_FALSE(locations.isLocatedOnNorthernHemisphere(zone("America/Lima")));
    EXPECT_FALSE(locations.isLocatedOnNorthernHemisphere(zone("Africa/Accra")));  // exactly 0 is southern
    EXPECT_TRUE(locations.isLocatedOnNorthernHemisphere(zone("Asia/Tokyo")));     // unusable entry
    EXPECT_TRUE(locations.isLocatedOnNorthernHemisphere(zone("Europe/Paris")));   // missing
}

TEST(TimeZoneLocations, RefusesTablesOfAnotherShape) {
    for (const char *json : {"[]", R"({"a":"b"})", R"({"a":[1,"2"]})", "not json"})
        EXPECT_FALSE(TimeZoneLocations::withJSON(QByteArray(json)).has_value()) << json;
}

TEST(TimeZoneLocations, ShippedTableCoversZonesAndTheirAliases) {
    const TimeZoneLocations &shipped = TimeZoneLocations::shared();
    for (const char *identifier : {"Europe/Berlin", "America/New_York", "Australia/Sydney", "US/Eastern", "Asia/Kolkata"})
        EXPECT_TRUE(shipped.location(zone(identifier)).has_value()) << identifier;
    EXPECT_FALSE(shipped.isLocatedOnNorthernHemisphere(zone("Australia/Sydney")));
}
