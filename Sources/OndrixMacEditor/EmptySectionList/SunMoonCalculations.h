#pragma once
#include "OndrixMacEditorExport.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

/// The sun's day around a moment at a place. On polar day or night the sun
/// neither rises nor sets: `rise` and `set` are then not finite.
struct ONDRIX_MAC_EDITOR_EXPORT SunTimes {
    platform::Date rise;
    platform::Date set;
    platform::Date solarNoon;
    platform::Date nadir;
};

/// The moon as seen at a moment: the lit fraction of the disc (0…1), the
/// phase (0 new, 0.25 first quarter, 0.5 full, 0.75 last quarter) and the
/// angle of the bright limb in radians.
struct ONDRIX_MAC_EDITOR_EXPORT MoonIllumination {
    double fraction = 0.0;
    double phase = 0.0;
    double angle = 0.0;
};

/// Low-precision solar formulas: good to about a minute, with no network and
/// no location service. Latitude and longitude in degrees, north and east
/// positive; rise and set are taken at an altitude of −0.3°.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT SunTimes sunTimes(platform::Date date, double latitude, double longitude);
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT MoonIllumination moonIllumination(platform::Date date);

} // namespace ondrix
