/*
 * Builds a new table from copied cells or writes them into an existing one. Both paths shift the
 * block, grow the table to fit and only then fill cells, because `at` needs the locations to
 * exist.
 */
#include "Tables/CopiedCells/CopiedCells.h"
#include "Tables/CopiedCells/CopiedCellsError.h"
#include "Tables/TableWidgetModel.h"

// Tables made from and written over by copied cells.

namespace ondrix {

TableWidgetModel::TableWidgetModel(const CopiedCells &copiedCells) : TableWidgetModel() {
    const CopiedCells shifted = copiedCells.shifted({0, 0});
    setTableDimensions(shifted.tableDimensionsToFit({1, 1}));
    for (const CellContent &content : shifted.cellContents()) {
        TableCellModel &cell = m_cellModels.at(content.location());
        cell.setText(content.text());
        cell.setCellAlignment(content.cellAlignment());
    }
}

CopiedCells TableWidgetModel::paste(const CopiedCells &copiedCells, const TableCellLocation &at) {
    const CopiedCells shifted = copiedCells.shifted(at);
    const TableDimensions dimensions = shifted.tableDimensionsToFit(m_tableDimensions);
    // Dividing avoids a product that could overflow. With a cap of 100 and 30 rows, 100 / 30 gives
    // 3, so 4 columns are refused. Testing before the resize leaves the table untouched on
    // refusal.
    if (dimensions.numberOfColumns > maximumCellCount / std::max<qint64>(1, dimensions.numberOfRows))
        throw CopiedCellsError(CopiedCellsError::Case::tooLarge);
    setTableDimensions(dimensions);
    // Only the text is written; unlike the constructor above, a paste keeps each target cell's
    // alignment.
    for (const CellContent &content : shifted.cellContents())
        m_cellModels.at(content.location()).setText(content.text());
    return shifted;
}

} // namespace ondrix
