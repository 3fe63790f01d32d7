/*
 * Turns a clock time into a position on the landscape's timeline, and a moon phase into a shadow
 * offset. sceneProgress finds the calendar day in the given zone, asks sunInfo for that day's sun
 * times and interpolates linearly between them. sunInfo works from the zone's coordinates and
 * falls back to fixed hours when there are none or the computed times are out of order. The
 * progress formula relies on that order for its divisions and makes no check of its own.
 */
#include "OndrixMacEditor/EmptySectionList/SceneTimeline.h"

#include <algorithm>
#include <cmath>

#include "OndrixMacEditor/EmptySectionList/TimeZoneLocations.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix::SceneTimeline {

namespace {

SunTimes fixedHours(const orvex::Day &day, const platform::TimeZone &timeZone) {
    const platform::Date start = day.start(timeZone);
    // Read once at the start of the day, so on a day when the clocks change the same set of hours
    // still holds throughout.
    const bool dst = timeZone.isDaylightSavingTime(start);
    SunTimes times;
    times.rise = orvex::addingHours(start, dst ? 6 : 7, std::nullopt, timeZone);
    times.set = orvex::addingHours(start, dst ? 21 : 19, std::nullopt, timeZone);
    times.solarNoon = orvex::addingHours(start, dst ? 13 : 12, std::nullopt, timeZone);
    times.nadir = day.end(timeZone);
    return times;
}

/// Rise, noon and set must be finite and follow each other within the day,
/// or the progress formula divides by zero or runs backwards.
bool isOrderedWithinDay(const SunTimes &times, const orvex::Day &day, const platform::TimeZone &timeZone) {
    const platform::Date start = day.start(timeZone);
    const double r = times.rise.timeIntervalSince(start);
    const double n = times.solarNoon.timeIntervalSince(start);
    const double s = times.set.timeIntervalSince(start);
    const double t = day.end(timeZone).timeIntervalSince(start);
    if (!std::isfinite(r) || !std::isfinite(n) || !std::isfinite(s))
        return false;
    return 0 < r && r < n && n < s && s < t;
}

QString moment(platform::Date date) { return date.description(); }

} // namespace

SunTimes sunInfo(const orvex::Day &day, const platform::TimeZone &timeZone, const TimeZoneLocations &locations) {
    const std::optional<GeographicLocation> location = locations.location(timeZone);
    if (!location)
        return fixedHours(day, timeZone);
    // sunTimes picks the solar cycle nearest to the date it gets, so it is given noon; midnight
    // would lie about halfway between two cycles.
    const SunTimes times = sunTimes(day.noon(timeZone), location->latitude, location->longitude);
    ORVEX_LOG_VERBOSE(day.stringValue(orvex::Day::Style::mediumStyle, timeZone) + QStringLiteral(": ")
                      + moment(times.rise) + QStringLiteral(", ") + moment(times.set) + QStringLiteral(", ")
                      + moment(times.solarNoon) + QStringLiteral(", ") + moment(times.nadir));
    if (!isOrderedWithinDay(times, day, timeZone))
        return fixedHours(day, timeZone);
    return times;
}

float sceneProgress(platform::Date date, const platform::TimeZone &timeZone, const TimeZoneLocations &locations) {
    const orvex::Day day = orvex::Day::forDate(date, timeZone);
    const platform::Date start = day.start(timeZone);
    const double e = date.timeIntervalSince(start);
    const SunTimes sun = sunInfo(day, timeZone, locations);
    const double r = sun.rise.timeIntervalSince(start);
    const double n = sun.solarNoon.timeIntervalSince(start);
    const double s = sun.set.timeIntervalSince(start);
    const double t = day.end(timeZone).timeIntervalSince(start);
    double progress;
    // The hours before sunrise carry on from 1.3, where the evening before ended. With sunrise at
    // 7:00, 3:30 gives 1.3 + 0.7 * 0.5 = 1.65. Past sunrise the value drops from 2.0 to 0.05; with
    // noon at 12:00, 9:30 gives 0.05 + 0.65 * 0.5 = 0.375.
    if (e <= r)
        progress = 1.3 + 0.7 * e / r;
    else if (e <= n)
        progress = 0.05 + (0.7 - 0.05) * (e - r) / (n - r);
    else if (e <= s)
        progress = 0.7 + (1.0 - 0.7) * (e - n) / (s - n);
    else
        progress = 1.0 + (1.3 - 1.0) * (e - s) / (t - s);
    return static_cast<float>(std::clamp(progress, 0.0, 2.0));
}

double moonPhaseLayerOffset(double p, bool northernHemisphere) {
    // Close to full moon the shadow is moved off the disc entirely; the slope alone would still
    // give -48 at 0.45.
    if (0.45 < p && p < 0.55)
        return -60;
    // The shadow crosses in opposite directions in the two hemispheres: phase 0.25 gives 0 in the
    // north and 120 in the south, phase 0.75 the reverse.
    if (northernHemisphere)
        return p < 0.5 ? std::min(60 - 240 * p, 59.0) : std::max(180 + (0.5 - p) * 240, 61.0);
    return p < 0.5 ? std::max(60 + 240 * p, 61.0) : std::min((p - 0.5) * 240 - 60, 59.0);
}

} // namespace ondrix::SceneTimeline
