// The packed text of one change set the size of a store's first upload (100
// notes of 5 paragraphs, about 5,000 changes): written as JSON and gzipped,
// as the upload of each store does once.
#include <QList>
#include <benchmark/benchmark.h>
#include "LibraryManager/Services/Sync/CloudKit/ChangesData.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "Platform/Values/AttributedString.h"

namespace {

// Builds a fixed list of changes in memory and times changesData() on it, reporting the number of
// changes and the size of the result. The list is made before the timed loop, so only the packing
// is measured. A note gives 2 changes of its own and 10 for each of its 5 paragraphs, which makes
// 100 * (2 + 5 * 10) = 5,200 changes.
QList<orvex::ChangeRecord> changesDataBenchmarkChanges() {
    QList<orvex::ChangeRecord> changes;
    qint64 timestamp = 1700000000000000;
    // The timestamp rises once per note, so the 52 changes of one note share a timestamp.
    for (int note = 0; note < 100; ++note, ++timestamp) {
        const QString section = QStringLiteral("Section:S%1:").arg(note);
        changes.append(orvex::ChangeRecord(section + QStringLiteral("title"), QStringLiteral("Note %1").arg(note), timestamp));
        changes.append(orvex::ChangeRecord(section + QStringLiteral("priority"), double(note), timestamp));
        for (int line = 0; line < 5; ++line) {
            const QString paragraph = QStringLiteral("Paragraph:P%1-%2:").arg(note).arg(line);
            changes.append(orvex::ChangeRecord(
                paragraph + QStringLiteral("text"),
                QVariant::fromValue(platform::AttributedString(
                    QStringLiteral("Line %1 of note %2, with some words to make it a line").arg(line).arg(note))),
                timestamp));
            changes.append(orvex::ChangeRecord(paragraph + QStringLiteral("priority"), double(line), timestamp));
            // The value is the note's key prefix with its closing colon, such as Section:S3:,
            // which ties the paragraph to its note.
            changes.append(orvex::ChangeRecord(paragraph + QStringLiteral("section"), section, timestamp));
            for (const char *name : {"style", "indent", "kind", "done", "created", "modified", "parent"})
                changes.append(orvex::ChangeRecord(paragraph + QLatin1String(name), QStringLiteral("value of %1").arg(QLatin1String(name)),
                                                   timestamp));
        }
    }
    return changes;
}

void BM_ChangesDataOfAFirstChangeSet(benchmark::State &state) {
    const QList<orvex::ChangeRecord> changes = changesDataBenchmarkChanges();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray data = ondrix::changesData(changes);
        bytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    state.counters["changes"] = double(changes.size());
    state.counters["bytes"] = double(bytes);
}
// Process CPU time includes work done on other threads, and real time decides the reported
// duration.
BENCHMARK(BM_ChangesDataOfAFirstChangeSet)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
