// The change marks of a note that grows slice by slice, as a long Insert
// grows it: every slice's paragraphs are added to the marks kept until the
// save. The longest single step is how long one slice waits on them.
#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>
#include "Controllers/SectionList/SectionCirculation.h"

using namespace ondrix;

namespace {

using CirculationStage = SectionCirculation::Stage;
using CirculationMutation = SectionCirculation::Mutation;

/// `total` record-like names in steps of `step`, each step a slice's paragraphs.
QList<QSet<QString>> sectionCirculationSlices(int total, int step) {
    QList<QSet<QString>> slices;
    for (int from = 0; from < total; from += step) {
        QSet<QString> slice;
        for (int index = from; index < std::min(total, from + step); ++index)
            slice.insert(QStringLiteral("4F0C2A71-9B3E-4D5A-8C61-%1").arg(index, 12, 10, QLatin1Char('0')));
        slices.append(slice);
    }
    return slices;
}

/// `range(0)` paragraphs added 500 at a time to the two marks a long Insert
/// keeps growing (the view's and the controller's), then read once, as Done does.
void BM_SectionCirculationMarksGrowBySlices(benchmark::State &state) {
    const QList<QSet<QString>> slices = sectionCirculationSlices(int(state.range(0)), 500);
    double longestStep = 0;
    for (auto _ : state) {
        SectionCirculation circulation;
        for (const QSet<QString> &slice : slices) {
            QElapsedTimer step;
            step.start();
            const CirculationMutation changed = CirculationMutation::changed(slice);
            circulation.mutate(changed, CirculationStage::controllerCurrent, CirculationStage::controllerBase);
            circulation.mutate(changed, CirculationStage::view, CirculationStage::controllerCurrent);
            longestStep = std::max(longestStep, double(step.nsecsElapsed()) / 1.0e6);
        }
        const auto all = circulation.mutation(CirculationStage::controllerCurrent, CirculationStage::controllerBase)
                             ->changedParagraphIdentifiers();
        benchmark::DoNotOptimize(all);
    }
    state.counters["longest_step_ms"] = longestStep;
}
BENCHMARK(BM_SectionCirculationMarksGrowBySlices)->Arg(16384)->Arg(131072)->Unit(benchmark::kMillisecond);

} // namespace
