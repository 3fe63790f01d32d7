/*
 * Tests how the grid turns the offered room and the cell texts into column widths, row heights and
 * frames, and how its cell views follow. resize() brings the layout's sizes up to date; layout()
 * then moves the cell views and returns the ones it placed, so a view's frame is read only after
 * both. The expected numbers rest on text of 8 points a character and 20 points a line, with 4
 * points of padding on each side of a cell. Other tests cover reuse of views, placing the
 * selection and deciding whether a text needs replacing.
 */
#include "Modules/NoteText/Tables/Views/TableWidgetFixture.h"
#include <algorithm>
#include "Tables/TableCellText.h"
#include "Tables/Views/TableGridCell.h"
#include "Tables/Views/TableGridLayout.h"

using namespace tabletest;
using platform::AttributedString;

namespace {

class TableGridTests : public TableWidgetFixture {};

} // namespace

TEST_F(TableGridTests, ColumnsShareTheRoomUpToTheMaximumCellWidth) {
    struct Case {
        qreal available;
        qreal columnWidth;
    };
    // Three columns share the width equally, capped at 200 each: 300 gives 100 and 600 gives 200,
    // but 900 also gives 200 instead of 300. The height of 10000 is ample, so it plays no part.
    for (const Case &c : {Case{600, 200}, Case{300, 100}, Case{900, 200}}) {
        TableGrid &grid = show(tableModel(2, 3)).grid();
        grid.resize(QSizeF(c.available, 10000));
        EXPECT_EQ(grid.cellLayout().columnWidths(), QList<qreal>(3, c.columnWidth)) << c.available;
    }
}

TEST_F(TableGridTests, RowsOfShortTextsTakeTheMinimumTextAreaAndPadding) {
    TableGrid &grid = show(tableModel(2, 2)).grid();
    grid.resize(QSizeF(400, 10000));
    // One line of text needs 20 points, but the text area is never lower than 40; 4 points of
    // padding above and below make 48.
    EXPECT_EQ(grid.cellLayout().rowHeights(), QList<qreal>(2, 40 + 8));
    // Two rows of 48 plus a margin of 10 above and below make a frame height of 116, against 96
    // for the fitting size.
    EXPECT_EQ(grid.frame(), QRectF(5, 5, 400, 2 * 48 + 10 + 10)) << "the frame adds both margins";
    EXPECT_EQ(grid.sizeThatFits(QSizeF(400, 10000)), QSizeF(400, 96)) << "the fitting size has none";
}

TEST_F(TableGridTests, ARowGrowsWithItsTallestCell) {
    TableWidgetModel model = tableModel(2, 2);
    // 192 points of text room hold 24 characters a line: 60 make three lines.
    model.updateCell({1, 0}, [](TableCellModel cell) {
        cell.setText(AttributedString(QString(60, 'x')));
        return cell;
    });
    TableGrid &grid = show(model).grid();
    grid.resize(QSizeF(600, 10000));
    // Each column gets 200 of the 600 points, and padding leaves 192 for text. Three lines take 60
    // points, above the minimum of 40, so the row becomes 68 high while the other stays at 48.
    EXPECT_EQ(grid.cellLayout().rowHeights(), (QList<qreal>{48, 3 * 20 + 8}));
}

TEST_F(TableGridTests, ACellIsMeasuredAgainWhenItsTextOrTheTableChanges) {
    // The layout keeps each cell's size between layouts for the same room:
    // typing, a new width and a table replaced from outside must still count.
    HeadlessTableWidget &table = show(tableModel(2, 2));
    TableGrid &grid = table.grid();
    grid.resize(QSizeF(400, 10000));
    ASSERT_EQ(grid.cellLayout().rowHeights(), (QList<qreal>{48, 48}));

    grid.editCell({1, 0}, TableCellTextSelection::lastInsertionPosition);
    // The cell already holds "10", so typing 60 more makes 62 characters.
    table.textViewAt(1, 0).type(QString(60, 'x'));
    grid.resize(QSizeF(400, 10000));
    EXPECT_EQ(grid.cellLayout().rowHeights(), (QList<qreal>{48, 3 * 20 + 8})) << "62 characters in 24 a line";

    // Columns of 150 leave 142 points for text, fewer than 18 characters a line, so the 62
    // characters need at least four lines. A size kept from the wider layout would still say
    // three.
    grid.resize(QSizeF(300, 10000));
    EXPECT_GT(grid.cellLayout().rowHeights().at(1), 3 * 20 + 8) << "more lines in narrower columns";

    // Here the text changes without any typing, so the kept sizes must also give way when the
    // whole table is replaced.
    table.setWidgetData(tableModel(2, 2).attributeWidgetData());
    grid.resize(QSizeF(300, 10000));
    EXPECT_EQ(grid.cellLayout().rowHeights(), (QList<qreal>{48, 48})) << "short texts again";
}

TEST_F(TableGridTests, BoundsAndFramesBeforeAndAfterLayout) {
    TableGrid &grid = show(tableModel(2, 2)).grid();
    // Held by reference, so the checks after resize() read the updated sizes.
    const TableGridLayout &layout = grid.cellLayout();
    EXPECT_EQ(layout.cellFrame({0, 0}).size(), QSizeF(0, 0)) << "no room offered yet";
    EXPECT_FALSE(layout.cellLocation(QPointF(1, 11)));

    grid.resize(QSizeF(300, 10000));
    // The first row starts below the top margin of 10 and is 48 high, so it ends at 58, where the
    // second begins.
    EXPECT_EQ(layout.verticalBounds(0), (std::pair<qreal, qreal>(10, 58)));
    // An index outside the table gives an empty range at the start of the axis instead of failing:
    // 10 for rows, because of the margin, and 0 for columns.
    EXPECT_EQ(layout.verticalBounds(5), (std::pair<qreal, qreal>(10, 10)));
    EXPECT_EQ(layout.horizontalBounds(1), (std::pair<qreal, qreal>(150, 300)));
    EXPECT_EQ(layout.horizontalBounds(-1), (std::pair<qreal, qreal>(0, 0)));
    EXPECT_EQ(layout.cellFrame({1, 1}), QRectF(150, 58, 150, 48));
    EXPECT_EQ(layout.cellLocation(QPointF(151, 60)), (TableCellLocation{1, 1}));
    EXPECT_FALSE(layout.cellLocation(QPointF(10, 5))) << "the top margin is no cell";

    // Up to here only the layout knows the new frames; this call moves the cell views. The text
    // view then sits 4 points inside its cell, which leaves 142 × 40 of 150 × 48.
    grid.layout();
    EXPECT_EQ(grid.cellView({1, 1})->frame(), QRectF(150, 58, 150, 48));
    EXPECT_EQ(grid.cellView({1, 1})->textView().frame(), QRectF(4, 4, 142, 40));
}

TEST_F(TableGridTests, ALayoutPassPlacesOnlyTheCellsWhoseRowsOrColumnsMoved) {
    HeadlessTableWidget &table = show(tableModel(3, 2));
    TableGrid &grid = table.grid();
    // Turns the placed cells into sorted locations, so that a comparison doesn't depend on the
    // order in which they were placed. Each cell must still belong to the grid, as its location is
    // dereferenced unchecked.
    const auto placedLocations = [&grid](const std::vector<TableGridCell *> &placed) {
        QList<TableCellLocation> locations;
        for (TableGridCell *cell : placed)
            locations.append(*grid.location(*cell));
        std::sort(locations.begin(), locations.end());
        return locations;
    };
    // Checks every cell, not just the placed ones: a cell left out of a pass must already be where
    // the layout wants it.
    const auto expectFramesOfTheLayout = [&grid](const char *when) {
        for (const TableCellLocation &location : grid.model().tableDimensions().allLocations())
            EXPECT_EQ(grid.cellView(location)->frame(), integralRect(grid.cellLayout().cellFrame(location)))
                << when << ": " << location.row << ", " << location.column;
    };
    grid.resize(QSizeF(400, 10000));
    EXPECT_EQ(grid.layout().size(), 6u) << "the first pass places every cell";
    expectFramesOfTheLayout("first pass");
    grid.resize(QSizeF(400, 10000));
    EXPECT_TRUE(grid.layout().empty()) << "nothing moved";

    grid.editCell({1, 0}, TableCellTextSelection::lastInsertionPosition);
    table.textViewAt(1, 0).type(QStringLiteral("x"));
    grid.resize(QSizeF(400, 10000));
    EXPECT_TRUE(grid.layout().empty()) << "a keystroke that keeps the row's height";

    // Row 1 grows from 48 to 68 points, which moves row 2 down by 20. Row 0 lies above both and
    // must not be placed again.
    table.textViewAt(1, 0).type(QString(60, 'x'));
    grid.resize(QSizeF(400, 10000));
    EXPECT_EQ(placedLocations(grid.layout()),
              (QList<TableCellLocation>{{1, 0}, {1, 1}, {2, 0}, {2, 1}}))
        << "the grown row and the row it pushed down";
    expectFramesOfTheLayout("row grown");

    grid.resize(QSizeF(300, 10000));
    EXPECT_EQ(grid.layout().size(), 6u) << "narrower columns move every cell";
    expectFramesOfTheLayout("narrower");

    // The width stays at 300, but three columns now share it and the table has cells that were
    // never placed.
    table.setWidgetData(tableModel(3, 3).attributeWidgetData());
    grid.resize(QSizeF(300, 10000));
    EXPECT_EQ(grid.layout().size(), 9u) << "new cells: every cell is placed";
    expectFramesOfTheLayout("new shape");
}

TEST_F(TableGridTests, ATableWithoutRowsHasZeroColumnsAndNoSize) {
    TableGrid &grid = show(tableModel(2, 3)).grid();
    TableGridLayout &layout = grid.cellLayout();
    // The layout is driven directly here: room and dimensions are set first, then updateLayout()
    // computes from them. With no rows, the three columns still get an entry each, of width 0, and
    // the total has neither width nor height.
    layout.setAvailableGridSize(QSizeF(300, 1000));
    layout.setTableDimensions(TableDimensions{0, 3});
    layout.updateLayout();
    EXPECT_TRUE(layout.rowHeights().isEmpty());
    EXPECT_EQ(layout.columnWidths(), QList<qreal>(3, 0));
    EXPECT_EQ(layout.gridSize(), QSizeF(0, 0));
}

TEST_F(TableGridTests, ShrinkingReusesViewsAndDropsTheOthersWithoutReportingThem) {
    HeadlessTableWidget &table = show(tableModel(2, 3));
    TableGrid &grid = table.grid();
    // Both views are fetched before the update, since the grid can no longer find the one at (0,
    // 2) afterwards.
    const auto kept = grid.cellView({0, 0});
    const auto dropped = grid.cellView({0, 2});
    grid.update(tableModel(2, 2));
    EXPECT_EQ(grid.cellView({0, 0}), kept);
    EXPECT_FALSE(grid.cellView({0, 2}));
    EXPECT_EQ(grid.cellViews().size(), 4u);
    // A dropped view is cut off from its grid, its removal mark is down again when update()
    // returns, and the host hears of no change.
    EXPECT_EQ(dropped->grid(), nullptr);
    EXPECT_FALSE(dropped->isRedundantAndBeingRemoved());
    EXPECT_TRUE(host.changes.isEmpty());
}

TEST_F(TableGridTests, EditCellPlacesTheSelection) {
    struct Case {
        TableCellTextSelection selection;
        platform::Range expected;
    };
    // The cell holds "10", two characters, so its last insertion position is 2 and its whole text
    // is {0, 2}.
    for (const Case &c : {Case{TableCellTextSelection::current, {1, 0}},
                          Case{TableCellTextSelection::firstInsertionPosition, {0, 0}},
                          Case{TableCellTextSelection::lastInsertionPosition, {2, 0}},
                          Case{TableCellTextSelection::wholeText, {0, 2}}}) {
        HeadlessTableWidget &table = show(tableModel(2, 2));
        // This starting selection differs from the three results compared below, so none of them
        // can pass by standing still.
        table.textViewAt(1, 0).selection = platform::Range(1, 0);
        table.grid().editCell({1, 0}, c.selection);
        EXPECT_TRUE(table.textViewAt(1, 0).isFirstResponder());
        // Taking the focus parks the selection at "not found" until placed.
        if (c.selection != TableCellTextSelection::current) {
            // For the current selection only the focus is checked.
            EXPECT_EQ(table.textViewAt(1, 0).selection, c.expected) << int(c.selection);
        }
    }
    TableWidgetModel emptyCell = tableModel(1, 1);
    emptyCell.updateCell({0, 0}, [](TableCellModel cell) {
        cell.setText(AttributedString());
        return cell;
    });
    HeadlessTableWidget &table = show(emptyCell);
    // In an empty cell the last insertion position is also the first, so the result must be a
    // valid 0.
    table.grid().editCell({0, 0}, TableCellTextSelection::lastInsertionPosition);
    EXPECT_EQ(table.textViewAt(0, 0).selection, platform::Range(0, 0));
}

TEST_F(TableGridTests, CellSizeIsTheCappedProposalAndTheTextHeight) {
    HeadlessTableWidget &table = show(tableModel(1, 1));
    const HeadlessGridCell &cell = table.cellAt(0, 0);
    // A width of zero or a negative height leaves no room at all, so the size is zero in both
    // directions.
    EXPECT_EQ(cell.sizeThatFits(QSizeF(0, 100)), QSizeF(0, 0));
    EXPECT_EQ(cell.sizeThatFits(QSizeF(100, -1)), QSizeF(0, 0));
    // The width is the offered one up to 200, and the height comes from the text, not from the 500
    // offered.
    EXPECT_EQ(cell.sizeThatFits(QSizeF(300, 500)), QSizeF(200, 48));
    EXPECT_EQ(cell.sizeThatFits(QSizeF(120, 500)), QSizeF(120, 48));
}

TEST_F(TableGridTests, ShouldReplaceComparesNormalisedTextAndFirstAlignment) {
    HeadlessTableWidget &table = show(tableModel(1, 1));
    const HeadlessGridCell &cell = table.cellAt(0, 0);
    const AttributedString plain(QStringLiteral("text"));
    const AttributedString left = tableCellText(plain, TableTextAlignment::left);
    const AttributedString right = tableCellText(plain, TableTextAlignment::right);
    // The same letters need replacing when the alignment differs, or when only one side carries
    // the cell formatting. Two separately built plain texts with equal content do not, so content
    // decides and not identity.
    EXPECT_FALSE(cell.shouldReplace(left, left));
    EXPECT_TRUE(cell.shouldReplace(left, right));
    EXPECT_TRUE(cell.shouldReplace(left, plain));
    EXPECT_FALSE(cell.shouldReplace(plain, AttributedString(QStringLiteral("text"))));
    EXPECT_TRUE(cell.shouldReplace(plain, AttributedString(QStringLiteral("other"))));
}
