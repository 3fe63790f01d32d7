// Three-way merges of a note-sized text (50,000 characters in paragraphs
// with their own attributes and some bold words), as two devices produce
// them: ten edits on each side, apart or at the same places, and two
// unrelated texts (the bound on the diff's work).
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <random>
#include "OrvexFoundation/Merging/AttributedStringMerge.h"
#include "Platform/Values/AttributedString.h"

using platform::AttributedString;
using platform::Attributes;
using platform::MutableAttributedString;
using platform::Range;

namespace {

constexpr qsizetype textLength = 50000;
const QString paragraphKey = QStringLiteral("paragraphIdentifier");
const QString boldKey = QStringLiteral("bold");

AttributedString sampleNote(unsigned seed) {
    static const QStringList words = {
        QStringLiteral("meeting"), QStringLiteral("notes"), QStringLiteral("café"),  QStringLiteral("roof"),
        QStringLiteral("garden"),  QStringLiteral("call"),  QStringLiteral("Anna"),  QStringLiteral("tomorrow"),
        QStringLiteral("budget"),  QStringLiteral("draft"), QStringLiteral("review"), QStringLiteral("\U0001F44D"),
        QStringLiteral("and"),     QStringLiteral("the"),   QStringLiteral("with"),  QStringLiteral("before"),
    };
    std::mt19937 random(seed);
    MutableAttributedString note;
    int paragraph = 0;
    while (note.length() < textLength) {
        const Attributes paragraphAttributes{{paragraphKey, QStringLiteral("P%1").arg(paragraph++)}};
        const int wordCount = 5 + int(random() % 15);
        for (int i = 0; i < wordCount; ++i) {
            Attributes attributes = paragraphAttributes;
            if (random() % 12 == 0)
                attributes.insert(boldKey, true);
            note.append(AttributedString(words[random() % words.size()], attributes));
            note.append(AttributedString(i + 1 == wordCount ? QStringLiteral(".\n") : QStringLiteral(" "), paragraphAttributes));
        }
    }
    return note;
}

/// Ten edits at the given fractions of the text: inserted and deleted
/// words, a replaced phrase, a bold word and a new paragraph.
AttributedString edited(const AttributedString &note, const std::vector<double> &places, const QString &mark) {
    MutableAttributedString result(note);
    // From the end, so the earlier places stay where they were.
    for (size_t i = places.size(); i-- > 0;) {
        const qsizetype at = result.string().indexOf(u' ', qsizetype(places[i] * double(result.length())));
        if (at < 0)
            continue;
        switch (i % 5) {
        case 0: result.replaceCharacters(Range(at, 0), QStringLiteral(" %1 inserted").arg(mark)); break;
        case 1: result.deleteCharacters(Range(at, std::min<qsizetype>(12, result.length() - at))); break;
        case 2: result.replaceCharacters(Range(at, 8), QStringLiteral(" %1 replaced ").arg(mark)); break;
        case 3: result.addAttribute(boldKey, true, Range(at + 1, 4)); break;
        default: result.replaceCharacters(Range(at, 0), QStringLiteral("\n%1 new paragraph.\n").arg(mark)); break;
        }
    }
    return result;
}

const std::vector<double> ownPlaces = {0.03, 0.12, 0.21, 0.33, 0.41, 0.52, 0.63, 0.71, 0.82, 0.93};
const std::vector<double> counterpartPlaces = {0.07, 0.16, 0.27, 0.37, 0.46, 0.57, 0.67, 0.77, 0.87, 0.97};

void BM_MergeFiftyKilobytesTenEditsPerSide(benchmark::State &state) {
    const AttributedString ancestor = sampleNote(1);
    const AttributedString own = edited(ancestor, ownPlaces, QStringLiteral("own"));
    const AttributedString counterpart = edited(ancestor, counterpartPlaces, QStringLiteral("counterpart"));
    for (auto _ : state)
        benchmark::DoNotOptimize(orvex::merged(own, counterpart, ancestor));
    state.SetBytesProcessed(int64_t(state.iterations()) * ancestor.length() * 2);
}
BENCHMARK(BM_MergeFiftyKilobytesTenEditsPerSide)->Unit(benchmark::kMillisecond);

void BM_MergeFiftyKilobytesTenConflictingEditsPerSide(benchmark::State &state) {
    const AttributedString ancestor = sampleNote(1);
    const AttributedString own = edited(ancestor, ownPlaces, QStringLiteral("own"));
    const AttributedString counterpart = edited(ancestor, ownPlaces, QStringLiteral("counterpart"));
    for (auto _ : state)
        benchmark::DoNotOptimize(orvex::merged(own, counterpart, ancestor));
    state.SetBytesProcessed(int64_t(state.iterations()) * ancestor.length() * 2);
}
BENCHMARK(BM_MergeFiftyKilobytesTenConflictingEditsPerSide)->Unit(benchmark::kMillisecond);

void BM_MergeFiftyKilobytesUnrelatedTexts(benchmark::State &state) {
    // Each side replaced the whole note with a note of its own.
    const AttributedString ancestor = sampleNote(1);
    const AttributedString own = sampleNote(2);
    const AttributedString counterpart = sampleNote(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(orvex::merged(own, counterpart, ancestor));
}
BENCHMARK(BM_MergeFiftyKilobytesUnrelatedTexts)->Unit(benchmark::kMillisecond);

} // namespace
