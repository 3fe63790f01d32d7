#pragma once
#include "OndrixMacEditorExport.h"
#include "OndrixMacEditor/EmptySectionList/SunMoonCalculations.h"

namespace orvex {
class Day;
}
namespace platform {
class TimeZone;
}

namespace ondrix {

class TimeZoneLocations;

/// Where a moment of the day falls on the landscape's two-second timeline:
/// sunrise at 0.05, solar noon at 0.7, sunset at 1.0, the end of the day at
/// 1.3 and the next sunrise at 2.0 (shown like 0).
namespace SceneTimeline {

/// The sun's day at the zone's location, or fixed hours (rise 6/7, noon 13/12,
/// set 21/19 with and without daylight saving time) where the zone has no
/// coordinates or the sun neither rises nor sets in order that day.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT SunTimes sunInfo(const orvex::Day &day, const platform::TimeZone &timeZone,
                               const TimeZoneLocations &locations);

/// The progress for a moment, always within 0…2.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT float sceneProgress(platform::Date date, const platform::TimeZone &timeZone,
                                  const TimeZoneLocations &locations);

/// The horizontal position of the moon's round shadow: 60 covers the moon,
/// −60 or less and 180 or more leave it fully lit. 59 and 61 keep a hairline
/// crescent at new moon.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT double moonPhaseLayerOffset(double moonPhase, bool northernHemisphere);

} // namespace SceneTimeline

} // namespace ondrix
