/*
 * Keeps the table's cell selection and highlighted cell, and moves editing from cell to cell.
 * Selecting cells drops the highlight, and highlightCell() drops the selection. A pan stores its
 * start point and, at each later stage, turns the start and current cells into a grid selection.
 * Navigation asks the model's dimensions for a neighbour of the highlighted cell, then edits that
 * cell, leaves the table or adds a row. Both states hold plain indices, so after the table shrinks
 * repairCellSelectionAndHighlight() is needed to bring them back inside it.
 */
#include <algorithm>
#include "Platform/Values/AttributedString.h"
#include "Tables/Views/TableCellTextView.h"
#include "Tables/Views/TableGrid.h"
#include "Tables/Views/TableGridCell.h"
#include "Tables/Views/TableGridLayout.h"
#include "Tables/Views/TableWidget.h"

namespace ondrix {

namespace {

/// A range clamped to 0 ..< limit.
TableIndexRange tableWidgetSelectionClamped(TableIndexRange range, qint64 limit) {
    // The limit is raised to at least 0 because std::clamp needs its lower bound not to exceed the
    // upper. With a limit of 4, {2, 6} becomes {2, 4}, and {5, 7} becomes {4, 4}, which is empty
    // and so dropped by the repair.
    return {std::clamp<qint64>(range.lowerBound, 0, std::max<qint64>(limit, 0)),
            std::clamp<qint64>(range.upperBound, 0, std::max<qint64>(limit, 0))};
}

} // namespace

void TableWidget::setCurrentSelection(const std::optional<Selection> &selection) {
    // Stored before the highlight is cleared, because clearing it repositions the buttons, and
    // updateButtonPositions() then reads the new selection.
    m_currentSelection = selection;
    // Only a real selection clears the highlight and takes focus; setting none leaves both alone
    // and just asks for a redraw.
    if (selection) {
        setHighlightedCellLocation(std::nullopt);
        if (widgetHostingTextView())
            bringToFront();
        makeFirstResponderInWindow();
    }
    setNativeViewNeedsDisplay();
}

// Lists the cells row by row, so the first is the top left one, which paste() uses as its anchor.
// Rows {1, 3} with columns {0, 2} gives (1, 0), (1, 1), (2, 0), (2, 1). The highlighted cell is
// not included, and the selection's indices are not checked against the table.
QList<TableCellLocation> TableWidget::selectedCellLocations() const {
    QList<TableCellLocation> locations;
    if (!m_currentSelection)
        return locations;
    const TableDimensions &dimensions = m_model.tableDimensions();
    switch (m_currentSelection->kind) {
    case Selection::Kind::row:
        for (qint64 column = 0; column < dimensions.numberOfColumns; ++column)
            locations.append({m_currentSelection->index, column});
        break;
    case Selection::Kind::column:
        for (qint64 row = 0; row < dimensions.numberOfRows; ++row)
            locations.append({row, m_currentSelection->index});
        break;
    case Selection::Kind::grid:
        for (qint64 row = m_currentSelection->rows.lowerBound; row < m_currentSelection->rows.upperBound; ++row)
            for (qint64 column = m_currentSelection->columns.lowerBound;
                 column < m_currentSelection->columns.upperBound; ++column)
                locations.append({row, column});
        break;
    }
    return locations;
}

// The result is in the grid's coordinates, without the offset that drawing adds. There is none
// when no cells are selected or the grid does not exist.
std::optional<QRectF> TableWidget::rectEnclosingSelectedCells() const {
    const QList<TableCellLocation> locations = selectedCellLocations();
    if (locations.isEmpty() || !m_grid)
        return std::nullopt;
    const TableGridLayout &layout = m_grid->cellLayout();
    std::optional<QRectF> enclosing;
    for (const TableCellLocation &location : locations) {
        const QRectF frame = integralRect(layout.cellFrame(location));
        enclosing = enclosing ? enclosing->united(frame) : frame;
    }
    return enclosing;
}

// Updates the buttons but neither clears the selection nor asks for a redraw; highlightCell() does
// both around it.
void TableWidget::setHighlightedCellLocation(const std::optional<TableCellLocation> &location) {
    m_highlightedCellLocation = location;
    updateButtonAppearance();
    updateButtonPositions();
}

void TableWidget::repairCellSelectionAndHighlight() {
    const TableDimensions &dimensions = m_model.tableDimensions();
    if (m_highlightedCellLocation && !dimensions.contains(*m_highlightedCellLocation))
        setHighlightedCellLocation(std::nullopt);
    std::optional<Selection> repaired = m_currentSelection;
    if (repaired) {
        switch (repaired->kind) {
        case Selection::Kind::row:
            // Indices start at 0, so in a table of 3 rows index 3 is already outside. A single
            // line cannot be shortened and is dropped.
            if (repaired->index >= dimensions.numberOfRows)
                repaired.reset();
            break;
        case Selection::Kind::column:
            if (repaired->index >= dimensions.numberOfColumns)
                repaired.reset();
            break;
        case Selection::Kind::grid: {
            const TableIndexRange rows = tableWidgetSelectionClamped(repaired->rows, dimensions.numberOfRows);
            const TableIndexRange columns = tableWidgetSelectionClamped(repaired->columns, dimensions.numberOfColumns);
            // A grid selection shrinks to what is left: rows {1, 5} in a table of 3 rows becomes
            // {1, 3}. If either axis ends up empty, no cell remains and the selection goes.
            if (rows.isEmpty() || columns.isEmpty())
                repaired.reset();
            else
                repaired = Selection::grid(rows, columns);
            break;
        }
        }
    }
    // Runs even when nothing was repaired, so a redraw is requested, and a selection that survives
    // takes first responder again.
    setCurrentSelection(repaired);
}

void TableWidget::highlightCell(const TableCellLocation &at) {
    setCurrentSelection(std::nullopt);
    setHighlightedCellLocation(at);
    setNativeViewNeedsDisplay();
}

bool TableWidget::resignFirstResponder() {
    // State is cleared before the platform is asked, so it is gone even if the platform call
    // returns false.
    setCurrentSelection(std::nullopt);
    setHighlightedCellLocation(std::nullopt);
    setNativeViewNeedsDisplay();
    return platformResignFirstResponder();
}

void TableWidget::handlePan(TableGridCell &inCell, QPointF atPointInCell, TableCellTextView &withTextView,
                            PanStage stage) {
    // Cells sit in the grid, the grid at its origin in the widget.
    const QPointF gridOrigin = grid().frame().topLeft();
    // Adds up the nested origins: a point (3, 4) in a cell at (100, 20), with the grid at (5, 5),
    // becomes (108, 29). The start point is stored in the same coordinates, so the pan can move on
    // to other cells.
    const QPointF inWidget = atPointInCell + inCell.frame().topLeft() + gridOrigin;
    if (stage == PanStage::ending)
        prepareToEndPan(withTextView);
    else if (stage == PanStage::beginning)
        m_panStartPoint = inWidget;
    // Without a recorded beginning there is no cell to select from.
    if (!m_panStartPoint)
        return;
    const QPointF inTextView = atPointInCell - withTextView.frame().topLeft();
    const QRectF textViewBounds(QPointF(0, 0), withTextView.frame().size());
    // While no cells are selected, a pan inside the focused text view is left to that view. Once a
    // cell selection exists the pan goes on changing it, even back inside the text.
    if (!m_currentSelection && textViewBounds.contains(inTextView) && withTextView.isFirstResponder())
        return;
    if (stage == PanStage::ongoing)
        prepareToHandleOngoingMultipleCellPan(inCell, withTextView);
    const TableGridLayout &layout = grid().cellLayout();
    const auto start = layout.cellLocation(*m_panStartPoint - gridOrigin);
    auto current = layout.cellLocation(inWidget - gridOrigin);
    if (!start)
        return;
    // Outside the cells an existing selection stays as it is; without one, the start cell stands
    // in and is selected alone.
    if (!current) {
        if (m_currentSelection)
            return;
        current = start;
    }
    // Minimum and maximum make the direction of the pan irrelevant, and the added 1 makes the end
    // exclusive: from (2, 1) to (0, 3) gives rows {0, 3} and columns {1, 4}.
    setCurrentSelection(Selection::grid({std::min(start->row, current->row), std::max(start->row, current->row) + 1},
                                        {std::min(start->column, current->column),
                                         std::max(start->column, current->column) + 1}));
    makeFirstResponderInWindow();
    if (stage == PanStage::ending)
        handleEndOfSelectionPan();
}

void TableWidget::focusCell(const TableCellLocation &at, bool selectingAll) {
    const auto cell = grid().cellView(at);
    if (!cell)
        return;
    cell->textView().makeTextCellTextViewFirstResponder();
    if (selectingAll)
        cell->textView().selectAll();
}

void TableWidget::moveCursorOutOfTable(RelativeCursorLocation to) {
    if (WidgetHostingTextView *host = widgetHostingTextView())
        host->moveCursor(to, *this);
}

bool TableWidget::canNavigateToPreviousCell() const {
    return m_highlightedCellLocation && *m_highlightedCellLocation != TableCellLocation{0, 0};
}

// No target means either no neighbour on that side or no highlighted cell. The result tells
// whether editing stayed in the table; false means the cursor was sent to the given side of it.
bool TableWidget::moveEditFocus(const std::optional<TableCellLocation> &target, TableCellTextSelection textSelection,
                                RelativeCursorLocation otherwise) {
    if (!target) {
        moveCursorOutOfTable(otherwise);
        return false;
    }
    grid().editCell(*target, textSelection);
    return true;
}

bool TableWidget::gotoPreviousCell(TableCellTextSelection textSelection) {
    const TableDimensions &dimensions = m_model.tableDimensions();
    return moveEditFocus(m_highlightedCellLocation ? dimensions.locationPreceding(*m_highlightedCellLocation) : std::nullopt,
                         textSelection, RelativeCursorLocation::front);
}

void TableWidget::gotoNextCell() {
    const auto following =
        m_highlightedCellLocation ? m_model.tableDimensions().locationFollowing(*m_highlightedCellLocation) : std::nullopt;
    if (following) {
        // A following cell without a view ends the call here, so no row is added while a next cell
        // exists.
        if (grid().cellView(*following))
            focusCell(*following, true);
        return;
    }
    // From the last cell of a table whose last row is 2, this inserts row 3, and addLine() focuses
    // (3, 0).
    addRow(InsertionOrder::after);
}

// Unlike the version without arguments, this one adds a row only on request and otherwise leaves
// behind the table. True also covers the added row.
bool TableWidget::gotoNextCell(bool creatingNewRowIfAtEnd, TableCellTextSelection textSelection) {
    const auto target =
        m_highlightedCellLocation ? m_model.tableDimensions().locationFollowing(*m_highlightedCellLocation) : std::nullopt;
    if (target) {
        grid().editCell(*target, textSelection);
        return true;
    }
    if (creatingNewRowIfAtEnd) {
        addRow(InsertionOrder::after);
        return true;
    }
    moveCursorOutOfTable(RelativeCursorLocation::behind);
    return false;
}

bool TableWidget::gotoAboveCell(TableCellTextSelection textSelection) {
    const TableDimensions &dimensions = m_model.tableDimensions();
    return moveEditFocus(m_highlightedCellLocation ? dimensions.locationAbove(*m_highlightedCellLocation) : std::nullopt,
                         textSelection, RelativeCursorLocation::above);
}

bool TableWidget::gotoBelowCell(TableCellTextSelection textSelection) {
    const TableDimensions &dimensions = m_model.tableDimensions();
    return moveEditFocus(m_highlightedCellLocation ? dimensions.locationBelow(*m_highlightedCellLocation) : std::nullopt,
                         textSelection, RelativeCursorLocation::below);
}

bool TableWidget::stealFocusIfNeeded(SelectionTraversalDirection whenSelectionTraverses) {
    // Moving backward enters at the end of the last cell; otherwise the cursor goes to position 0
    // of the first cell, if that has a view.
    if (whenSelectionTraverses == SelectionTraversalDirection::backward) {
        grid().editCell(m_model.tableDimensions().lastLocation(), TableCellTextSelection::lastInsertionPosition);
    } else if (const auto cell = grid().cellView({0, 0})) {
        cell->textView().makeTextCellTextViewFirstResponder();
        cell->textView().setCellSelectedTextRange(platform::Range(0, 0));
    }
    return true;
}

void TableWidget::handleRowButtonTap() {
    // An existing selection of any kind is set again rather than turned into a row, which repeats
    // the setter's effects: the widget takes focus and comes to the front if hosted.
    if (m_currentSelection)
        setCurrentSelection(m_currentSelection);
    else if (m_highlightedCellLocation)
        setCurrentSelection(Selection::row(m_highlightedCellLocation->row));
}

void TableWidget::handleColumnButtonTap() {
    if (m_currentSelection)
        setCurrentSelection(m_currentSelection);
    else if (m_highlightedCellLocation)
        setCurrentSelection(Selection::column(m_highlightedCellLocation->column));
}

} // namespace ondrix
