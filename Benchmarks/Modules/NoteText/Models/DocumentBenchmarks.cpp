// Building a project by adding dated notes one at a time, as an import or a
// sync that delivers notes one by one does: in date order (each note goes to
// the end), in reverse date order (each goes to the front, so every priority
// moves), and in random order.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <vector>
#include "Models/Document.h"

using ondrix::Document;
using ondrix::Section;
using platform::Date;

namespace {

enum class Order { ascending, descending, random };

std::vector<Section> datedNotes(int count, Order order) {
    std::vector<Section> notes;
    notes.reserve(size_t(count));
    for (int index = 0; index < count; ++index) {
        Section note;
        note.setStartDate(Date::withTimeIntervalSinceReferenceDate(760000000.0 + index * 3600.0));
        if (index % 3 == 0)
            note.setEndDate(Date::withTimeIntervalSinceReferenceDate(760000000.0 + index * 3600.0 + 1800.0));
        notes.push_back(note);
    }
    if (order == Order::descending)
        std::reverse(notes.begin(), notes.end());
    if (order == Order::random)
        std::shuffle(notes.begin(), notes.end(), std::mt19937(7));
    return notes;
}

void addingDatedNotes(benchmark::State &state, Order order) {
    const std::vector<Section> notes = datedNotes(int(state.range(0)), order);
    for (auto _ : state) {
        Document document;
        for (const Section &note : notes)
            document.add(note);
        benchmark::DoNotOptimize(document.sections().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DocumentAddDatedNotesInDateOrder(benchmark::State &state) { addingDatedNotes(state, Order::ascending); }
void BM_DocumentAddDatedNotesInReverseDateOrder(benchmark::State &state) { addingDatedNotes(state, Order::descending); }
void BM_DocumentAddDatedNotesInRandomOrder(benchmark::State &state) { addingDatedNotes(state, Order::random); }

} // namespace

BENCHMARK(BM_DocumentAddDatedNotesInDateOrder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentAddDatedNotesInReverseDateOrder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentAddDatedNotesInRandomOrder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
