#pragma once
#include "OndrixNoteTextExport.h"
#include <QRectF>
#include <QSizeF>
#include <map>
#include <QList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include "Tables/TableWidgetModel.h"
#include "TextTransformation/Widgets/WidgetHostingTextView.h"

namespace ondrix {

class TableGridCell;
class TableGridLayout;
class TableWidget;

/// The view that holds one cell view per location of a table and places
/// them by its layout. Coordinates are the grid's own; the widget places the
/// grid at (5, 5).
class ONDRIX_NOTE_TEXT_EXPORT TableGrid {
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
    /// The platform's layout pass: places the cell views whose frames
    /// changed since the last pass (every view after `update`, which may
    /// have made or removed some), so that typing in a cell places nothing
    /// while the rows keep their heights and, when its row grows, only the
    /// rows from it down. The cells it placed.
    std::vector<TableGridCell *> layout();
    /// Places every cell view.
    void layoutCells();

private:
    TableWidget *m_tableWidget;
    TableWidgetModel m_model;
    std::unique_ptr<TableGridLayout> m_cellLayout;
    std::map<TableCellLocation, std::shared_ptr<TableGridCell>> m_cellsByLocation;
    QRectF m_frame{0, 0, 200, 200};
    bool m_needsLayout = false;
    /// The bounds of each column and row, and whether the layout had room,
    /// when the cell views were last placed; none while every view must be
    /// placed at the next pass.
    struct PlacedBounds {
        bool hadRoom = false;
        QList<std::pair<qreal, qreal>> columns;
        QList<std::pair<qreal, qreal>> rows;
        friend bool operator==(const PlacedBounds &, const PlacedBounds &) = default;
    };
    std::optional<PlacedBounds> m_placed;
};

} // namespace ondrix
