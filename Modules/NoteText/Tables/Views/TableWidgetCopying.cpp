#include "OrvexFoundation/Core/Error.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Tables/CopiedCells/CopiedCells.h"
#include "Tables/Views/TableWidget.h"

namespace ondrix {

std::optional<CopiedCells> TableWidget::copiedCellsForCurrentSelection() const {
    const QList<TableCellLocation> locations = selectedCellLocations();
    if (locations.isEmpty())
        return std::nullopt;
    QList<CellContent> contents;
    for (const TableCellLocation &location : locations) {
        const TableCellModel &cell = m_model.cellModel(location);
        contents.append(CellContent(location, cell.text(), cell.cellAlignment()));
    }
    try {
        return CopiedCells(contents);
    } catch (const orvex::Error &) {
        return std::nullopt;
    }
}

void TableWidget::paste(const QByteArray &copiedCellsData) {
    if (!canHandChangeToHost())
        return;
    const QList<TableCellLocation> selected = selectedCellLocations();
    if (selected.isEmpty())
        return;
    // The payload comes from any application: the decoder refuses malformed
    // archives, negative or repeated locations and blocks too large for a
    // table, and the model refuses to grow past its limit, before anything changes.
    std::optional<CopiedCells> pasted;
    try {
        pasted = m_model.paste(CopiedCells::decoded(copiedCellsData).reidentified(), selected.first());
    } catch (const orvex::Error &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to paste cells: ") + error.description());
        return;
    }
    handChangeToHost(allParagraphIdentifiers(), true);
    const auto [firstRow, endRow] = pasted->rowRange();
    const auto [firstColumn, endColumn] = pasted->columnRange();
    setCurrentSelection(Selection::grid({firstRow, endRow}, {firstColumn, endColumn}));
}

} // namespace ondrix
