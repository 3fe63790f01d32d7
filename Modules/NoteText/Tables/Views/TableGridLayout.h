#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <utility>
#include <vector>
#include "Tables/TableCellLocation.h"
#include "Tables/TableDimensions.h"

namespace ondrix {

class TableGrid;

/// The geometry of a table grid: a column is as wide as its widest cell, a
/// row as tall as its tallest. Coordinates are the grid's; rows start below
/// the top margin, columns at x 0.
class ONDRIX_NOTE_TEXT_EXPORT TableGridLayout {
public:
    TableGridLayout(TableGrid *cellGrid, qreal topMargin, qreal bottomMargin);

    [[nodiscard]] TableGrid *cellGrid() const { return m_cellGrid; }
    void setCellGrid(TableGrid *grid) { m_cellGrid = grid; }
    [[nodiscard]] qreal topMargin() const { return m_topMargin; }
    [[nodiscard]] qreal bottomMargin() const { return m_bottomMargin; }
    [[nodiscard]] QSizeF availableGridSize() const { return m_availableGridSize; }
    void setAvailableGridSize(QSizeF size) { m_availableGridSize = size; }
    [[nodiscard]] const TableDimensions &tableDimensions() const { return m_tableDimensions; }
    void setTableDimensions(const TableDimensions &dimensions) { m_tableDimensions = dimensions; }
    [[nodiscard]] const QList<qreal> &columnWidths() const { return m_columnWidths; }
    [[nodiscard]] const QList<qreal> &rowHeights() const { return m_rowHeights; }

    /// The first location whose integral frame holds the point.
    [[nodiscard]] std::optional<TableCellLocation> cellLocation(QPointF at) const;
    /// (minimum x, maximum x); (0, 0) outside the columns.
    [[nodiscard]] std::pair<qreal, qreal> horizontalBounds(qint64 ofColumn) const;
    /// (minimum y, maximum y); (top margin, top margin) outside the rows.
    [[nodiscard]] std::pair<qreal, qreal> verticalBounds(qint64 ofRow) const;
    /// The sums of the widths and heights, without margins.
    [[nodiscard]] QSizeF gridSize() const;
    /// Measures the cells of the grid for the room offered; keeps the old
    /// sizes while no room was offered. A cell measured before for the same
    /// room, shape and style answers from that measurement until it is
    /// forgotten, so that typing in one cell measures that cell only.
    void updateLayout();
    /// The cell's content changed: measure it again at the next layout.
    void forgetCellSize(const TableCellLocation &at);
    /// Every cell's content may have changed.
    void forgetCellSizes() { m_cellSizes.clear(); }
    /// Zero-sized while no room was offered.
    [[nodiscard]] QRectF cellFrame(const TableCellLocation &at) const;

private:
    [[nodiscard]] bool hasNoRoom() const { return m_availableGridSize.width() == 0 && m_availableGridSize.height() == 0; }

    TableGrid *m_cellGrid;
    qreal m_topMargin;
    qreal m_bottomMargin;
    QSizeF m_availableGridSize{0, 0};
    TableDimensions m_tableDimensions{0, 0};
    QList<qreal> m_columnWidths;
    QList<qreal> m_rowHeights;
    /// Where each column and row starts, with the widths and heights.
    QList<qreal> m_columnOffsets;
    QList<qreal> m_rowOffsets;
    /// What the cells in `m_cellSizes` were measured for.
    struct Measuring {
        QSizeF proposed;
        TableDimensions dimensions;
        double cellMaximumWidth = 0;
        double cellMinimumHeight = 0;
        friend bool operator==(const Measuring &, const Measuring &) = default;
    };
    std::optional<Measuring> m_measuring;
    /// Row-major, one per location of the measured dimensions; empty until
    /// measured. A keystroke reads every entry, so they are kept flat.
    std::vector<std::optional<QSizeF>> m_cellSizes;
};

/// The rectangle with its origin taken down and its far edges up to whole points.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QRectF integralRect(const QRectF &rect);

} // namespace ondrix
