/*
 * Tests the widget's commands: adding and deleting rows and columns, aligning, styling and
 * clearing cells. A command takes its target from the current cell selection or, failing that for
 * most of them, from the highlighted cell, so each test sets one of these before it acts. It then
 * compares the model with the changes the host received, which name the affected paragraphs. The
 * fixture's cells hold their row and column as text, so "30" is row 3, column 0, and a moved cell
 * can be recognised.
 */
#include "Modules/NoteText/Tables/Views/TableWidgetFixture.h"
#include "Tables/Views/TableGridLayout.h"

using namespace tabletest;
using Selection = TableWidget::Selection;
using Order = TableWidget::InsertionOrder;

namespace {

class TableWidgetCommandsTests : public TableWidgetFixture {
protected:
    static QString boldKey() { return InlineStyles::stringAttributeValue(InlineStyle::bold).key(); }
    // Looks at the first character only. An empty text counts as not bold and is ruled out first,
    // so that no attribute is read at an index that doesn't exist.
    static bool isBold(const TableWidget &table, TableCellLocation at) {
        const platform::AttributedString &text = table.model().cellModel(at).text();
        return !text.isEmpty() && text.attribute(boldKey(), 0).isValid();
    }
};

} // namespace

TEST_F(TableWidgetCommandsTests, InsertionAndDeletionIndicesFollowTheCurrentCells) {
    HeadlessTableWidget &table = show(tableModel(4, 4));
    struct Case {
        std::optional<Selection> selection;
        std::optional<TableCellLocation> highlight;
        std::optional<qint64> rowBefore, rowAfter, columnBefore, columnAfter;
        std::optional<std::pair<qint64, qint64>> rows, columns;
    };
    // Grid ranges exclude their end, while deletion ranges are a first index and a count. Rows {1,
    // 3} are rows 1 and 2: insertion goes to 1 or 3 and deletion is (1, 2). A row selection gives
    // no column answers and a column selection no row answers, but a highlighted cell gives both.
    // With neither, every answer is empty.
    for (const Case &c :
         {Case{Selection::row(2), {}, 2, 3, {}, {}, std::pair<qint64, qint64>(2, 1), {}},
          Case{Selection::column(1), {}, {}, {}, 1, 2, {}, std::pair<qint64, qint64>(1, 1)},
          Case{Selection::grid({1, 3}, {0, 2}), {}, 1, 3, 0, 2, std::pair<qint64, qint64>(1, 2),
               std::pair<qint64, qint64>(0, 2)},
          Case{{}, TableCellLocation{2, 1}, 2, 3, 1, 2, std::pair<qint64, qint64>(2, 1), std::pair<qint64, qint64>(1, 1)},
          Case{{}, {}, {}, {}, {}, {}, {}, {}}}) {
        table.setCurrentSelection(c.selection);
        if (c.highlight)
            table.highlightCell(*c.highlight);
        EXPECT_EQ(table.indexOfRowForInsertion(Order::before), c.rowBefore);
        EXPECT_EQ(table.indexOfRowForInsertion(Order::after), c.rowAfter);
        EXPECT_EQ(table.indexOfColumnForInsertion(Order::before), c.columnBefore);
        EXPECT_EQ(table.indexOfColumnForInsertion(Order::after), c.columnAfter);
        EXPECT_EQ(table.rowsForDeletion(), c.rows);
        EXPECT_EQ(table.columnsForDeletion(), c.columns);
        // The table is shared by all cases, so a highlight left behind would answer for the next
        // one.
        table.setHighlightedCellLocation(std::nullopt);
    }
}

TEST_F(TableWidgetCommandsTests, AddingARowReportsItsCellsAndEditsItsFirstCell) {
    HeadlessTableWidget &table = show(tableModel(4, 2));
    // Rows 1 and 2 are selected, so the new row becomes row 3 and the old row 3, with the text
    // "30", moves to 4.
    table.setCurrentSelection(Selection::grid({1, 3}, {0, 2}));
    table.addTableRowAfterCellSelection();
    EXPECT_EQ(table.model().tableDimensions(), (TableDimensions{5, 2}));
    EXPECT_EQ(table.model().cellModel(TableCellLocation{4, 0}).text().string(), "30");
    ASSERT_EQ(host.changes.size(), 1);
    EXPECT_TRUE(host.changes.first().reloadNeeded);
    EXPECT_TRUE(host.changes.first().paragraphIdentifiers.isEmpty()) << "new empty cells name no paragraph";
    EXPECT_EQ(table.grid().model(), table.model()) << "the host's reload reached the grid";
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{3, 0}));

    // The selection is set again because adding the row went on to edit its first cell. Inserting
    // before rows 1 and 2 puts the new row at 1 and moves "10" to row 2.
    table.setCurrentSelection(Selection::grid({1, 3}, {0, 2}));
    table.addTableRowBeforeCellSelection();
    EXPECT_EQ(table.model().cellModel(TableCellLocation{2, 0}).text().string(), "10");
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{1, 0}));
}

TEST_F(TableWidgetCommandsTests, AddingAColumnAfterTheEditedCell) {
    HeadlessTableWidget &table = show(tableModel(3, 2));
    table.grid().editCell({2, 1}, TableCellTextSelection::wholeText);
    table.addTableColumnAfterCellSelection();
    EXPECT_EQ(table.model().tableDimensions(), (TableDimensions{3, 3}));
    // Editing moves to the top of the new column, not to the row that was being edited.
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{0, 2}));
}

TEST_F(TableWidgetCommandsTests, CommandsThatDoNotFitTheSelectionDoNothing) {
    HeadlessTableWidget &table = show(tableModel(3, 3));
    // A column selection names no row to insert next to, and a row selection no column, so both
    // commands end without a change or a report.
    table.setCurrentSelection(Selection::column(1));
    table.addTableRowAfterCellSelection();
    table.setCurrentSelection(Selection::row(1));
    table.addTableColumnAfterCellSelection();
    EXPECT_EQ(table.model().tableDimensions(), (TableDimensions{3, 3}));
    EXPECT_TRUE(host.changes.isEmpty());
}

TEST_F(TableWidgetCommandsTests, DeletingRowsKeepsOneAndReportsTheDeletedParagraphs) {
    HeadlessTableWidget &table = show(tableModel(3, 2));
    table.grid().resize(QSizeF(200, 10000));
    // All three rows are selected. Since one must remain, the command does nothing at all instead
    // of deleting two.
    table.setCurrentSelection(Selection::grid({0, 3}, {0, 1}));
    EXPECT_FALSE(table.canDeleteTableRows());
    table.deleteTableRows();
    EXPECT_EQ(table.model().tableDimensions(), (TableDimensions{3, 2}));

    // Only column 0 is selected, but rows go as a whole, so the report names the paragraphs of
    // column 1 too.
    table.setCurrentSelection(Selection::grid({0, 2}, {0, 1}));
    EXPECT_TRUE(table.canDeleteTableRows());
    table.deleteTableRows();
    EXPECT_EQ(table.model().tableDimensions(), (TableDimensions{1, 2}));
    ASSERT_EQ(host.changes.size(), 1);
    EXPECT_EQ(host.changes.first().paragraphIdentifiers, paragraphs({"00", "01", "10", "11"}));
    EXPECT_FALSE(table.currentSelection());
    EXPECT_FALSE(table.highlightedCellLocation());

    // Row 2 is the one left and now has index 0, which is why deleting its first column reports
    // "20".
    table.highlightCell({0, 0});
    EXPECT_FALSE(table.canDeleteTableRows()) << "a one-row table keeps its row";
    EXPECT_TRUE(table.canDeleteTableColumns());
    table.deleteTableColumns();
    EXPECT_EQ(table.model().tableDimensions(), (TableDimensions{1, 1}));
    EXPECT_EQ(host.changes.last().paragraphIdentifiers, paragraphs({"20"}));
    table.highlightCell({0, 0});
    EXPECT_FALSE(table.canDeleteTableColumns());
}

TEST_F(TableWidgetCommandsTests, AligningColumns) {
    HeadlessTableWidget &table = show(tableModel(2, 3));
    table.setCurrentSelection(Selection::row(0));
    ASSERT_TRUE(table.canAlignColumn());
    table.alignColumnRight();
    // The selected row crosses all three columns, and alignment belongs to a column as a whole. So
    // the cells of row 1 are aligned too, and six paragraphs are reported.
    for (qint64 column = 0; column < 3; ++column)
        EXPECT_EQ(table.model().alignment(column), TableTextAlignment::right);
    EXPECT_EQ(host.changes.last().paragraphIdentifiers.size(), 6);
    EXPECT_EQ(table.currentSelection(), Selection::row(0)) << "aligning keeps the selection";

    // Editing replaces the row selection as the target: only column 1 changes now, and column 0
    // keeps the alignment set before.
    table.grid().editCell({1, 1}, TableCellTextSelection::wholeText);
    table.alignColumnCenter();
    EXPECT_EQ(table.model().alignment(1), TableTextAlignment::center);
    EXPECT_EQ(table.model().alignment(0), TableTextAlignment::right);
    EXPECT_EQ(host.changes.last().paragraphIdentifiers, paragraphs({"01", "11"}));
    EXPECT_EQ(table.highlightedCellLocation(), (TableCellLocation{1, 1})) << "editing goes on in the same cell";

    // Both have to be cleared, since either one alone would still name a column.
    table.setHighlightedCellLocation(std::nullopt);
    table.setCurrentSelection(std::nullopt);
    EXPECT_FALSE(table.canAlignColumn());
}

TEST_F(TableWidgetCommandsTests, StylesOverSelectedCellsFollowTheFirstNonEmptyCell) {
    TableWidgetModel model = tableModel(1, 3);
    // The first cell is emptied, so the state of "01", the next one with text, decides whether the
    // toggle sets or removes bold.
    model.updateCell({0, 0}, [](TableCellModel cell) {
        cell.setText(platform::AttributedString());
        return cell;
    });
    HeadlessTableWidget &table = show(model);
    table.setCurrentSelection(Selection::row(0));
    table.toggleBoldInSelection();
    EXPECT_TRUE(isBold(table, {0, 1}));
    EXPECT_TRUE(isBold(table, {0, 2}));
    EXPECT_TRUE(table.model().cellModel(TableCellLocation{0, 0}).text().isEmpty());
    // The empty cell is left as it is and missing from the report.
    EXPECT_EQ(host.changes.last().paragraphIdentifiers, paragraphs({"01", "02"}));
    table.toggleBoldInSelection();
    EXPECT_FALSE(isBold(table, {0, 1}));
    EXPECT_FALSE(isBold(table, {0, 2}));

    // A highlighted cell alone is no target for this command, unlike for inserting, deleting and
    // aligning.
    table.highlightCell({0, 1});
    const TableWidgetModel before = table.model();
    table.toggleBoldInSelection();
    EXPECT_EQ(table.model(), before) << "no cell selection, no change";
    EXPECT_TRUE(host.changes.last().paragraphIdentifiers.isEmpty()) << "the host is told all the same";
}

TEST_F(TableWidgetCommandsTests, ClearingCellsKeepsShapeAlignmentAndRememberedParagraphs) {
    TableWidgetModel model = tableModel(2, 2);
    model.changeAlignment(1, TableTextAlignment::center);
    // The identifier is stored while the cell still has text. It becomes the cell's answer once
    // the text is gone, so an emptied cell can still be matched to a paragraph.
    model.updateCell({0, 1}, [](TableCellModel cell) {
        cell.setEmptyTextAttributes(TableCellModel::EmptyTextAttributes{2, QStringLiteral("KEPT")});
        return cell;
    });
    HeadlessTableWidget &table = show(model);
    table.deleteContentsOfCells({{0, 1}, {1, 1}});
    EXPECT_TRUE(table.model().cellModel(TableCellLocation{0, 1}).text().isEmpty());
    EXPECT_EQ(table.model().cellModel(TableCellLocation{1, 1}).cellAlignment(), TableTextAlignment::center);
    EXPECT_EQ(table.model().tableDimensions(), (TableDimensions{2, 2}));
    EXPECT_EQ(table.paragraphIdentifiers(TableCellLocation{0, 1}), QSet<QString>{"KEPT"});
    EXPECT_TRUE(host.changes.isEmpty()) << "the caller reports the change";
}
