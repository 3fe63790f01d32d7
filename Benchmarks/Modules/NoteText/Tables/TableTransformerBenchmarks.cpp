// A 50 × 20 table through the table transformer: widget data to stored
// cell paragraphs, and the paragraphs back to a table model.
#include <benchmark/benchmark.h>
#include "Tables/TableTransformer.h"
#include "Tables/TableWidgetModel.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

namespace {

using namespace ondrix;

TableWidgetModel table() {
    TableWidgetModel model;
    // The dimensions must be set first, because the loop takes its locations from them: 50 × 20
    // gives 1,000 cells.
    model.setTableDimensions({50, 20});
    for (const TableCellLocation &location : model.tableDimensions().allLocations())
        model.updateCell(location, [&location](TableCellModel changed) {
            // The cell arrives by value, so the new text counts only because the changed copy is
            // returned.
            changed.setText(platform::AttributedString(QStringLiteral("cell %1 × %2").arg(location.row).arg(location.column)));
            return changed;
        });
    return model;
}

void BM_TableToStoredParagraphs(benchmark::State &state) {
    // Encoded once before the loop, so only the way from data to paragraphs is timed.
    const QByteArray data = table().attributeWidgetData();
    const TableTransformer transformer(std::make_shared<GenericSectionStyleSheet>());
    for (auto _ : state)
        benchmark::DoNotOptimize(transformer.paragraphs(data));
}
BENCHMARK(BM_TableToStoredParagraphs)->Unit(benchmark::kMillisecond);

void BM_StoredParagraphsToTable(benchmark::State &state) {
    const TableTransformer transformer(std::make_shared<GenericSectionStyleSheet>());
    QList<platform::AttributedString> paragraphs;
    // The transformer's own output serves as input for the way back; only the text of each pair is
    // kept.
    for (const auto &pair : transformer.paragraphs(table().attributeWidgetData()))
        paragraphs.append(pair.second);
    for (auto _ : state) {
        const std::unique_ptr<TextViewWidgetModel> model = transformer.widgetModel(paragraphs);
        // Encoding the rebuilt model is part of the measured time, as is destroying it at the end
        // of each round.
        benchmark::DoNotOptimize(model->attributeWidgetData());
    }
}
BENCHMARK(BM_StoredParagraphsToTable)->Unit(benchmark::kMillisecond);

} // namespace
