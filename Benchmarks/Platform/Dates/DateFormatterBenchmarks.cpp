// Formatting and parsing through the shared format cache, against building a
// formatter's ICU format from scratch each time (a fresh pattern every call).
#include <benchmark/benchmark.h>
#include "Platform/Dates/DateFormatter.h"
#include "Platform/Text/RegularExpression.h"

namespace {

// Measures date formatting and parsing with one common formatter setup, and counting
// regular-expression matches in a long text. The date benchmarks start from mediumFormatter, which
// fixes locale, time zone and style so that results don't depend on the machine's settings. Each
// of them then varies one thing: a pattern that keeps changing, relative wording, or parsing in
// place of formatting. Formatters are set up before the timed loop, except where changing the
// pattern is what is being measured.
platform::DateFormatter mediumFormatter() {
    platform::DateFormatter formatter;
    formatter.setLocale(platform::Locale(QStringLiteral("en_US")));
    formatter.setTimeZone(*platform::TimeZone::withIdentifier(QStringLiteral("Europe/Berlin")));
    formatter.setDateStyle(platform::DateFormatter::Style::mediumStyle);
    return formatter;
}

void formatCached(benchmark::State &state) {
    const platform::DateFormatter formatter = mediumFormatter();
    const platform::Date date = platform::Date::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(formatter.string(date));
}
BENCHMARK(formatCached);

void formatUncached(benchmark::State &state) {
    platform::DateFormatter formatter = mediumFormatter();
    const platform::Date date = platform::Date::now();
    qint64 round = 0;
    // The patterns run '0', '1', '2' and so on, and building each pattern string is part of the
    // measured time.
    for (auto _ : state) {
        // A quoted literal that changes every time defeats the cache.
        formatter.setDateFormat(QStringLiteral("MMM d, y '%1'").arg(round++));
        benchmark::DoNotOptimize(formatter.string(date));
    }
}
BENCHMARK(formatUncached);

void formatRelative(benchmark::State &state) {
    platform::DateFormatter formatter = mediumFormatter();
    formatter.setDoesRelativeDateFormatting(true);
    const platform::Date date = platform::Date::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(formatter.string(date));
}
BENCHMARK(formatRelative);

void parseCached(benchmark::State &state) {
    const platform::DateFormatter formatter = mediumFormatter();
    const QString text = QStringLiteral("Dec 24, 2026");
    for (auto _ : state)
        benchmark::DoNotOptimize(formatter.date(text));
}
BENCHMARK(parseCached);

void regexMatchesInLongText(benchmark::State &state) {
    // The hash is escaped because this option would otherwise treat it as the start of a comment.
    const platform::RegularExpression tag(
        QStringLiteral("(?<=\\s|^)(\\#)([\\w\\d\\-\\_]+)\\b(\\(\\s*(.*?)\\s*\\)|(?!\\())"),
        platform::RegularExpression::Option::allowCommentsAndWhitespace);
    QString text;
    for (int index = 0; index < 2000; ++index)
        text += QStringLiteral("some words #tag%1(value) and more café ").arg(index);
    for (auto _ : state)
        benchmark::DoNotOptimize(tag.numberOfMatches(text, {}, platform::Range(0, text.size())));
    // QString stores UTF-16, so each unit counts as two bytes.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(regexMatchesInLongText);

} // namespace
