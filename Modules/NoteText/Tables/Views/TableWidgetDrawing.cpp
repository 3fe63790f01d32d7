/*
 * Draws the table's lines, selection and highlight into a TableDrawingContext and places the row
 * and column buttons beside the grid. Positions come from the grid's layout and are shifted by a
 * fixed offset into widget coordinates. Interior lines and border are drawn first, then the
 * selection, then the highlight, so later strokes lie on top. The buttons follow the highlighted
 * cell or, without one, the selected row or column. The button accessors and
 * updateButtonAppearance() stop with a fatal error here, so a subclass has to override them before
 * the highlight is set or buttons are placed.
 */
#include "OrvexFoundation/Core/FatalError.h"
#include "Tables/Views/TableDrawingContext.h"
#include "Tables/Views/TableGrid.h"
#include "Tables/Views/TableGridLayout.h"
#include "Tables/Views/TableWidget.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

namespace ondrix {

namespace {

constexpr qreal tableWidgetDrawingLineWidth = 0.5;
constexpr qreal tableWidgetDrawingSelectionWidth = 2;
constexpr qreal tableWidgetDrawingHighlightWidth = 1;
// How far the selection's tab reaches out of the outline, to the right of a row or below a column.
constexpr qreal tableWidgetDrawingTabDepth = 25;
// Rounds only the tab's two outer corners; those on the outline stay square.
constexpr qreal tableWidgetDrawingTabRadius = 7;
constexpr platform::Color tableWidgetDrawingLineColor = platform::Color::withWhite(0.7);

/// Widget coordinates of the grid's coordinates: the grid sits at (5, 5).
QPointF tableWidgetDrawingPoint(qreal x, qreal y) {
    // drawHighlight() applies the same offset by itself, so the two have to change together.
    return QPointF(x + 5, y + 5);
}

/// The rectangle over whole rows and columns, in widget coordinates.
QRectF tableWidgetDrawingSpan(const TableGridLayout &layout, TableIndexRange rows, TableIndexRange columns) {
    // The ranges are half-open and must not be empty, because the far edge is read from the last
    // line inside: columns {1, 3} runs from the left of column 1 to the right of column 2, while
    // {0, 0} would ask for column -1.
    const qreal left = layout.horizontalBounds(columns.lowerBound).first;
    const qreal right = layout.horizontalBounds(columns.upperBound - 1).second;
    const qreal top = layout.verticalBounds(rows.lowerBound).first;
    const qreal bottom = layout.verticalBounds(rows.upperBound - 1).second;
    return QRectF(tableWidgetDrawingPoint(left, top), tableWidgetDrawingPoint(right, bottom));
}

} // namespace

TableWidgetButton *TableWidget::rowButton() const {
    orvex::fatalError(QStringLiteral("Override in subclass"));
}

TableWidgetButton *TableWidget::columnButton() const {
    orvex::fatalError(QStringLiteral("Override in subclass"));
}

void TableWidget::updateButtonAppearance() {
    orvex::fatalError(QStringLiteral("Must override"));
}

void TableWidget::updateButtons() {
    // Appearance comes first because placement uses the buttons' frame sizes, which an override
    // may change.
    updateButtonAppearance();
    updateButtonPositions();
}

void TableWidget::placeRowButton(qint64 row) {
    TableWidgetButton *button = rowButton();
    if (!button)
        return;
    const TableGridLayout &layout = grid().cellLayout();
    const QRectF rowRect =
        tableWidgetDrawingSpan(layout, {row, row + 1}, {0, layout.tableDimensions().numberOfColumns});
    QRectF frame = button->frame();
    // Keeps the button's size and centres it on the row, beyond the grid's right edge. For a row
    // from y 25 to 45 and a button 10 high, the centre is 35 and the button's top is 30.
    frame.moveTopLeft(QPointF(rowRect.right() + buttonOffset(), rowRect.center().y() - frame.height() / 2));
    button->setFrame(frame);
}

void TableWidget::placeColumnButton(qint64 column) {
    TableWidgetButton *button = columnButton();
    if (!button)
        return;
    const TableGridLayout &layout = grid().cellLayout();
    const QRectF columnRect =
        tableWidgetDrawingSpan(layout, {0, layout.tableDimensions().numberOfRows}, {column, column + 1});
    QRectF frame = button->frame();
    // The same placement turned by a quarter: centred across the column and set below the grid's
    // bottom edge. A column from x 105 to 205 puts a button 20 wide at x 145.
    frame.moveTopLeft(QPointF(columnRect.center().x() - frame.width() / 2, columnRect.bottom() + buttonOffset()));
    button->setFrame(frame);
}

void TableWidget::updateButtonPositions() {
    // A highlighted cell places both buttons and takes precedence over a selection. A row or
    // column selection moves only its own button, and a grid selection leaves both where they
    // were.
    if (m_highlightedCellLocation) {
        placeRowButton(m_highlightedCellLocation->row);
        placeColumnButton(m_highlightedCellLocation->column);
    } else if (m_currentSelection && m_currentSelection->kind == Selection::Kind::row) {
        placeRowButton(m_currentSelection->index);
    } else if (m_currentSelection && m_currentSelection->kind == Selection::Kind::column) {
        placeColumnButton(m_currentSelection->index);
    }
}

void TableWidget::draw(TableDrawingContext &in) {
    drawInteriorHorizontalLines(in);
    drawInteriorVerticalLines(in);
    drawBorder(in);
    drawSelection(in);
    drawHighlight(in);
}

void TableWidget::drawInteriorHorizontalLines(TableDrawingContext &in) {
    const TableGridLayout &layout = grid().cellLayout();
    const TableDimensions &dimensions = layout.tableDimensions();
    const qreal right = layout.horizontalBounds(dimensions.numberOfColumns - 1).second;
    TableDrawingPath path;
    // Starts at 1 because each line is the top of a row that has one above it; the outer edges
    // belong to drawBorder(). Three rows give two lines, and a single row leaves the path empty,
    // so nothing is stroked.
    for (qint64 row = 1; row < dimensions.numberOfRows; ++row) {
        const qreal y = layout.verticalBounds(row).first;
        path.moveTo(tableWidgetDrawingPoint(0, y));
        path.lineTo(tableWidgetDrawingPoint(right, y));
    }
    if (!path.isEmpty())
        in.strokePath(path, tableWidgetDrawingLineWidth, tableWidgetDrawingLineColor);
}

void TableWidget::drawInteriorVerticalLines(TableDrawingContext &in) {
    const TableGridLayout &layout = grid().cellLayout();
    const TableDimensions &dimensions = layout.tableDimensions();
    // Vertical lines start at the first row's top rather than at 0, since the layout can have a
    // margin above the rows.
    const qreal top = layout.verticalBounds(0).first;
    const qreal bottom = layout.verticalBounds(dimensions.numberOfRows - 1).second;
    TableDrawingPath path;
    for (qint64 column = 1; column < dimensions.numberOfColumns; ++column) {
        const qreal x = layout.horizontalBounds(column).first;
        path.moveTo(tableWidgetDrawingPoint(x, top));
        path.lineTo(tableWidgetDrawingPoint(x, bottom));
    }
    if (!path.isEmpty())
        in.strokePath(path, tableWidgetDrawingLineWidth, tableWidgetDrawingLineColor);
}

void TableWidget::drawBorder(TableDrawingContext &in) {
    const TableGridLayout &layout = grid().cellLayout();
    TableDrawingPath path;
    // The grid's size is laid out from below the top margin, so the margin stays outside the
    // border.
    path.addRect(QRectF(tableWidgetDrawingPoint(0, layout.topMargin()), layout.gridSize()));
    in.strokePath(path, tableWidgetDrawingLineWidth, tableWidgetDrawingLineColor);
}

void TableWidget::drawSelection(TableDrawingContext &in) {
    if (!m_currentSelection)
        return;
    const TableGridLayout &layout = grid().cellLayout();
    const TableDimensions &dimensions = layout.tableDimensions();
    const Selection &selection = *m_currentSelection;
    QRectF outline;
    // Each kind is outlined with the same helper; a row or column spans the full table in the
    // other direction.
    switch (selection.kind) {
    case Selection::Kind::row:
        outline = tableWidgetDrawingSpan(layout, {selection.index, selection.index + 1}, {0, dimensions.numberOfColumns});
        break;
    case Selection::Kind::column:
        outline = tableWidgetDrawingSpan(layout, {0, dimensions.numberOfRows}, {selection.index, selection.index + 1});
        break;
    case Selection::Kind::grid: outline = tableWidgetDrawingSpan(layout, selection.rows, selection.columns); break;
    }
    const platform::Color color = sectionStyleSheet()->tableSelectionColor();
    TableDrawingPath outlinePath;
    outlinePath.addRect(outline);
    in.strokePath(outlinePath, tableWidgetDrawingSelectionWidth, color);

    TableDrawingPath tab;
    if (selection.kind == Selection::Kind::row) {
        // The tab shares the outline's right edge and the row's full height. With the outline
        // ending at x 205 it covers 205 to 230.
        const QRectF area(outline.right(), outline.top(), tableWidgetDrawingTabDepth, outline.height());
        tab.moveTo(area.bottomLeft());
        // Stopping halfway leaves the first arc a straight run into the outer corner; the second
        // arc rounds the other outer corner before the path returns to the outline.
        tab.lineTo(QPointF(area.center().x(), area.bottom()));
        tab.addTangentArc(area.bottomRight(), area.topRight(), tableWidgetDrawingTabRadius);
        tab.addTangentArc(area.topRight(), area.topLeft(), tableWidgetDrawingTabRadius);
        tab.lineTo(area.topLeft());
        tab.closeSubpath();
    } else if (selection.kind == Selection::Kind::column) {
        // The column's tab hangs from the outline's bottom edge and is traced the same way, down
        // the left side and back up the right.
        const QRectF area(outline.left(), outline.bottom(), outline.width(), tableWidgetDrawingTabDepth);
        tab.moveTo(area.topLeft());
        tab.lineTo(QPointF(area.left(), area.center().y()));
        tab.addTangentArc(area.bottomLeft(), area.bottomRight(), tableWidgetDrawingTabRadius);
        tab.addTangentArc(area.bottomRight(), area.topRight(), tableWidgetDrawingTabRadius);
        tab.lineTo(area.topRight());
        tab.closeSubpath();
    }
    // A grid selection builds no tab and ends here with its outline alone.
    if (tab.isEmpty())
        return;
    in.strokePath(tab, tableWidgetDrawingSelectionWidth, color);
    in.fillPath(tab, color);
}

void TableWidget::drawHighlight(TableDrawingContext &in) {
    if (!m_highlightedCellLocation)
        return;
    // The frame goes through integralRect() while still in grid coordinates, as in
    // rectEnclosingSelectedCells(), and is shifted into widget coordinates only afterwards.
    const QRectF frame = integralRect(grid().cellLayout().cellFrame(*m_highlightedCellLocation));
    TableDrawingPath path;
    path.addRect(frame.translated(5, 5));
    in.strokePath(path, tableWidgetDrawingHighlightWidth, sectionStyleSheet()->tableHighlightColor());
}

} // namespace ondrix
