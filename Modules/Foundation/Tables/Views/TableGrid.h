#pragma once
#include <QRectF>
#include <QSizeF>
#include <map>
#include <memory>
#include "Tables/TableWidgetModel.h"
#include "TextTransformation/Widgets/WidgetHostingTextView.h"

namespace ondrix {

class TableGridCell;
class TableGridLayout;
class TableWidget;

/// The view that holds one cell view per location of a table and places
/// them by its layout. Coordinates are the grid's own; the widget places the
/// grid at (5, 5).
class TableGrid {
public:
    /// Shows the widget's current model.
    explicit TableGrid(TableWidget *tableWidget);
    TableGrid(const TableGrid &) = delete;
    TableGrid &operator=(const TableGrid &) = delete;
    ~TableGrid();

    /// The owner; cleared when it goes.
    [[nodiscard]] TableWidget *tableWidget() const { return m_tableWidget; }
    void setTableWidget(TableWidget *widget) { m_tableWidget = widget; }
    [[nodiscard]] const TableWidgetModel &model() const { return m_model; }
    void setModel(const TableWidgetModel &model) { m_model = model; }
    /// Made on first use with the owner's margins, then kept.
    [[nodiscard]] TableGridLayout &cellLayout();

    [[nodiscard]] QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame) { m_frame = frame; }
    [[nodiscard]] bool needsLayout() const { return m_needsLayout; }

    /// The cell view at a location, if any.
    [[nodiscard]] std::shared_ptr<TableGridCell> cellView(const TableCellLocation &at) const;
    /// Every cell view, by location.
    [[nodiscard]] const std::map<TableCellLocation, std::shared_ptr<TableGridCell>> &cellViews() const {
        return m_cellsByLocation;
    }
    /// Where the grid holds that very view.
    [[nodiscard]] std::optional<TableCellLocation> location(const TableGridCell &of) const;
    /// Reuses the views of locations that stay, makes the new ones and drops
    /// those outside the new shape.
    void update(const TableWidgetModel &with);
    /// Gives the focus to the cell's text view and places its selection.
    void editCell(const TableCellLocation &at, TableCellTextSelection textSelection);
    /// Takes a cell's edited model in and tells the widget.
    void cellDidChange(TableGridCell &cell, bool reloadNeeded);
    /// Lays out for the room offered; the frame's height adds the margins.
    void resize(QSizeF toFit);
    /// The size the cells need in the room offered, without margins.
    [[nodiscard]] QSizeF sizeThatFits(QSizeF proposed);
    /// The platform's layout pass: places every cell view.
    void layout();
    void layoutCells();

private:
    TableWidget *m_tableWidget;
    TableWidgetModel m_model;
    std::unique_ptr<TableGridLayout> m_cellLayout;
    std::map<TableCellLocation, std::shared_ptr<TableGridCell>> m_cellsByLocation;
    QRectF m_frame{0, 0, 200, 200};
    bool m_needsLayout = false;
};

} // namespace ondrix
