// Day readings and texts on the paths that run per tag and per note: every
// tag value text goes through the natural-language day reading, and note
// lists compute day ranges and their texts.
#include <benchmark/benchmark.h>
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "Platform/Core/Locale.h"

namespace {

// Times single conversions of texts and moments into days, and of days into texts. The zone is the
// same in every benchmark, and those that read or write text also fix the locale, so the machine's
// own settings do not alter the work. Inputs are prepared before each loop; only the zone's
// one-time creation falls into a timed pass, the first that asks for it.
const platform::TimeZone &berlin() {
    static const platform::TimeZone zone = *platform::TimeZone::withIdentifier(QStringLiteral("Europe/Berlin"));
    return zone;
}

// The text calls below take a zone but no locale, so this has to run before their loops.
void pinLocale() {
    platform::Locale::setCurrent(platform::Locale(QStringLiteral("en_US")));
}

void naturalLanguage(benchmark::State &state, const char *text) {
    pinLocale();
    const QString input = QString::fromUtf8(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(orvex::Day::withNaturalLanguage(input, berlin()));
}
BENCHMARK_CAPTURE(naturalLanguage, word, "tomorrow");
BENCHMARK_CAPTURE(naturalLanguage, plainText, "waiting for Anna");
BENCHMARK_CAPTURE(naturalLanguage, number, "2.5");
BENCHMARK_CAPTURE(naturalLanguage, isoDate, "2026-12-24");
BENCHMARK_CAPTURE(naturalLanguage, mediumDate, "Dec 24, 2026");
BENCHMARK_CAPTURE(naturalLanguage, digitsButNoDay, "room 12b");

void dayOfMoment(benchmark::State &state) {
    // Taken once, so all passes of a run convert the same moment.
    const platform::Date moment = platform::Date::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(orvex::Day::forDate(moment, berlin()));
}
BENCHMARK(dayOfMoment);

void dayRangeOfMoments(benchmark::State &state) {
    const platform::Date start = platform::Date::now();
    // This adds 72 hours, not three calendar days: from 23:30 on a Friday before clocks go
    // forward, the end is 00:30 on Tuesday.
    const platform::Date end = start.addingTimeInterval(3 * 86400.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(orvex::DayRange::withDates(start, end, berlin()));
}
BENCHMARK(dayRangeOfMoments);

void mediumDayText(benchmark::State &state) {
    pinLocale();
    const orvex::Day day(2026, 12, 24);
    for (auto _ : state)
        benchmark::DoNotOptimize(day.stringValue(orvex::Day::Style::mediumStyle, berlin()));
}
BENCHMARK(mediumDayText);

void rangeText(benchmark::State &state) {
    pinLocale();
    // Both ends lie in the same month and year.
    const orvex::DayRange range(orvex::Day(2030, 12, 20), orvex::Day(2030, 12, 22));
    for (auto _ : state)
        benchmark::DoNotOptimize(range.rangeString(orvex::Day::Style::mediumStyle, berlin(), true, false));
}
BENCHMARK(rangeText);

} // namespace
