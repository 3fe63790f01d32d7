/*
 * Turns the table's current cells into the row or column indices that an edit command needs, and
 * runs the edit on the model. The current cells are the selection if there is one, otherwise the
 * highlighted cell; either gives a half-open range along one axis, from which an insertion index
 * or a deletion start and count are read. The commands for lines, alignment and styles need a
 * hosting text view, take first responder, change the model and hand the touched paragraph
 * identifiers to the host. They work on indices, so anything read from the selection has to be
 * read before that selection is cleared.
 */
#include "Platform/Values/AttributedString.h"
#include "Tables/TableCellText.h"
#include "Tables/Views/TableGrid.h"
#include "Tables/Views/TableGridLayout.h"
#include "Tables/Views/TableWidget.h"

namespace ondrix {

namespace {

/// Rows or columns: what a command about one of them reads of the current cells.
enum class TableWidgetCommandAxis { rows, columns };

/// The indices along the axis that the current cells cover (half-open), or
/// none when the selection lies across the axis (a row for columns, a
/// column for rows) or there are no current cells.
std::optional<TableIndexRange> tableWidgetCommandSpan(const std::optional<TableWidget::Selection> &selection,
                                                      const std::optional<TableCellLocation> &highlighted,
                                                      TableWidgetCommandAxis axis) {
    using Kind = TableWidget::Selection::Kind;
    const bool rows = axis == TableWidgetCommandAxis::rows;
    // The selection wins over the highlight. A selection that lies across the axis returns none at
    // once and does not fall through to the highlighted cell.
    if (selection) {
        switch (selection->kind) {
        // Row 2 selected gives {2, 3} when asked for rows and none when asked for columns, so
        // column commands find nothing to work on.
        case Kind::row:
            return rows ? std::optional<TableIndexRange>({selection->index, selection->index + 1}) : std::nullopt;
        case Kind::column:
            return rows ? std::nullopt : std::optional<TableIndexRange>({selection->index, selection->index + 1});
        // A grid selection answers for both axes: rows {1, 3} with columns {0, 2} gives either
        // range as it stands.
        case Kind::grid: return rows ? selection->rows : selection->columns;
        }
    }
    if (highlighted) {
        // A single cell counts as one whole line on either axis: cell (2, 1) gives rows {2, 3} or
        // columns {1, 2}.
        const qint64 index = rows ? highlighted->row : highlighted->column;
        return TableIndexRange{index, index + 1};
    }
    return std::nullopt;
}

// Both ends of a half-open range are already insertion positions. For {1, 3}, before gives 1 and
// after gives 3, the index just past the last covered line, so nothing is added to the upper
// bound.
std::optional<qint64> tableWidgetCommandInsertionIndex(const std::optional<TableIndexRange> &span,
                                                       TableWidget::InsertionOrder order) {
    if (!span)
        return std::nullopt;
    return order == TableWidget::InsertionOrder::before ? span->lowerBound : span->upperBound;
}

// The pair is a start and a count, not a start and an end: {1, 3} becomes (1, 2).
std::optional<std::pair<qint64, qint64>> tableWidgetCommandDeletion(const std::optional<TableIndexRange> &span) {
    if (!span)
        return std::nullopt;
    return std::pair(span->lowerBound, span->count());
}

} // namespace

std::optional<qint64> TableWidget::indexOfRowForInsertion(InsertionOrder relativeToSelection) const {
    return tableWidgetCommandInsertionIndex(
        tableWidgetCommandSpan(m_currentSelection, m_highlightedCellLocation, TableWidgetCommandAxis::rows),
        relativeToSelection);
}

std::optional<qint64> TableWidget::indexOfColumnForInsertion(InsertionOrder relativeToSelection) const {
    return tableWidgetCommandInsertionIndex(
        tableWidgetCommandSpan(m_currentSelection, m_highlightedCellLocation, TableWidgetCommandAxis::columns),
        relativeToSelection);
}

std::optional<std::pair<qint64, qint64>> TableWidget::rowsForDeletion() const {
    return tableWidgetCommandDeletion(
        tableWidgetCommandSpan(m_currentSelection, m_highlightedCellLocation, TableWidgetCommandAxis::rows));
}

std::optional<std::pair<qint64, qint64>> TableWidget::columnsForDeletion() const {
    return tableWidgetCommandDeletion(
        tableWidgetCommandSpan(m_currentSelection, m_highlightedCellLocation, TableWidgetCommandAxis::columns));
}

void TableWidget::addRow(InsertionOrder orderedRelativeToSelection) {
    addLine(true, orderedRelativeToSelection);
}

void TableWidget::addColumn(InsertionOrder orderedRelativeToSelection) {
    addLine(false, orderedRelativeToSelection);
}

void TableWidget::addLine(bool isRow, InsertionOrder orderedRelativeToSelection) {
    if (!widgetHostingTextView())
        return;
    // Copied before the focus change below, so the place of insertion does not depend on what that
    // change does to the selection or the highlight.
    const auto index = isRow ? indexOfRowForInsertion(orderedRelativeToSelection)
                             : indexOfColumnForInsertion(orderedRelativeToSelection);
    if (!index)
        return;
    makeFirstResponderInWindow();
    // Checked before the model is touched: without an attachment no line is inserted, though focus
    // has already moved.
    if (!associatedAttachment())
        return;
    if (isRow)
        m_model.addRow(*index);
    else
        m_model.addColumn(*index);
    // The new line now sits at the insertion index, so its own paragraphs are the ones reported.
    // Focus then goes to its first cell with all text selected: a row added at 3 focuses (3, 0), a
    // column added at 3 focuses (0, 3).
    handChangeToHost(isRow ? paragraphIdentifiersInRows({*index}) : paragraphIdentifiersInColumns({*index}), true);
    focusCell(isRow ? TableCellLocation{*index, 0} : TableCellLocation{0, *index}, true);
}

bool TableWidget::canDeleteTableRows() const {
    const auto rows = rowsForDeletion();
    // The comparison is strict so that at least one row remains. In a table of 3 rows, deleting 2
    // is allowed and deleting 3 is not. Without a grid the answer is false.
    return rows && m_grid && rows->second < m_grid->cellLayout().tableDimensions().numberOfRows;
}

bool TableWidget::canDeleteTableColumns() const {
    const auto columns = columnsForDeletion();
    // Same rule as for rows: a range that covers all the columns cannot be deleted.
    return columns && m_grid && columns->second < m_grid->cellLayout().tableDimensions().numberOfColumns;
}

void TableWidget::deleteTableRows() {
    deleteLines(true);
}

void TableWidget::deleteTableColumns() {
    deleteLines(false);
}

void TableWidget::deleteLines(bool isRow) {
    if (!(isRow ? canDeleteTableRows() : canDeleteTableColumns()) || !widgetHostingTextView())
        return;
    // The dereference relies on the check above, which is false when there is no range. The values
    // are taken before the selection and highlight are cleared, because afterwards both range
    // methods would return none.
    const auto [start, count] = *(isRow ? rowsForDeletion() : columnsForDeletion());
    makeFirstResponderInWindow();
    // Both are dropped because their indices could name cells that the deletion removes or shifts.
    setCurrentSelection(std::nullopt);
    setHighlightedCellLocation(std::nullopt);
    if (!associatedAttachment())
        return;
    // The paragraphs go with their cells: collect them first.
    const QSet<QString> identifiers = isRow ? paragraphIdentifiersInRangeOfRows(start, count)
                                            : paragraphIdentifiersInRangeOfColumns(start, count);
    if (isRow)
        m_model.deleteRows(start, count);
    else
        m_model.deleteColumns(start, count);
    handChangeToHost(identifiers, true);
}

bool TableWidget::canAlignColumn() const {
    // Any kind of selection will do, even a row, which the column insertion and deletion commands
    // turn down; alignSelectedColumns() reads a row as all of its columns.
    return m_currentSelection || m_highlightedCellLocation;
}

// Alignment applies to whole columns, so the selection is reduced to column indices and its rows
// are ignored.
void TableWidget::alignSelectedColumns(TableTextAlignment alignment) {
    QList<qint64> columns;
    if (m_currentSelection) {
        switch (m_currentSelection->kind) {
        // A row crosses every column, so aligning a selected row aligns the whole table.
        case Selection::Kind::row:
            for (qint64 column = 0; column < m_model.tableDimensions().numberOfColumns; ++column)
                columns.append(column);
            break;
        case Selection::Kind::column: columns.append(m_currentSelection->index); break;
        case Selection::Kind::grid:
            // The upper bound is excluded: columns {1, 3} adds 1 and 2.
            for (qint64 column = m_currentSelection->columns.lowerBound; column < m_currentSelection->columns.upperBound;
                 ++column)
                columns.append(column);
            break;
        }
    } else if (m_highlightedCellLocation) {
        columns.append(m_highlightedCellLocation->column);
    } else {
        return;
    }
    changeAlignment(columns, alignment);
}

void TableWidget::changeAlignment(const QList<qint64> &ofColumns, TableTextAlignment to) {
    if (!widgetHostingTextView())
        return;
    // Kept in a local so that the same cell can be focused again at the end, whatever the focus
    // change does to the member. Its text is then not selected as a whole, unlike after an
    // insertion.
    const std::optional<TableCellLocation> highlighted = m_highlightedCellLocation;
    makeFirstResponderInWindow();
    for (const qint64 column : ofColumns)
        m_model.changeAlignment(column, to);
    if (!associatedAttachment())
        return;
    handChangeToHost(paragraphIdentifiersInColumns(ofColumns), true);
    if (highlighted)
        focusCell(*highlighted, false);
}

void TableWidget::toggleInSelection(InlineStyle style) {
    if (!widgetHostingTextView())
        return;
    makeFirstResponderInWindow();
    // Only a cell selection counts here. With just a highlighted cell this list is empty, since
    // selectedCellLocations() does not look at the highlight.
    const QList<TableCellLocation> selected = selectedCellLocations();
    m_model.toggle(style, selected);
    if (!associatedAttachment())
        return;
    handChangeToHost(paragraphIdentifiers(selected), true);
}

// Changes the model only. It neither moves focus nor calls handChangeToHost(), so telling the host
// is left to the caller. Each cell is copied and only its text replaced, which keeps its other
// properties.
void TableWidget::deleteContentsOfCells(const QList<TableCellLocation> &at) {
    for (const TableCellLocation &location : at)
        m_model.updateCell(location, [](const TableCellModel &cell) {
            TableCellModel emptied = cell;
            emptied.setText(platform::AttributedString());
            return emptied;
        });
}

} // namespace ondrix
