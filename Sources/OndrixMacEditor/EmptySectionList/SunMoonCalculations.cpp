/*
 * Computes sun times and the moon's appearance from closed formulas, without tables or stored
 * state. Dates are first turned into days since the 2000 epoch, from which the sun's mean anomaly
 * and ecliptic longitude follow; both public functions share these steps. sunTimes then works in
 * Julian days and converts back to dates at the end, while moonIllumination compares the
 * directions of sun and moon. Angles are in radians inside, so degrees are multiplied by `rad` on
 * the way in.
 */
#include "OndrixMacEditor/EmptySectionList/SunMoonCalculations.h"

#include <cmath>
#include <numbers>

namespace ondrix {

namespace {

constexpr double rad = 0.017453292519943295;
constexpr double pi = std::numbers::pi;
constexpr double sinObliquity = 0.39778370349342274;
constexpr double cosObliquity = 0.9174792233260962;
constexpr double perihelion = 1.796593062783907;
constexpr double julian1970 = 2440588.0;
constexpr double julian2000 = 2451545.0;
constexpr double secondsPerDay = 86400.0;

/// Days since 2000-01-01 12:00 UTC.
double daysSinceEpoch(platform::Date date) {
    // Unix days start at midnight and Julian days at noon, hence the half day. For 2000-01-01
    // 12:00 UTC this is 10957.5 - 0.5 - 10957 = 0.
    return date.timeIntervalSince1970() / secondsPerDay - 0.5 + julian1970 - julian2000;
}

platform::Date fromJulian(double julian) {
    return platform::Date::withTimeIntervalSince1970((julian + 0.5 - julian1970) * secondsPerDay);
}

double solarMeanAnomaly(double d) { return (357.5291 + 0.98560028 * d) * rad; }

double eclipticLongitude(double meanAnomaly) {
    const double centre = (1.9148 * std::sin(meanAnomaly) + 0.02 * std::sin(2 * meanAnomaly)
                           + 0.0003 * std::sin(3 * meanAnomaly)) * rad;
    // The half turn changes the Earth's direction seen from the sun into the sun's direction seen
    // from the Earth. The sum is not reduced to one turn, as callers pass it only to sines and
    // cosines.
    return meanAnomaly + centre + perihelion + pi;
}

double declination(double longitude, double latitude) {
    return std::asin(std::sin(latitude) * cosObliquity + std::cos(latitude) * sinObliquity * std::sin(longitude));
}

double rightAscension(double longitude, double latitude) {
    return std::atan2(std::sin(longitude) * cosObliquity - std::tan(latitude) * sinObliquity, std::cos(longitude));
}

} // namespace

SunTimes sunTimes(platform::Date date, double latitude, double longitude) {
    const double phi = latitude * rad;
    // West counts as positive from here on, the opposite of the parameter.
    const double lw = longitude * -rad;
    const double d = daysSinceEpoch(date);
    // std::round rounds halves away from zero.
    const double n = std::round(d - 0.0009 - lw / (2 * pi));
    // Approximate solar noon in days since the epoch. At 15 degrees east with d = 0, n is 0 and ds
    // is 0.0009 - 0.0417 = -0.0408, about 59 minutes before 12:00 UTC.
    const double ds = 0.0009 + lw / (2 * pi) + n;
    const double meanAnomaly = solarMeanAnomaly(d);
    const double longitudeOfSun = eclipticLongitude(meanAnomaly);
    const double sunDeclination = std::asin(std::sin(longitudeOfSun) * sinObliquity);
    const double correction = 0.0053 * std::sin(meanAnomaly) - 0.0069 * std::sin(2 * longitudeOfSun);
    const double noon = julian2000 + ds + correction;
    // On polar day or night the argument leaves -1 to 1 and acos returns NaN. That reaches rise
    // and set, while noon and nadir stay finite.
    const double hourAngle = std::acos((-0.00523596383141958 - std::sin(phi) * std::sin(sunDeclination))
                                       / (std::cos(phi) * std::cos(sunDeclination)));
    const double set = julian2000 + 0.0009 + (hourAngle + lw) / (2 * pi) + n + correction;
    // Sunrise mirrors sunset around noon; an hour angle of a quarter turn puts each six hours
    // away.
    const double rise = noon - (set - noon);
    return {fromJulian(rise), fromJulian(set), fromJulian(noon), fromJulian(noon - 0.5)};
}

MoonIllumination moonIllumination(platform::Date date) {
    const double d = daysSinceEpoch(date);
    const double sunLongitude = eclipticLongitude(solarMeanAnomaly(d));
    const double sunDeclination = std::asin(std::sin(sunLongitude) * sinObliquity);
    const double sunAscension = std::atan2(std::sin(sunLongitude) * cosObliquity, std::cos(sunLongitude));

    const double moonMeanLongitude = (218.316 + 13.176396 * d) * rad;
    const double moonMeanAnomaly = (134.963 + 13.064993 * d) * rad;
    // An angle in spite of its name: it drives the moon's ecliptic latitude below. The distance
    // itself comes from the mean anomaly and stays between 364096 and 405906.
    const double moonMeanDistance = (93.272 + 13.22935 * d) * rad;
    const double l = moonMeanLongitude + 0.10976375665792339 * std::sin(moonMeanAnomaly);
    const double b = 0.08950048404226922 * std::sin(moonMeanDistance);
    const double distance = 385001.0 - 20905.0 * std::cos(moonMeanAnomaly);
    const double moonDeclination = declination(l, b);
    const double moonAscension = rightAscension(l, b);

    const double elongation = std::acos(std::sin(sunDeclination) * std::sin(moonDeclination)
                                        + std::cos(sunDeclination) * std::cos(moonDeclination)
                                              * std::cos(sunAscension - moonAscension));
    // Near pi at new moon and near 0 at full moon, which makes the fraction below 0 and 1.
    const double phaseAngle = std::atan2(149598000.0 * std::sin(elongation),
                                         distance - 149598000.0 * std::cos(elongation));
    const double angle = std::atan2(std::cos(sunDeclination) * std::sin(sunAscension - moonAscension),
                                    std::sin(sunDeclination) * std::cos(moonDeclination)
                                        - std::cos(sunDeclination) * std::sin(moonDeclination)
                                              * std::cos(sunAscension - moonAscension));
    MoonIllumination result;
    result.fraction = (1 + std::cos(phaseAngle)) * 0.5;
    // The sign of the limb angle tells waxing from waning. A phase angle of pi / 2 gives 0.25 when
    // the angle is negative and 0.75 otherwise.
    result.phase = 0.5 + (angle < 0 ? -0.5 * phaseAngle : 0.5 * phaseAngle) / pi;
    result.angle = angle;
    return result;
}

} // namespace ondrix
