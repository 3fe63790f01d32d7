// One keystroke in a table cell of a note in the Qt text view, by table
// size: the cell's view edits its text, the cell hands it to the grid, the
// widget reports to the note view, which writes the widget data into the
// table character and lays the table out again.
#include <benchmark/benchmark.h>
#include <QKeyEvent>
#include <QMouseEvent>
#include "Benchmarks/Sources/OndrixMacEditor/BenchmarkApplication.h"
#include "Controllers/SectionList/SectionController.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/Tables/MacTableCellTextView.h"
#include "OndrixMacEditor/TextEditor/Tables/MacTableWidget.h"
#include "OndrixMacEditor/TextEditor/Tables/MacTableWidgetFactory.h"
#include "OndrixMacEditor/TextEditor/Tables/TableCellEditorView.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Text/StringUtilities.h"
#include "Sources/OndrixMacEditor/TextEditor/Tables/TableNotes.h"
#include "Tables/Views/TableGrid.h"
#include "Tables/Views/TableGridCell.h"
#include "Editing/SectionTextViewEditor.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"
#include "TextTransformation/Widgets/TextViewWidget.h"

namespace {

using namespace qttabletest;

void qtTableBenchmarkSettle() {
    platform::DispatchQueue::main()->runUntilIdle();
    QCoreApplication::processEvents();
}

void QtTableCellKeystroke(benchmark::State &state) {
    benchmarksupport::editorBenchmarkApplication();
    TableWidgetFactory::setShared(std::make_shared<MacTableWidgetFactory>());
    {
        QList<QStringList> rows;
        for (qint64 row = 0; row < state.range(0); ++row) {
            QStringList columns;
            for (qint64 column = 0; column < state.range(1); ++column)
                columns.append(QStringLiteral("cell %1 x %2").arg(row).arg(column));
            rows.append(columns);
        }
        SectionTextView view;
        view.resize(900, 700);
        view.show();
        QApplication::setActiveWindow(&view);
        auto editor = std::make_shared<SectionTextViewEditor>(std::make_shared<GenericSectionStyleSheet>());
        view.setSectionTextViewEditor(editor);
        auto controller = SectionController::withSection(tableNote(rows), nullptr);
        editor->setSectionController(controller);
        controller->populateTextViewWithViewSection();
        qtTableBenchmarkSettle();
        const qsizetype at = view.textStorage()->string().indexOf(QChar(platform::attachmentCharacter));
        const auto found = widgetTypeAndIdentifier(view.textStorage()->attributes(at));
        const auto table = found ? std::dynamic_pointer_cast<MacTableWidget>(view.widgetView(found->second)) : nullptr;
        if (!table) {
            state.SkipWithError("no table is shown");
            TableWidgetFactory::setShared(nullptr);
            return;
        }
        auto &cell = dynamic_cast<MacTableCellTextView &>(table->grid().cellView({0, 0})->textView());
        table->grid().editCell({0, 0}, TableCellTextSelection::lastInsertionPosition);
        qtTableBenchmarkSettle();
        QWidget *target = cell.editorView();
        for (auto _ : state) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_X, {}, QStringLiteral("x"));
            QCoreApplication::sendEvent(target, &key);
            qtTableBenchmarkSettle();
        }
    }
    QCoreApplication::processEvents();
    TableWidgetFactory::setShared(nullptr);
}
BENCHMARK(QtTableCellKeystroke)->Args({3, 3})->Args({10, 10})->Args({30, 10})->Unit(benchmark::kMillisecond);

} // namespace
