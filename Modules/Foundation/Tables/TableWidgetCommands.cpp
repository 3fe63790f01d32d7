#include "Platform/Values/AttributedString.h"
#include "Tables/TableCellText.h"
#include "Tables/TableGrid.h"
#include "Tables/TableGridLayout.h"
#include "Tables/TableWidget.h"

namespace ondrix {

std::optional<qint64> TableWidget::indexOfRowForInsertion(InsertionOrder relativeToSelection) const {
    const bool before = relativeToSelection == InsertionOrder::before;
    if (m_currentSelection) {
        switch (m_currentSelection->kind) {
        case Selection::Kind::row: return before ? m_currentSelection->index : m_currentSelection->index + 1;
        case Selection::Kind::column: return std::nullopt;
        case Selection::Kind::grid:
            return before ? m_currentSelection->rows.lowerBound : m_currentSelection->rows.upperBound;
        }
    }
    if (m_highlightedCellLocation)
        return before ? m_highlightedCellLocation->row : m_highlightedCellLocation->row + 1;
    return std::nullopt;
}

std::optional<qint64> TableWidget::indexOfColumnForInsertion(InsertionOrder relativeToSelection) const {
    const bool before = relativeToSelection == InsertionOrder::before;
    if (m_currentSelection) {
        switch (m_currentSelection->kind) {
        case Selection::Kind::row: return std::nullopt;
        case Selection::Kind::column: return before ? m_currentSelection->index : m_currentSelection->index + 1;
        case Selection::Kind::grid:
            return before ? m_currentSelection->columns.lowerBound : m_currentSelection->columns.upperBound;
        }
    }
    if (m_highlightedCellLocation)
        return before ? m_highlightedCellLocation->column : m_highlightedCellLocation->column + 1;
    return std::nullopt;
}

std::optional<std::pair<qint64, qint64>> TableWidget::rowsForDeletion() const {
    if (m_currentSelection) {
        switch (m_currentSelection->kind) {
        case Selection::Kind::row: return std::pair(m_currentSelection->index, qint64(1));
        case Selection::Kind::column: return std::nullopt;
        case Selection::Kind::grid:
            return std::pair(m_currentSelection->rows.lowerBound, m_currentSelection->rows.count());
        }
    }
    if (m_highlightedCellLocation)
        return std::pair(m_highlightedCellLocation->row, qint64(1));
    return std::nullopt;
}

std::optional<std::pair<qint64, qint64>> TableWidget::columnsForDeletion() const {
    if (m_currentSelection) {
        switch (m_currentSelection->kind) {
        case Selection::Kind::row: return std::nullopt;
        case Selection::Kind::column: return std::pair(m_currentSelection->index, qint64(1));
        case Selection::Kind::grid:
            return std::pair(m_currentSelection->columns.lowerBound, m_currentSelection->columns.count());
        }
    }
    if (m_highlightedCellLocation)
        return std::pair(m_highlightedCellLocation->column, qint64(1));
    return std::nullopt;
}

void TableWidget::addRow(InsertionOrder orderedRelativeToSelection) {
    if (!widgetHostingTextView())
        return;
    const auto index = indexOfRowForInsertion(orderedRelativeToSelection);
    if (!index)
        return;
    makeFirstResponderInWindow();
    if (!associatedAttachment())
        return;
    m_model.addRow(*index);
    QSet<QString> identifiers;
    for (const TableCellModel &cell : m_model.cellModels(*index))
        identifiers.unite(paragraphIdentifiers(cell.location()));
    handChangeToHost(identifiers, true);
    focusCell({*index, 0}, true);
}

void TableWidget::addColumn(InsertionOrder orderedRelativeToSelection) {
    if (!widgetHostingTextView())
        return;
    const auto index = indexOfColumnForInsertion(orderedRelativeToSelection);
    if (!index)
        return;
    makeFirstResponderInWindow();
    if (!associatedAttachment())
        return;
    m_model.addColumn(*index);
    QSet<QString> identifiers;
    for (const TableCellModel &cell : m_model.cellModelsInColumn(*index))
        identifiers.unite(paragraphIdentifiers(cell.location()));
    handChangeToHost(identifiers, true);
    focusCell({0, *index}, true);
}

std::optional<qint64> TableWidget::numberOfRowsToDelete() const {
    if (m_currentSelection) {
        switch (m_currentSelection->kind) {
        case Selection::Kind::row: return 1;
        case Selection::Kind::column: return std::nullopt;
        case Selection::Kind::grid: return m_currentSelection->rows.count();
        }
    }
    return m_highlightedCellLocation ? std::optional<qint64>(1) : std::nullopt;
}

std::optional<qint64> TableWidget::numberOfColumnsToDelete() const {
    if (m_currentSelection) {
        switch (m_currentSelection->kind) {
        case Selection::Kind::row: return std::nullopt;
        case Selection::Kind::column: return 1;
        case Selection::Kind::grid: return m_currentSelection->columns.count();
        }
    }
    return m_highlightedCellLocation ? std::optional<qint64>(1) : std::nullopt;
}

bool TableWidget::canDeleteTableRows() const {
    const auto count = numberOfRowsToDelete();
    return count && m_grid && *count < m_grid->cellLayout().tableDimensions().numberOfRows;
}

bool TableWidget::canDeleteTableColumns() const {
    const auto count = numberOfColumnsToDelete();
    return count && m_grid && *count < m_grid->cellLayout().tableDimensions().numberOfColumns;
}

void TableWidget::deleteTableRows() {
    if (!canDeleteTableRows() || !widgetHostingTextView())
        return;
    const auto rows = rowsForDeletion();
    if (!rows)
        return;
    makeFirstResponderInWindow();
    setCurrentSelection(std::nullopt);
    setHighlightedCellLocation(std::nullopt);
    if (!associatedAttachment())
        return;
    const QSet<QString> identifiers = paragraphIdentifiersInRangeOfRows(rows->first, rows->second);
    m_model.deleteRows(rows->first, rows->second);
    handChangeToHost(identifiers, true);
}

void TableWidget::deleteTableColumns() {
    if (!canDeleteTableColumns() || !widgetHostingTextView())
        return;
    const auto columns = columnsForDeletion();
    if (!columns)
        return;
    makeFirstResponderInWindow();
    setCurrentSelection(std::nullopt);
    setHighlightedCellLocation(std::nullopt);
    if (!associatedAttachment())
        return;
    const QSet<QString> identifiers = paragraphIdentifiersInRangeOfColumns(columns->first, columns->second);
    m_model.deleteColumns(columns->first, columns->second);
    handChangeToHost(identifiers, true);
}

bool TableWidget::canAlignColumn() const {
    return m_currentSelection || m_highlightedCellLocation;
}

void TableWidget::alignSelectedColumns(TableTextAlignment alignment) {
    QList<qint64> columns;
    if (m_currentSelection) {
        switch (m_currentSelection->kind) {
        case Selection::Kind::row:
            for (qint64 column = 0; column < m_model.tableDimensions().numberOfColumns; ++column)
                columns.append(column);
            break;
        case Selection::Kind::column: columns.append(m_currentSelection->index); break;
        case Selection::Kind::grid:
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
    const QList<TableCellLocation> selected = selectedCellLocations();
    m_model.toggle(style, selected);
    if (!associatedAttachment())
        return;
    handChangeToHost(paragraphIdentifiers(selected), true);
}

void TableWidget::deleteContentsOfCells(const QList<TableCellLocation> &at) {
    for (const TableCellLocation &location : at)
        m_model.updateCell(location, [](const TableCellModel &cell) {
            TableCellModel emptied = cell;
            emptied.setText(platform::AttributedString());
            return emptied;
        });
}

} // namespace ondrix
