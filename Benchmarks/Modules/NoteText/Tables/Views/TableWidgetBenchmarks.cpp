// One keystroke in a table cell, by table size: the cell hands its text to
// the grid, the widget reports to the host, the host writes the re-encoded
// widget data back into the character, and the widget compares it with its
// model and grid.
#include <benchmark/benchmark.h>
#include "Modules/NoteText/Tables/Views/HeadlessTableViews.h"
#include "Tables/TableWidgetModel.h"

namespace {

using namespace tabletest;

TableWidgetModel tableWidgetBenchmarkModel(qint64 rows, qint64 columns) {
    TableWidgetModel model;
    model.setTableDimensions({rows, columns});
    for (const TableCellLocation &location : model.tableDimensions().allLocations())
        model.updateCell(location, [&location](TableCellModel changed) {
            changed.setText(platform::AttributedString(QStringLiteral("cell %1 × %2").arg(location.row).arg(location.column)));
            return changed;
        });
    return model;
}

void BM_TableCellKeystroke(benchmark::State &state) {
    const auto factory = std::make_shared<HeadlessTableFactory>();
    TableWidgetFactory::setShared(factory);
    HeadlessTableHost host;
    host.text = widgetAttributedString(TextViewWidgetType::table, tableWidgetBenchmarkModel(state.range(0), state.range(1)));
    const auto attachment = widgetRanges(host.text).first().attachment;
    const auto widget = std::dynamic_pointer_cast<HeadlessTableWidget>(factory->makeWidget(host.text.attributes(0)));
    widget->setWidgetHostingTextView(&host);
    widget->setAssociatedAttachment(attachment);
    widget->resizeGrid(600);
    widget->grid().editCell({0, 0}, TableCellTextSelection::lastInsertionPosition);
    HeadlessCellTextView &cell = widget->textViewAt(0, 0);
    for (auto _ : state)
        cell.type(QStringLiteral("x"));
    *factory->window = HeadlessWindow();
    TableWidgetFactory::setShared(nullptr);
}
BENCHMARK(BM_TableCellKeystroke)->Args({10, 10})->Args({30, 10})->Args({50, 20})->Unit(benchmark::kMillisecond);

} // namespace
