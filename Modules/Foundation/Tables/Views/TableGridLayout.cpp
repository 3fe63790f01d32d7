#include "Tables/Views/TableGridLayout.h"
#include <algorithm>
#include <cmath>
#include "Tables/Views/TableGrid.h"
#include "Tables/Views/TableGridCell.h"
#include "Tables/Views/TableWidget.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

namespace ondrix {

QRectF integralRect(const QRectF &rect) {
    if (rect.isEmpty())
        return QRectF(rect.topLeft(), QSizeF(0, 0));
    const qreal left = std::floor(rect.left());
    const qreal top = std::floor(rect.top());
    return QRectF(left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top);
}

TableGridLayout::TableGridLayout(TableGrid *cellGrid, qreal topMargin, qreal bottomMargin)
    : m_cellGrid(cellGrid), m_topMargin(topMargin), m_bottomMargin(bottomMargin) {}

std::optional<TableCellLocation> TableGridLayout::cellLocation(QPointF at) const {
    for (const TableCellLocation &location : m_tableDimensions.allLocations())
        if (integralRect(cellFrame(location)).contains(at))
            return location;
    return std::nullopt;
}

std::pair<qreal, qreal> TableGridLayout::horizontalBounds(qint64 ofColumn) const {
    if (ofColumn < 0 || ofColumn >= m_columnWidths.size())
        return {0, 0};
    qreal minimum = 0;
    for (qint64 column = 0; column < ofColumn; ++column)
        minimum += m_columnWidths.at(column);
    return {minimum, minimum + m_columnWidths.at(ofColumn)};
}

std::pair<qreal, qreal> TableGridLayout::verticalBounds(qint64 ofRow) const {
    if (ofRow < 0 || ofRow >= m_rowHeights.size())
        return {m_topMargin, m_topMargin};
    qreal minimum = m_topMargin;
    for (qint64 row = 0; row < ofRow; ++row)
        minimum += m_rowHeights.at(row);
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

void TableGridLayout::updateLayout() {
    if (hasNoRoom())
        return;
    const qint64 rows = std::max<qint64>(m_tableDimensions.numberOfRows, 0);
    const qint64 columns = std::max<qint64>(m_tableDimensions.numberOfColumns, 0);
    QList<qreal> widths(columns, 0);
    QList<qreal> heights(rows, 0);
    const QList<TableCellLocation> locations = m_tableDimensions.allLocations();
    if (!locations.isEmpty() && m_cellGrid) {
        const QSizeF proposed(m_availableGridSize.width() / qreal(std::max<qint64>(columns, 1)),
                              (m_availableGridSize.height() - m_topMargin - m_bottomMargin) /
                                  qreal(std::max<qint64>(rows, 1)));
        Measuring measuring{proposed, m_tableDimensions, 0, 0};
        if (const TableWidget *widget = m_cellGrid->tableWidget()) {
            const auto styleSheet = widget->sectionStyleSheet();
            measuring.cellMaximumWidth = styleSheet->tableCellMaximumWidth();
            measuring.cellMinimumHeight = styleSheet->tableCellTextAreaMinimumHeight();
        }
        if (m_measuring != measuring) {
            m_cellSizes.clear();
            m_measuring = measuring;
        }
        for (const TableCellLocation &location : locations) {
            QSizeF fitting;
            if (const auto measured = m_cellSizes.find(location); measured != m_cellSizes.end()) {
                fitting = measured->second;
            } else {
                const auto cell = m_cellGrid->cellView(location);
                if (!cell)
                    continue;
                fitting = cell->sizeThatFits(proposed);
                m_cellSizes.emplace(location, fitting);
            }
            widths[location.column] = std::max(widths.at(location.column), fitting.width());
            heights[location.row] = std::max(heights.at(location.row), fitting.height());
        }
    }
    m_columnWidths = widths;
    m_rowHeights = heights;
}

QRectF TableGridLayout::cellFrame(const TableCellLocation &at) const {
    const auto [minimumX, maximumX] = horizontalBounds(at.column);
    const auto [minimumY, maximumY] = verticalBounds(at.row);
    if (hasNoRoom())
        return QRectF(minimumX, minimumY, 0, 0);
    return QRectF(minimumX, minimumY, maximumX - minimumX, maximumY - minimumY);
}

} // namespace ondrix
