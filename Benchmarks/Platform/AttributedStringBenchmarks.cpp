// Attributed-string enumeration and replacement on a note-sized text
// (100,000 characters in 5,000 runs), beside the same work on a bare QString.
#include <QString>
#include <QStringView>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>
#include "Platform/Values/AttributedString.h"

using namespace platform;

namespace {

// Times walking, looking up and editing a styled text, and in most cases does the matching work on
// plain text so the two costs can be compared. Each benchmark builds its input from the shared
// helpers before its timed loop: sampleText makes the characters, sampleString lays runs over them
// and editLocations picks the places to touch. Since the helpers give the same result on every
// call, paired benchmarks work on equal text and equal places. Editing benchmarks start each
// iteration from the untouched original, and results go to DoNotOptimize so that the work isn't
// optimised away.
constexpr qsizetype textLength = 100000;
constexpr qsizetype runCount = 5000;
// 100,000 / 5,000 gives 20 characters a run with no remainder. Keep the division exact, or the
// runs in sampleString would no longer add up to the length of the text.
constexpr qsizetype runLength = textLength / runCount;
constexpr int editCount = 1000;

const QString colorKey = QStringLiteral("color");
const QString paragraphKey = QStringLiteral("paragraphIdentifier");
const QString tagKey = QStringLiteral("tag");

QString sampleText() {
    static const QString words = QStringLiteral("lorem ipsum dolor sit amet café consectetur adipiscing elit ");
    QString text;
    text.reserve(textLength);
    // The phrase is 60 characters long, so 1,667 copies make 100,020 and the last 20 are cut off
    // to land exactly on textLength.
    while (text.size() < textLength)
        text += words;
    text.truncate(textLength);
    return text;
}

/// Every run differs from its neighbours in colour; every tenth carries a tag.
AttributedString sampleString() {
    std::vector<std::pair<qsizetype, Attributes>> runs;
    runs.reserve(runCount);
    for (qsizetype i = 0; i < runCount; ++i) {
        // Colours cycle from 0 to 6, so run 6 has colour 6 and run 7 has colour 0, and neighbours
        // never match. The paragraph value stays the same for 50 runs: runs 0 to 49 carry P0, runs
        // 50 to 99 carry P1.
        Attributes attributes{{colorKey, int(i % 7)}, {paragraphKey, QStringLiteral("P%1").arg(i / 50)}};
        if (i % 10 == 0)
            attributes.insert(tagKey, QVariantMap{{QStringLiteral("name"), QStringLiteral("t%1").arg(i)}});
        runs.emplace_back(runLength, attributes);
    }
    return AttributedString::withRuns(sampleText(), runs);
}

std::vector<qsizetype> editLocations() {
    // The fixed seed gives the same 1,000 places on every call, which keeps the attributed and
    // plain benchmarks on the same edits.
    std::mt19937 random(7);
    std::vector<qsizetype> locations;
    // Places lie between 0 and 99,989, so a three-character edit stays inside the text. Edits only
    // lengthen it, so later places stay valid too.
    for (int i = 0; i < editCount; ++i)
        locations.push_back(qsizetype(random() % (textLength - 10)));
    return locations;
}

void AttributedString_EnumerateAttributes(benchmark::State &state) {
    const AttributedString string = sampleString();
    for (auto _ : state) {
        qsizetype total = 0;
        string.enumerateAttributes(string.wholeRange(), {}, [&](const Attributes &attributes, Range range, bool &) {
            total += range.length + attributes.size();
        });
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * runCount);
}
BENCHMARK(AttributedString_EnumerateAttributes);

void AttributedString_EnumerateAttribute(benchmark::State &state) {
    const AttributedString string = sampleString();
    for (auto _ : state) {
        qsizetype total = 0;
        string.enumerateAttribute(colorKey, string.wholeRange(), {}, [&](const QVariant &value, Range range, bool &) {
            // Adding the range length and the validity flag makes the result depend on both
            // callback arguments.
            total += range.length + value.isValid();
        });
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * runCount);
}
BENCHMARK(AttributedString_EnumerateAttribute);

/// The bare-text counterpart of enumeration: walk the same 5,000 stretches.
void QString_EnumerateSegments(benchmark::State &state) {
    const QString text = sampleText();
    std::vector<qsizetype> boundaries;
    // The bound is inclusive because 5,000 stretches need 5,001 boundaries: 0, 20, 40 and so on up
    // to 100,000.
    for (qsizetype i = 0; i <= runCount; ++i)
        boundaries.push_back(i * runLength);
    for (auto _ : state) {
        qsizetype total = 0;
        for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
            const QStringView segment = QStringView(text).mid(boundaries[i], boundaries[i + 1] - boundaries[i]);
            // Reading front() needs a non-empty segment, which holds because each one is runLength
            // characters long.
            total += segment.size() + segment.front().unicode();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * runCount);
}
BENCHMARK(QString_EnumerateSegments);

/// One pass over every character, for scale.
void QString_ScanCharacters(benchmark::State &state) {
    const QString text = sampleText();
    // The sample text holds neither a line feed nor U+2029, so both counts are zero and each must
    // look through the whole text.
    for (auto _ : state)
        benchmark::DoNotOptimize(text.count(QLatin1Char('\n')) + text.count(QChar(0x2029)));
    // Items are counted as runs, not characters, which puts the rate on the same scale as the
    // enumeration benchmarks.
    state.SetItemsProcessed(state.iterations() * runCount);
}
BENCHMARK(QString_ScanCharacters);

void AttributedString_AttributesAt(benchmark::State &state) {
    const AttributedString string = sampleString();
    const std::vector<qsizetype> locations = editLocations();
    for (auto _ : state) {
        qsizetype total = 0;
        for (const qsizetype location : locations) {
            Range range;
            total += string.attributes(location, &range).size() + range.length;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * editCount);
}
BENCHMARK(AttributedString_AttributesAt);

/// 1,000 small edits (three characters replaced by five) at scattered places.
void AttributedString_ReplaceCharacters(benchmark::State &state) {
    const AttributedString original = sampleString();
    const std::vector<qsizetype> locations = editLocations();
    const QString insertion = QStringLiteral("typed");
    for (auto _ : state) {
        // A new copy for each iteration keeps edits from piling up. One pass adds 1,000 × 2
        // characters and ends at 102,000, and the cost of copying is part of the measured time.
        MutableAttributedString string(original);
        for (const qsizetype location : locations)
            string.replaceCharacters(Range(location, 3), insertion);
        benchmark::DoNotOptimize(string.length());
    }
    state.SetItemsProcessed(state.iterations() * editCount);
}
BENCHMARK(AttributedString_ReplaceCharacters);

void QString_Replace(benchmark::State &state) {
    const QString original = sampleText();
    const std::vector<qsizetype> locations = editLocations();
    const QString insertion = QStringLiteral("typed");
    for (auto _ : state) {
        // QString shares its data on copy, so the characters are really duplicated at the first
        // replace, inside the timed loop.
        QString text(original);
        for (const qsizetype location : locations)
            text.replace(location, 3, insertion);
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(state.iterations() * editCount);
}
BENCHMARK(QString_Replace);

/// Replace every tagged run (500 of them) by a longer marker while walking the tag attribute.
void AttributedString_ReplaceWhileEnumerating(benchmark::State &state) {
    const AttributedString original = sampleString();
    const QString marker = QStringLiteral("[tag marker text]!!!!!");
    for (auto _ : state) {
        MutableAttributedString string(original);
        // The callback edits the same string that is being walked. The range passed in is computed
        // once, before the first replacement, while each replacement swaps 20 characters for 22.
        string.enumerateAttribute(tagKey, string.wholeRange(), AttributedStringEnumerationOption::longestEffectiveRangeNotRequired,
                                  [&](const QVariant &value, Range range, bool &) {
                                      if (value.isValid())
                                          string.replaceCharacters(range, marker);
                                  });
        benchmark::DoNotOptimize(string.length());
    }
    state.SetItemsProcessed(state.iterations() * runCount / 10);
}
BENCHMARK(AttributedString_ReplaceWhileEnumerating);

void QString_ReplaceSegments(benchmark::State &state) {
    const QString original = sampleText();
    const QString marker = QStringLiteral("[tag marker text]!!!!!");
    for (auto _ : state) {
        QString text(original);
        // Tracks how far earlier replacements have pushed the remaining text. Run 10 starts at 200
        // in the original but at 202 after one replacement, and run 20 at 404 after two.
        qsizetype shift = 0;
        // The step of 10 picks the same runs that sampleString tags, so both replacement
        // benchmarks change 500 places.
        for (qsizetype i = 0; i < runCount; i += 10) {
            text.replace(i * runLength + shift, runLength, marker);
            shift += marker.size() - runLength;
        }
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(state.iterations() * runCount / 10);
}
BENCHMARK(QString_ReplaceSegments);

} // namespace
