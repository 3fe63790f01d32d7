/*
 * Keeps a table as a sorted map from location to cell, next to a shape that the map is brought in
 * line with. Structural edits take two steps: move() shifts or drops cells, then
 * setTableDimensions() fills the gaps and prunes what lies outside. A filled-in cell takes over
 * the identifiers of its row and column, so these keep their identity while they move. Text and
 * style edits go through updateCell(), which needs a cell at the location.
 */
#include "Tables/TableWidgetModel.h"

#include <QHash>
#include <algorithm>
#include "Models/DocumentPart.h"
#include "OrvexFoundation/Core/FatalError.h"

namespace ondrix {

using platform::AttributedString;
using platform::MutableAttributedString;

// The identifier is set before the body runs, because fillMissingCells() writes it into each cell
// it creates.
TableWidgetModel::TableWidgetModel() : m_widgetIdentifier(newRecordIdentifier()) {
    fillMissingCells();
}

TableWidgetModel::TableWidgetModel(const QString &identifier, const QList<TableCellModel> &cellModels)
    : m_widgetIdentifier(identifier), m_tableDimensions{0, 0} {
    // The shape starts at 0 × 0 and grows to the largest row and column met: cells at (0, 0) and
    // (2, 1) give 3 × 2, and fillMissingCells() then adds the other four.
    for (const TableCellModel &cell : cellModels) {
        m_tableDimensions.numberOfRows = std::max(m_tableDimensions.numberOfRows, cell.location().row + 1);
        m_tableDimensions.numberOfColumns = std::max(m_tableDimensions.numberOfColumns, cell.location().column + 1);
        // Of two cells at one location the one with the smaller identifier stays, so while
        // identifiers differ the outcome does not depend on the order of the list.
        const auto existing = m_cellModels.find(cell.location());
        if (existing == m_cellModels.end())
            m_cellModels.emplace(cell.location(), cell);
        else if (cell.identifier() < existing->second.identifier())
            existing->second = cell;
    }
    fillMissingCells();
    pruneCells();
}

// Takes the parts as they stand, neither filling nor pruning. A decoded table can therefore have
// locations without a cell until updateCells() runs. The Decoded tag keeps this constructor apart
// from the public ones.
TableWidgetModel::TableWidgetModel(Decoded, QString identifier, TableDimensions dimensions, CellModels cells)
    : m_widgetIdentifier(std::move(identifier)), m_tableDimensions(dimensions), m_cellModels(std::move(cells)) {}

TableWidgetModel::TableWidgetModel(const QByteArray &attributeWidgetData)
    : TableWidgetModel(decodeAttributeWidgetData(attributeWidgetData)) {}

void TableWidgetModel::setTableDimensions(const TableDimensions &dimensions) {
    // An unchanged shape returns before the cells are looked at, so this call does not complete a
    // decoded table that has holes; updateCells() does.
    if (dimensions == m_tableDimensions)
        return;
    m_tableDimensions = dimensions;
    updateCells();
}

// Decoding finishes before the assignment, so data that makes it throw leaves the model as it was.
void TableWidgetModel::setAttributeWidgetData(const QByteArray &data) {
    *this = decodeAttributeWidgetData(data);
}

// A missing cell ends the process, so a decoded table must be completed before its locations are
// read this way. The reference points into the map and lasts no longer than the cell's entry
// there.
const TableCellModel &TableWidgetModel::cellModel(const TableCellLocation &at) const {
    const auto it = m_cellModels.find(at);
    if (it == m_cellModels.end())
        orvex::fatalError(QStringLiteral("No table cell at row %1, column %2").arg(at.row).arg(at.column));
    return it->second;
}

// Searches cell by cell in row-major order and returns a copy, so changing the result does not
// change the table.
std::optional<TableCellModel> TableWidgetModel::cellModel(const QString &forIdentifier) const {
    for (const auto &[location, cell] : m_cellModels)
        if (cell.identifier() == forIdentifier)
            return cell;
    return std::nullopt;
}

// Walks the columns of the shape rather than the map, which gives the cells from left to right and
// makes a hole in the row fatal.
QList<TableCellModel> TableWidgetModel::cellModels(qint64 inRow) const {
    QList<TableCellModel> cells;
    for (qint64 column = 0; column < m_tableDimensions.numberOfColumns; ++column)
        cells.append(cellModel(TableCellLocation{inRow, column}));
    return cells;
}

QList<TableCellModel> TableWidgetModel::cellModelsInColumn(qint64 inColumn) const {
    QList<TableCellModel> cells;
    for (qint64 row = 0; row < m_tableDimensions.numberOfRows; ++row)
        cells.append(cellModel(TableCellLocation{row, inColumn}));
    return cells;
}

TableTextAlignment TableWidgetModel::alignment(qint64 forColumn) const {
    for (qint64 row = 0; row < m_tableDimensions.numberOfRows; ++row) {
        // Holes are skipped here, so the answer comes from the topmost cell that exists, which
        // need not be in row 0.
        const auto it = m_cellModels.find(TableCellLocation{row, forColumn});
        if (it != m_cellModels.end())
            return it->second.cellAlignment();
    }
    return TableTextAlignment::left;
}

// A missing cell joins its row and column: it takes the identifier of the
// row's leftmost cell and of the column's topmost cell (new ones when there
// is none) and the column's alignment. The leftmost and topmost cells are
// looked up once per row and column, so completing a table costs one pass
// over its locations.
void TableWidgetModel::fillMissingCells() {
    const TableDimensions &dimensions = m_tableDimensions;
    if (dimensions.numberOfRows <= 0 || dimensions.numberOfColumns <= 0)
        return;
    QHash<qint64, QString> rowIdentifiers;
    QHash<qint64, QString> columnIdentifiers;
    // Filled together with columnIdentifiers in both loops, so a column that has an identifier
    // also has an alignment to look up.
    QHash<qint64, TableTextAlignment> columnAlignments;
    for (const auto &[location, cell] : m_cellModels) {
        // Cells outside the shape lend no identifiers, since pruneCells() is about to drop them.
        if (!dimensions.contains(location) || location.row < 0 || location.column < 0)
            continue;
        // Row-major order: the first cell met in a row is its leftmost, the
        // first met in a column its topmost.
        if (!rowIdentifiers.contains(location.row))
            rowIdentifiers.insert(location.row, cell.rowIdentifier());
        if (!columnIdentifiers.contains(location.column)) {
            columnIdentifiers.insert(location.column, cell.columnIdentifier());
            columnAlignments.insert(location.column, cell.cellAlignment());
        }
    }
    for (qint64 row = 0; row < dimensions.numberOfRows; ++row) {
        for (qint64 column = 0; column < dimensions.numberOfColumns; ++column) {
            const TableCellLocation location{row, column};
            if (m_cellModels.find(location) != m_cellModels.end())
                continue;
            // A new row identifier goes into the hash at once, so the other gaps of that row find
            // it. When row 1 of two columns is empty, (1, 0) creates the identifier and (1, 1)
            // reuses it. Columns work the same way.
            auto rowIdentifier = rowIdentifiers.find(row);
            if (rowIdentifier == rowIdentifiers.end())
                rowIdentifier = rowIdentifiers.insert(row, newRecordIdentifier());
            auto columnIdentifier = columnIdentifiers.find(column);
            if (columnIdentifier == columnIdentifiers.end()) {
                columnIdentifier = columnIdentifiers.insert(column, newRecordIdentifier());
                columnAlignments.insert(column, TableTextAlignment::left);
            }
            m_cellModels.emplace(location, TableCellModel(newRecordIdentifier(), m_widgetIdentifier, *rowIdentifier,
                                                          *columnIdentifier, columnAlignments.value(column), location,
                                                          AttributedString()));
        }
    }
}

void TableWidgetModel::pruneCells() {
    // Counts are one past the last index: in a 2 × 2 table a cell in row 1 stays and one in row 2
    // goes.
    std::erase_if(m_cellModels, [this](const auto &entry) {
        return entry.first.row >= m_tableDimensions.numberOfRows ||
               entry.first.column >= m_tableDimensions.numberOfColumns;
    });
}

void TableWidgetModel::updateCells() {
    fillMissingCells();
    pruneCells();
}

// Builds a new map because the keys of a std::map cannot be changed in place. Each cell's own
// location is set along with its key, so the two agree. A nullopt drops the cell. The targets must
// differ from each other, as emplace() keeps the first cell that arrives at a location and
// discards later ones.
void TableWidgetModel::move(const std::function<std::optional<TableCellLocation>(const TableCellLocation &)> &to) {
    CellModels moved;
    for (auto &[location, cell] : m_cellModels) {
        const std::optional<TableCellLocation> target = to(location);
        if (!target)
            continue;
        cell.setLocation(*target);
        moved.emplace(*target, cell);
    }
    m_cellModels = std::move(moved);
}

// The shift comes before the growth, so the gap opens at the new row and is then filled with the
// columns' identifiers and alignments. With addRow(1) on a 2 × 2 table, row 1 moves to row 2, the
// shape becomes 3 × 2 and two new cells fill row 1. Passing the row count shifts nothing and
// appends a row.
void TableWidgetModel::addRow(qint64 at) {
    move([at](const TableCellLocation &location) {
        return location.row >= at ? TableCellLocation{location.row + 1, location.column} : location;
    });
    setTableDimensions({m_tableDimensions.numberOfRows + 1, m_tableDimensions.numberOfColumns});
}

// Mirrors addRow(): the new cells take their rows' identifiers and share one new column
// identifier. With no cell in the column to copy from, they are left-aligned.
void TableWidgetModel::addColumn(qint64 at) {
    move([at](const TableCellLocation &location) {
        return location.column >= at ? TableCellLocation{location.row, location.column + 1} : location;
    });
    setTableDimensions({m_tableDimensions.numberOfRows, m_tableDimensions.numberOfColumns + 1});
}

void TableWidgetModel::deleteRows(qint64 startingAt, qint64 numberToDelete) {
    // The last deleted row is included: deleting 2 rows from row 1 of 5 gives last = 2, so rows 1
    // and 2 go, rows 3 and 4 become 1 and 2, and 3 rows remain. The range must lie inside the
    // table, because the full count is taken off the shape. A count of 0 matches no row and
    // changes nothing.
    const qint64 last = startingAt + numberToDelete - 1;
    move([&](const TableCellLocation &location) -> std::optional<TableCellLocation> {
        if (location.row >= startingAt && location.row <= last)
            return std::nullopt;
        return location.row > last ? TableCellLocation{location.row - numberToDelete, location.column} : location;
    });
    setTableDimensions({m_tableDimensions.numberOfRows - numberToDelete, m_tableDimensions.numberOfColumns});
}

void TableWidgetModel::deleteColumns(qint64 startingAt, qint64 numberToDelete) {
    // Same arithmetic as in deleteRows(), applied to columns.
    const qint64 last = startingAt + numberToDelete - 1;
    move([&](const TableCellLocation &location) -> std::optional<TableCellLocation> {
        if (location.column >= startingAt && location.column <= last)
            return std::nullopt;
        return location.column > last ? TableCellLocation{location.row, location.column - numberToDelete} : location;
    });
    setTableDimensions({m_tableDimensions.numberOfRows, m_tableDimensions.numberOfColumns - numberToDelete});
}

// Goes through updateCell() for each row of the shape, so a hole in the column ends the process,
// unlike in normalizeCellAlignments(), which skips holes.
void TableWidgetModel::changeAlignment(qint64 ofColumn, TableTextAlignment to) {
    for (qint64 row = 0; row < m_tableDimensions.numberOfRows; ++row)
        updateCell(TableCellLocation{row, ofColumn}, [to](TableCellModel cell) {
            cell.setCellAlignment(to);
            return cell;
        });
}

void TableWidgetModel::normalizeCellAlignments() {
    for (qint64 column = 0; column < m_tableDimensions.numberOfColumns; ++column) {
        // The reference is the topmost cell that exists. With row 0 missing, row 1 right-aligned
        // and row 2 left-aligned, both end up right-aligned.
        std::optional<TableTextAlignment> reference;
        for (qint64 row = 0; row < m_tableDimensions.numberOfRows && !reference; ++row) {
            const auto it = m_cellModels.find(TableCellLocation{row, column});
            if (it != m_cellModels.end())
                reference = it->second.cellAlignment();
        }
        if (!reference)
            continue;
        // Row 0 can be left out: if it has a cell, that cell is the reference.
        for (qint64 row = 1; row < m_tableDimensions.numberOfRows; ++row) {
            const auto it = m_cellModels.find(TableCellLocation{row, column});
            if (it != m_cellModels.end())
                it->second.setCellAlignment(*reference);
        }
    }
}

// Replaces the cell by what `in` returns while the map key stays, so `in` must keep the cell's
// location.
void TableWidgetModel::updateCell(const TableCellLocation &at,
                                  const std::function<TableCellModel(const TableCellModel &)> &in) {
    const auto it = m_cellModels.find(at);
    if (it == m_cellModels.end())
        orvex::fatalError(QStringLiteral("No table cell at row %1, column %2").arg(at.row).arg(at.column));
    it->second = in(it->second);
}

bool TableWidgetModel::isApplied(InlineStyle inlineStyle, const QList<TableCellLocation> &inCellsLocatedAt) const {
    const QString key = InlineStyles::stringAttributeValue(inlineStyle).key();
    // Empty cells are passed over because they have no character to carry a style. The first cell
    // with text decides alone, whatever later cells hold, and without any text the style counts as
    // not applied.
    for (const TableCellLocation &location : inCellsLocatedAt) {
        const AttributedString &text = cellModel(location).text();
        if (!text.isEmpty())
            return text.attribute(key, 0).isValid();
    }
    return false;
}

bool TableWidgetModel::toggle(InlineStyle inlineStyle, const QList<TableCellLocation> &inCellsLocatedAt) {
    // Decided once, before any cell changes, so that all the cells go the same way: a styled cell
    // followed by a plain one ends with both plain, the reverse order with both styled.
    const bool applied = isApplied(inlineStyle, inCellsLocatedAt);
    const QString key = InlineStyles::stringAttributeValue(inlineStyle).key();
    for (const TableCellLocation &location : inCellsLocatedAt)
        updateCell(location, [&](TableCellModel cell) {
            MutableAttributedString text(cell.text());
            // An empty text has no range to style and is written back as it is.
            if (!text.isEmpty()) {
                if (applied)
                    text.removeAttribute(key, text.wholeRange());
                else
                    text.addAttribute(key, true, text.wholeRange());
            }
            cell.setText(text);
            return cell;
        });
    return true;
}

} // namespace ondrix
