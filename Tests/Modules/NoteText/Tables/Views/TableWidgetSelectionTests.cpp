/*
 * Checks how a table's selection, its highlighted cell and the focus change when the user drags,
 * moves between cells, taps a button or when the table shrinks. laidOut() gives the cells their
 * frames, and the two pan helpers feed drag steps into handlePan() as a cell would report them.
 * The outcome is read from the widget, from the cells' text selections, from the window's first
 * responder and, where the cursor leaves the table, from the host's selection.
 */
#include "Modules/NoteText/Tables/Views/TableWidgetFixture.h"
#include "Tables/Views/TableGridLayout.h"

using namespace tabletest;
using Selection = TableWidget::Selection;

namespace {

class TableWidgetSelectionTests : public TableWidgetFixture {
protected:
    /// A laid-out table: every cell 100 × 48, rows from y 10 in the grid.
    HeadlessTableWidget &laidOut(qint64 rows, qint64 columns) {
        HeadlessTableWidget &table = show(tableModel(rows, columns));
        table.grid().resize(QSizeF(100 * qreal(columns), 10000));
        // The layout is run at once because the tests read frames without drawing:
        // panAtGridPoint() subtracts a cell's origin, and the selection rectangle is compared in
        // grid coordinates.
        table.grid().layout();
        return table;
    }
    /// A drag step at the middle of a cell.
    static void panAt(HeadlessTableWidget &table, TableCellLocation at, TableWidget::PanStage stage) {
        HeadlessGridCell &cell = table.cellAt(at.row, at.column);
        // The point is relative to the cell, so (50, 24) is the middle of 100 × 48 whichever cell
        // is meant.
        table.handlePan(cell, QPointF(50, 24), dynamic_cast<HeadlessCellTextView &>(cell.textView()), stage);
    }
    /// A drag step at a point of the grid, reported by the cell (0, 0).
    static void panAtGridPoint(HeadlessTableWidget &table, QPointF point, TableWidget::PanStage stage) {
        HeadlessGridCell &cell = table.cellAt(0, 0);
        // handlePan() expects a point relative to the reporting cell. Cell (0, 0) starts at (0,
        // 10) in the grid, so grid point (50, 2) is passed as (50, -8), above the cell.
        table.handlePan(cell, point - cell.frame().topLeft(), dynamic_cast<HeadlessCellTextView &>(cell.textView()),
                        stage);
    }
};

} // namespace

TEST_F(TableWidgetSelectionTests, DraggingSelectsTheBlockBetweenStartAndCurrentCell) {
    HeadlessTableWidget &table = laidOut(3, 4);
    panAt(table, {2, 3}, TableWidget::PanStage::beginning);
    panAt(table, {0, 1}, TableWidget::PanStage::ongoing);
    // The drag runs up and to the left, yet the block is stored in ascending order with its ends
    // excluded: rows 0 to 2 and columns 1 to 3.
    EXPECT_EQ(table.currentSelection(), Selection::grid({0, 3}, {1, 4}));
    EXPECT_EQ(factory->window->firstResponder, &table);
    // The ending step still moves the block. Back in the starting cell it shrinks to that one cell
    // and remains a selection.
    panAt(table, {2, 3}, TableWidget::PanStage::ending);
    EXPECT_EQ(table.currentSelection(), Selection::grid({2, 3}, {3, 4}));
    EXPECT_EQ(table.selectedCellLocations(), (QList<TableCellLocation>{{2, 3}}));
}

TEST_F(TableWidgetSelectionTests, DraggingInsideTheEditedTextSelectsText) {
    HeadlessTableWidget &table = laidOut(2, 2);
    table.grid().editCell({0, 0}, TableCellTextSelection::wholeText);
    // The drag stays in the cell being edited, so it belongs to the text: no block appears and the
    // cell keeps its highlight.
    panAt(table, {0, 0}, TableWidget::PanStage::beginning);
    panAt(table, {0, 0}, TableWidget::PanStage::ongoing);
    EXPECT_FALSE(table.currentSelection());
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{0, 0}));
}

TEST_F(TableWidgetSelectionTests, DraggingOffTheTableKeepsTheBlock) {
    HeadlessTableWidget &table = laidOut(2, 2);
    panAt(table, {0, 0}, TableWidget::PanStage::beginning);
    panAt(table, {1, 1}, TableWidget::PanStage::ongoing);
    // The point lies far outside the 200 × 96 of cells and names no cell, so the block from the
    // step before stays.
    panAtGridPoint(table, QPointF(500, 500), TableWidget::PanStage::ongoing);
    EXPECT_EQ(table.currentSelection(), Selection::grid({0, 2}, {0, 2}));

    // This replaces the first widget, so the reference above must not be used from here on.
    HeadlessTableWidget &other = laidOut(2, 2);
    panAtGridPoint(other, QPointF(50, 2), TableWidget::PanStage::beginning);
    panAt(other, {1, 1}, TableWidget::PanStage::ongoing);
    EXPECT_FALSE(other.currentSelection()) << "a drag from the top margin starts in no cell";
}

TEST_F(TableWidgetSelectionTests, SelectedLocationsAndTheirEnclosingRectangle) {
    HeadlessTableWidget &table = laidOut(3, 2);
    table.setCurrentSelection(Selection::column(1));
    EXPECT_EQ(table.selectedCellLocations(), (QList<TableCellLocation>{{0, 1}, {1, 1}, {2, 1}}));
    // The rectangle is in grid coordinates, where column 1 starts at x 100 and the rows at y 10.
    EXPECT_EQ(table.rectEnclosingSelectedCells(), QRectF(100, 10, 100, 3 * 48));
    table.setCurrentSelection(Selection::row(2));
    EXPECT_EQ(table.selectedCellLocations(), (QList<TableCellLocation>{{2, 0}, {2, 1}}));
    table.setCurrentSelection(std::nullopt);
    EXPECT_TRUE(table.selectedCellLocations().isEmpty());
    // Without a selection there is no rectangle at all, rather than an empty one.
    EXPECT_FALSE(table.rectEnclosingSelectedCells());
}

TEST_F(TableWidgetSelectionTests, SelectionAndHighlightExcludeEachOther) {
    HeadlessTableWidget &table = laidOut(2, 2);
    table.highlightCell({1, 1});
    // Setting a selection takes the highlight away, and highlighting a cell below takes the
    // selection away.
    table.setCurrentSelection(Selection::row(0));
    EXPECT_FALSE(table.highlightedCellLocation());
    EXPECT_GT(table.broughtToFront, 0);
    table.highlightCell({1, 0});
    EXPECT_FALSE(table.currentSelection());
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{1, 0}));
}

TEST_F(TableWidgetSelectionTests, ShrinkingTheTableRepairsSelectionAndHighlight) {
    struct Case {
        std::optional<Selection> before;
        std::optional<Selection> after;
    };
    // The table goes from 4 × 3 to 2 × 2. Rows 1 to 3 are cut to row 1, while row 3 alone and rows
    // 2 to 3 have nothing left and give no selection. Column 1 still exists and stays.
    for (const Case &c : {Case{Selection::grid({1, 4}, {0, 2}), Selection::grid({1, 2}, {0, 2})},
                          Case{Selection::row(3), std::nullopt}, Case{Selection::column(1), Selection::column(1)},
                          Case{Selection::grid({2, 4}, {0, 1}), std::nullopt}}) {
        // Each case starts from a new table, so no repaired selection carries over into the next.
        HeadlessTableWidget &table = laidOut(4, 3);
        table.setCurrentSelection(c.before);
        table.setWidgetData(tableModel(2, 2).attributeWidgetData());
        EXPECT_EQ(table.currentSelection(), c.after);
    }
    HeadlessTableWidget &table = laidOut(3, 2);
    // Row 2 goes when the table shrinks to two rows, and the highlight is dropped rather than
    // moved to a remaining cell.
    table.highlightCell({2, 0});
    table.setWidgetData(tableModel(2, 2).attributeWidgetData());
    EXPECT_FALSE(table.highlightedCellLocation());
}

TEST_F(TableWidgetSelectionTests, MovingBetweenCells) {
    HeadlessTableWidget &table = laidOut(2, 3);
    table.grid().editCell({1, 0}, TableCellTextSelection::wholeText);
    // Going back from the first cell of row 1 wraps to the last cell of row 0.
    EXPECT_TRUE(table.gotoPreviousCell(TableCellTextSelection::lastInsertionPosition));
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{0, 2}));
    // The text "02" has two characters, so its last insertion position is 2.
    EXPECT_EQ(table.textViewAt(0, 2).selection, platform::Range(2, 0));
    EXPECT_TRUE(table.gotoBelowCell(TableCellTextSelection::firstInsertionPosition));
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{1, 2}));
    EXPECT_TRUE(table.gotoAboveCell(TableCellTextSelection::current));
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{0, 2}));
    // From (0, 2) there is (0, 1) to go back to and, across the row's end, (1, 0) to go on to.
    EXPECT_TRUE(table.canNavigateToPreviousCell());
    EXPECT_TRUE(table.canNavigateToNextCell());
}

TEST_F(TableWidgetSelectionTests, LeavingTheTableMovesTheNoteCursor) {
    HeadlessTableWidget &table = laidOut(2, 3);
    table.grid().editCell({0, 0}, TableCellTextSelection::wholeText);
    EXPECT_FALSE(table.canNavigateToPreviousCell());
    // A move that finds no cell returns false and puts the host's cursor beside the table instead.
    EXPECT_FALSE(table.gotoPreviousCell(TableCellTextSelection::wholeText));
    EXPECT_EQ(host.selection, platform::Range(0, 0)) << "in front of the table";
    EXPECT_FALSE(table.gotoAboveCell(TableCellTextSelection::wholeText));

    table.grid().editCell({1, 2}, TableCellTextSelection::wholeText);
    // With false as its first argument the move adds no row at the last cell, so it leaves the
    // table.
    EXPECT_FALSE(table.gotoNextCell(false, TableCellTextSelection::wholeText));
    EXPECT_EQ(host.selection, platform::Range(1, 0)) << "behind the table";
    EXPECT_FALSE(table.gotoBelowCell(TableCellTextSelection::wholeText));
    // Moving down goes one further than moving on: past the line break at 1 to the start of
    // "after".
    EXPECT_EQ(host.selection, platform::Range(2, 0));
}

TEST_F(TableWidgetSelectionTests, NextCellFromTheLastAddsARow) {
    HeadlessTableWidget &table = laidOut(2, 2);
    table.grid().editCell({1, 1}, TableCellTextSelection::wholeText);
    // With true the last cell is no way out: the table grows from two rows to three and editing
    // goes on in the first cell of the new row.
    EXPECT_TRUE(table.gotoNextCell(true, TableCellTextSelection::wholeText));
    EXPECT_EQ(table.model().tableDimensions(), (TableDimensions{3, 2}));
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{2, 0}));

    table.gotoNextCell();
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{2, 1}));
    EXPECT_EQ(table.textViewAt(2, 1).selection, platform::Range(0, 0)) << "all of an empty text";
}

TEST_F(TableWidgetSelectionTests, EnteringFromTheNoteText) {
    HeadlessTableWidget &table = laidOut(2, 2);
    // Coming backward, the cursor enters at the end of the last cell, behind both characters of
    // "11"; coming forward, it enters at the start of the first.
    EXPECT_TRUE(table.stealFocusIfNeeded(TextViewWidget::SelectionTraversalDirection::backward));
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{1, 1}));
    EXPECT_EQ(table.textViewAt(1, 1).selection, platform::Range(2, 0));
    EXPECT_TRUE(table.stealFocusIfNeeded(TextViewWidget::SelectionTraversalDirection::forward));
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{0, 0}));
    EXPECT_EQ(table.textViewAt(0, 0).selection, platform::Range(0, 0));
}

TEST_F(TableWidgetSelectionTests, ButtonTapsSelectTheEditedRowOrColumn) {
    HeadlessTableWidget &table = laidOut(2, 2);
    table.grid().editCell({1, 0}, TableCellTextSelection::wholeText);
    // The button takes its row from the cell being edited, here (1, 0), and the table itself
    // becomes first responder in place of that cell's text.
    table.handleRowButtonTap();
    EXPECT_EQ(table.currentSelection(), Selection::row(1));
    EXPECT_EQ(factory->window->firstResponder, &table);
    table.handleColumnButtonTap();
    EXPECT_EQ(table.currentSelection(), Selection::row(1)) << "a selection stays";
    // The selection lasts as long as the table has the focus; giving that up clears it.
    EXPECT_TRUE(table.resignFirstResponder());
    EXPECT_FALSE(table.currentSelection());
}
