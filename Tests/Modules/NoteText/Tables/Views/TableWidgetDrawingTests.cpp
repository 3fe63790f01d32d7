/*
 * Draws a table widget into a recording context and compares the recorded paths, widths and
 * colours with shapes worked out by hand. The tests take a laid-out table from drawn() and set a
 * highlight or selection; most then draw it and look up commands by index, so the order of drawing
 * matters as much as the shapes. The last test reads the button rectangles instead, which follow
 * the highlight and selection without a draw.
 */
#include "Modules/NoteText/Tables/Views/TableWidgetFixture.h"
#include "Tables/Views/TableGridLayout.h"

using namespace tabletest;
using Selection = TableWidget::Selection;
using Element = TableDrawingPath::Element;

namespace {

class TableWidgetDrawingTests : public TableWidgetFixture {
protected:
    /// Cells of 100 × 48; the grid at (5, 5) and rows from y 10 in it.
    HeadlessTableWidget &drawn(qint64 rows, qint64 columns) {
        HeadlessTableWidget &table = show(tableModel(rows, columns));
        // The width gives each column 100. The height is just ample room: rows stay 48 high, so
        // two rows end at y 15 + 96 = 111.
        table.grid().resize(QSizeF(100 * qreal(columns), 10000));
        return table;
    }
    RecordingDrawingContext context;
    const platform::Color grey = platform::Color::withWhite(0.7);
};

} // namespace

TEST_F(TableWidgetDrawingTests, LinesAndBorderOfATable) {
    HeadlessTableWidget &table = drawn(2, 3);
    table.draw(context);
    ASSERT_EQ(context.commands.size(), 3);
    TableDrawingPath horizontal;
    // Row 1 starts at 5 + 10 + 48 = 63, and three columns reach from x 5 to 305.
    horizontal.moveTo({5, 63});
    horizontal.lineTo({305, 63});
    EXPECT_EQ(context.commands.at(0).path, horizontal);
    EXPECT_EQ(context.commands.at(0).lineWidth, 0.5);
    EXPECT_EQ(context.commands.at(0).color, grey);
    TableDrawingPath vertical;
    // Both column lines share one path, so the whole table takes three commands, however many
    // inner lines it has.
    for (const qreal x : {105.0, 205.0}) {
        vertical.moveTo({x, 15});
        vertical.lineTo({x, 111});
    }
    EXPECT_EQ(context.commands.at(1).path, vertical);
    TableDrawingPath border;
    border.addRect(QRectF(5, 15, 300, 96));
    EXPECT_EQ(context.commands.at(2).path, border);
}

TEST_F(TableWidgetDrawingTests, AOneCellTableDrawsOnlyItsBorderAndHighlight) {
    HeadlessTableWidget &table = drawn(1, 1);
    table.highlightCell({0, 0});
    table.draw(context);
    // With one row and one column there are no inner lines, and no empty path is recorded for
    // them. The border therefore moves up to index 0 and the highlight follows it.
    ASSERT_EQ(context.commands.size(), 2);
    EXPECT_EQ(context.commands.at(0).path.elements.first().kind, Element::Kind::rect);
    TableDrawingPath highlight;
    highlight.addRect(QRectF(5, 15, 100, 48));
    EXPECT_EQ(context.commands.at(1).path, highlight);
    EXPECT_EQ(context.commands.at(1).lineWidth, 1);
    EXPECT_EQ(context.commands.at(1).color, factory->styleSheet->tableHighlightColor());
}

TEST_F(TableWidgetDrawingTests, ARowSelectionHasATabToTheRight) {
    HeadlessTableWidget &table = drawn(2, 3);
    table.setCurrentSelection(Selection::row(0));
    table.draw(context);
    // Lines and border take indices 0 to 2; the selection adds its outline, the tab's stroke and
    // the tab's fill, in that order.
    ASSERT_EQ(context.commands.size(), 6);
    const platform::Color selection = factory->styleSheet->tableSelectionColor();
    TableDrawingPath outline;
    outline.addRect(QRectF(5, 15, 300, 48));
    EXPECT_EQ(context.commands.at(3).path, outline);
    EXPECT_EQ(context.commands.at(3).lineWidth, 2);
    TableDrawingPath tab;
    // The tab reaches 25 out from the table's right edge, from 305 to 330, over the height of row
    // 0. The straight edge stops halfway, at 317.5, and the arcs of radius 7 round the two outer
    // corners.
    tab.moveTo({305, 63});
    tab.lineTo({317.5, 63});
    tab.addTangentArc({330, 63}, {330, 15}, 7);
    tab.addTangentArc({330, 15}, {305, 15}, 7);
    tab.lineTo({305, 15});
    tab.closeSubpath();
    EXPECT_EQ(context.commands.at(4).path, tab);
    EXPECT_FALSE(context.commands.at(4).fill);
    EXPECT_TRUE(context.commands.at(5).fill);
    EXPECT_EQ(context.commands.at(5).color, selection);
}

TEST_F(TableWidgetDrawingTests, AColumnSelectionHasATabBelow) {
    HeadlessTableWidget &table = drawn(2, 3);
    table.setCurrentSelection(Selection::column(2));
    table.draw(context);
    ASSERT_EQ(context.commands.size(), 6);
    TableDrawingPath tab;
    // The same shape turned downwards: column 2 spans x 205 to 305 and the tab hangs from 111 to
    // 136.
    tab.moveTo({205, 111});
    tab.lineTo({205, 123.5});
    tab.addTangentArc({205, 136}, {305, 136}, 7);
    tab.addTangentArc({305, 136}, {305, 111}, 7);
    tab.lineTo({305, 111});
    tab.closeSubpath();
    EXPECT_EQ(context.commands.at(4).path, tab);
}

TEST_F(TableWidgetDrawingTests, ABlockSelectionHasNoTab) {
    HeadlessTableWidget &table = drawn(3, 3);
    // Ranges exclude their end: rows 1 and 2 with columns 0 and 1 give a block of 200 × 96 from y
    // 15 + 48 = 63.
    table.setCurrentSelection(Selection::grid({1, 3}, {0, 2}));
    table.draw(context);
    ASSERT_EQ(context.commands.size(), 4);
    TableDrawingPath outline;
    outline.addRect(QRectF(5, 63, 200, 96));
    EXPECT_EQ(context.commands.at(3).path, outline);
}

TEST_F(TableWidgetDrawingTests, ButtonsFollowTheHighlightOrTheSelectedRowOrColumn) {
    HeadlessTableWidget &table = drawn(2, 3);
    table.highlightCell({1, 2});
    // Row 1 spans y 63 to 111 with its middle at 87, so a button 20 high starts at 77. Column 2
    // has its middle at x 255, hence 245 below.
    EXPECT_EQ(table.row.rect, QRectF(305, 77, 20, 20)) << "beside row 1, centred";
    EXPECT_EQ(table.column.rect, QRectF(245, 111, 20, 20)) << "below column 2, centred";
    table.setCurrentSelection(Selection::row(0));
    table.setHighlightedCellLocation(std::nullopt);
    EXPECT_EQ(table.row.rect, QRectF(305, 29, 20, 20));
    // A row selection names no column, so the column button has nothing new to follow and keeps
    // its last place.
    EXPECT_EQ(table.column.rect, QRectF(245, 111, 20, 20)) << "the column button stays";
}
