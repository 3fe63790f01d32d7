#include <benchmark/benchmark.h>

#include "OndrixMacEditor/TextEditor/TextViewUndo.h"
#include "Platform/Values/AttributedString.h"

// What undo adds to one keystroke: the text before the key is compared with
// the text after it. A note of `range(0)` characters with a bold word in
// every line of 50 characters (two runs a line), one character typed in
// its middle.

namespace {

platform::MutableAttributedString textViewUndoBenchmarksNote(qsizetype length) {
    const QString line = QStringLiteral("A line of words with one bold word in the middle\n");
    QString string;
    string.reserve(length + line.size());
    while (string.size() < length)
        string += line;
    platform::MutableAttributedString note{platform::AttributedString(string)};
    for (qsizetype at = 0; at + line.size() <= string.size(); at += line.size())
        note.addAttribute(QStringLiteral("bold"), true, platform::Range(at + 25, 4));
    return note;
}

void TextViewUndoOneKeystroke(benchmark::State &state) {
    platform::MutableAttributedString note = textViewUndoBenchmarksNote(state.range(0));
    const qsizetype middle = note.length() / 2;
    for (auto _ : state) {
        const platform::AttributedString before(note);
        note.replaceCharacters(platform::Range(middle, 0), QStringLiteral("x"));
        benchmark::DoNotOptimize(ondrix::TextViewUndoChange::between(before, note));
        state.PauseTiming();
        note.replaceCharacters(platform::Range(middle, 1), QString());
        state.ResumeTiming();
    }
}
BENCHMARK(TextViewUndoOneKeystroke)->Arg(10'000)->Arg(1'000'000)->Arg(5'000'000)->Unit(benchmark::kMillisecond);

} // namespace
