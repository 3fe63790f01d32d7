#include <benchmark/benchmark.h>

#include "OndrixMacEditor/EmptySectionList/SceneTimeline.h"
#include "OndrixMacEditor/EmptySectionList/SunMoonCalculations.h"
#include "OndrixMacEditor/EmptySectionList/TimeZoneLocations.h"
#include "Platform/Dates/TimeZone.h"

// The landscape is re-evaluated once a minute: what one evaluation and one
// frame of it cost.

namespace {

void SceneProgressForAMoment(benchmark::State &state) {
    const auto zone = *platform::TimeZone::withIdentifier(QStringLiteral("Europe/Berlin"));
    const ondrix::TimeZoneLocations &locations = ondrix::TimeZoneLocations::shared();
    double seconds = 0;
    for (auto _ : state) {
        seconds += 61;
        benchmark::DoNotOptimize(ondrix::SceneTimeline::sceneProgress(
            platform::Date::withTimeIntervalSinceReferenceDate(8.0e8 + seconds), zone, locations));
    }
}
BENCHMARK(SceneProgressForAMoment);

void MoonIllumination(benchmark::State &state) {
    double seconds = 0;
    for (auto _ : state) {
        seconds += 61;
        benchmark::DoNotOptimize(ondrix::moonIllumination(platform::Date::withTimeIntervalSinceReferenceDate(8.0e8 + seconds)));
    }
}
BENCHMARK(MoonIllumination);

} // namespace
