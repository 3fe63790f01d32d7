/*
 * Turns the sizes that cell views ask for into column widths, row heights and the offsets where
 * each starts. updateLayout fills these lists from the available size and the table dimensions,
 * which must be set first; bounds, frames and hit tests then only read them. Cell sizes are cached
 * between layouts, so a change inside a cell shows up only after its size is forgotten and
 * updateLayout runs again.
 */
#include "Tables/Views/TableGridLayout.h"
#include <algorithm>
#include <cmath>
#include "Tables/Views/TableGrid.h"
#include "Tables/Views/TableGridCell.h"
#include "Tables/Views/TableWidget.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

namespace ondrix {

// Rounds outward, so x from 1.5 to 3.7 becomes 1 to 4. An empty rectangle keeps its unrounded
// origin and gets zero size.
QRectF integralRect(const QRectF &rect) {
    if (rect.isEmpty())
        return QRectF(rect.topLeft(), QSizeF(0, 0));
    const qreal left = std::floor(rect.left());
    const qreal top = std::floor(rect.top());
    return QRectF(left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top);
}

TableGridLayout::TableGridLayout(TableGrid *cellGrid, qreal topMargin, qreal bottomMargin)
    : m_cellGrid(cellGrid), m_topMargin(topMargin), m_bottomMargin(bottomMargin) {}

// Frames rounded outward can overlap their neighbours by a fraction of a point, so the order of
// allLocations decides who owns a shared edge. Zero-sized frames contain no point.
std::optional<TableCellLocation> TableGridLayout::cellLocation(QPointF at) const {
    for (const TableCellLocation &location : m_tableDimensions.allLocations())
        if (integralRect(cellFrame(location)).contains(at))
            return location;
    return std::nullopt;
}

std::pair<qreal, qreal> TableGridLayout::horizontalBounds(qint64 ofColumn) const {
    // The check is against the last layout's lists, since the table dimensions may have been set
    // anew without a layout.
    if (ofColumn < 0 || ofColumn >= m_columnWidths.size())
        return {0, 0};
    const qreal minimum = m_columnOffsets.at(ofColumn);
    return {minimum, minimum + m_columnWidths.at(ofColumn)};
}

std::pair<qreal, qreal> TableGridLayout::verticalBounds(qint64 ofRow) const {
    if (ofRow < 0 || ofRow >= m_rowHeights.size())
        return {m_topMargin, m_topMargin};
    const qreal minimum = m_rowOffsets.at(ofRow);
    return {minimum, minimum + m_rowHeights.at(ofRow)};
}

QSizeF TableGridLayout::gridSize() const {
    qreal width = 0;
    for (const qreal columnWidth : m_columnWidths)
        width += columnWidth;
    qreal height = 0;
    for (const qreal rowHeight : m_rowHeights)
        height += rowHeight;
    return QSizeF(width, height);
}

void TableGridLayout::forgetCellSize(const TableCellLocation &at) {
    if (!m_measuring || !m_measuring->dimensions.contains(at))
        return;
    // Row-major in the measured shape, not the current one: with 3 columns, row 2, column 1 is
    // entry 7.
    const auto index = std::size_t(at.row * m_measuring->dimensions.numberOfColumns + at.column);
    // forgetCellSizes empties the vector but leaves m_measuring set, so the index can lie past the
    // end.
    if (index < m_cellSizes.size())
        m_cellSizes[index].reset();
}

void TableGridLayout::updateLayout() {
    // Only a size of zero in both directions counts as no room.
    if (hasNoRoom())
        return;
    const qint64 rows = std::max<qint64>(m_tableDimensions.numberOfRows, 0);
    const qint64 columns = std::max<qint64>(m_tableDimensions.numberOfColumns, 0);
    QList<qreal> widths(columns, 0);
    QList<qreal> heights(rows, 0);
    if (rows > 0 && columns > 0 && m_cellGrid) {
        const QSizeF proposed(m_availableGridSize.width() / qreal(columns),
                              (m_availableGridSize.height() - m_topMargin - m_bottomMargin) / qreal(rows));
        Measuring measuring{proposed, m_tableDimensions, 0, 0};
        if (const TableWidget *widget = m_cellGrid->tableWidget()) {
            const auto styleSheet = widget->sectionStyleSheet();
            measuring.cellMaximumWidth = styleSheet->tableCellMaximumWidth();
            measuring.cellMinimumHeight = styleSheet->tableCellTextAreaMinimumHeight();
        }
        // An unset m_measuring compares unequal too, so the first layout with cells starts here.
        if (m_measuring != measuring) {
            m_cellSizes.clear();
            m_measuring = measuring;
        }
        m_cellSizes.resize(std::size_t(rows * columns));
        auto measured = m_cellSizes.begin();
        for (qint64 row = 0; row < rows; ++row) {
            // The iterator advances in the loop header so that it stays in step when a missing
            // cell is skipped.
            for (qint64 column = 0; column < columns; ++column, ++measured) {
                if (!*measured) {
                    const auto cell = m_cellGrid->cellView({row, column});
                    // The entry stays empty, so the next layout asks for this cell again.
                    if (!cell)
                        continue;
                    *measured = cell->sizeThatFits(proposed);
                }
                // The maxima start from zero at each layout, which lets a column shrink when its
                // widest cell does.
                widths[column] = std::max(widths.at(column), (*measured)->width());
                heights[row] = std::max(heights.at(row), (*measured)->height());
            }
        }
    }
    // The grid places every cell after a layout: the offsets are summed once,
    // in the order the bounds would sum them.
    QList<qreal> columnOffsets(columns, 0);
    qreal x = 0;
    for (qint64 column = 0; column < columns; ++column) {
        columnOffsets[column] = x;
        x += widths.at(column);
    }
    QList<qreal> rowOffsets(rows, 0);
    // With a top margin of 10 and heights 20 and 30, the rows start at 10 and 30.
    qreal y = m_topMargin;
    for (qint64 row = 0; row < rows; ++row) {
        rowOffsets[row] = y;
        y += heights.at(row);
    }
    // The four lists are replaced together because the bounds check an index against the sizes and
    // then use it on the offsets.
    m_columnWidths = widths;
    m_rowHeights = heights;
    m_columnOffsets = columnOffsets;
    m_rowOffsets = rowOffsets;
}

QRectF TableGridLayout::cellFrame(const TableCellLocation &at) const {
    const auto [minimumX, maximumX] = horizontalBounds(at.column);
    const auto [minimumY, maximumY] = verticalBounds(at.row);
    if (hasNoRoom())
        return QRectF(minimumX, minimumY, 0, 0);
    return QRectF(minimumX, minimumY, maximumX - minimumX, maximumY - minimumY);
}

} // namespace ondrix
