/*
 * Keeps one cell view per table location in step with a table model, and turns the layout's column
 * and row bounds into cell frames. A new model comes in through `update`, which reuses, makes and
 * drops views and then recomputes the layout. An edit travels the other way: the cell reports it
 * to `cellDidChange`, which copies the cell's model into the grid's and tells the widget. `layout`
 * compares the current bounds with those of its last pass to place as few cells as it can, and
 * `update` discards that record.
 */
#include "Tables/Views/TableGrid.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "Platform/Values/AttributedString.h"
#include "Tables/Views/TableCellTextView.h"
#include "Tables/Views/TableGridCell.h"
#include "Tables/Views/TableGridLayout.h"
#include "Tables/Views/TableWidget.h"
#include "Tables/TableWidgetFactory.h"

namespace ondrix {

// The widget must not be null: `update` reaches `cellLayout`, which needs the widget's margins and
// stops the process without them.
TableGrid::TableGrid(TableWidget *tableWidget)
    : m_tableWidget(tableWidget), m_model(tableWidget ? tableWidget->model() : TableWidgetModel()) {
    update(m_model);
}

TableGrid::~TableGrid() {
    // Cell views are shared, so one may outlive the grid; clearing the pointer keeps it from
    // reaching a destroyed grid.
    for (const auto &[location, cell] : m_cellsByLocation)
        cell->setGrid(nullptr);
}

TableGridLayout &TableGrid::cellLayout() {
    if (!m_cellLayout) {
        if (!m_tableWidget)
            orvex::fatalError(QStringLiteral("A table grid laid out without its widget"));
        m_cellLayout =
            std::make_unique<TableGridLayout>(this, m_tableWidget->topMargin(), m_tableWidget->bottomMargin());
    }
    return *m_cellLayout;
}

std::shared_ptr<TableGridCell> TableGrid::cellView(const TableCellLocation &at) const {
    const auto found = m_cellsByLocation.find(at);
    return found == m_cellsByLocation.end() ? nullptr : found->second;
}

std::optional<TableCellLocation> TableGrid::location(const TableGridCell &of) const {
    // The map is keyed by location, so finding a view means comparing addresses one by one.
    for (const auto &[location, cell] : m_cellsByLocation)
        if (cell.get() == &of)
            return location;
    return std::nullopt;
}

void TableGrid::update(const TableWidgetModel &with) {
    m_model = with;
    for (const auto &[location, cellModel] : m_model.cellModels()) {
        // Views belong to locations, not to content: after a row is inserted at the top, the view
        // at (0, 0) is kept and loads the new row's text.
        if (const auto existing = cellView(location)) {
            existing->setModel(cellModel);
            existing->loadText();
            continue;
        }
        const auto factory = TableWidgetFactory::shared();
        if (!factory)
            orvex::fatalError(QStringLiteral("No table widget factory is installed"));
        const auto cell = factory->makeTableGridCell(*this, cellModel);
        // The cell enters the map first, so that `didMoveToGrid` can already find it through
        // `cellView` or `location`.
        m_cellsByLocation.emplace(location, cell);
        cell->didMoveToGrid();
        // A base constructor cannot reach the platform's `loadText()`, so a
        // new cell gets its text here, before anyone measures it.
        cell->loadText();
    }
    const TableDimensions &dimensions = m_model.tableDimensions();
    // Drops the views outside the new shape: going from three rows to two in a two-column table
    // removes the two cells of the last row.
    for (auto entry = m_cellsByLocation.begin(); entry != m_cellsByLocation.end();) {
        if (dimensions.contains(entry->first)) {
            ++entry;
            continue;
        }
        const std::shared_ptr<TableGridCell> cell = entry->second;
        // While this flag is set `cellDidChange` returns at once, so an edit reported from
        // `willLeaveGrid` cannot be written to a location the new model no longer has.
        cell->setIsRedundantAndBeingRemoved(true);
        cell->willLeaveGrid();
        cell->setIsRedundantAndBeingRemoved(false);
        cell->setGrid(nullptr);
        entry = m_cellsByLocation.erase(entry);
    }
    TableGridLayout &layout = cellLayout();
    // Measured sizes belong to the old texts, so they go before `updateLayout` works out the rows
    // and columns.
    layout.forgetCellSizes();
    layout.setTableDimensions(dimensions);
    layout.updateLayout();
    m_needsLayout = true;
    // New views have not been placed yet, and the bounds may be the same as before, so comparing
    // bounds would miss them.
    m_placed.reset();
}

void TableGrid::editCell(const TableCellLocation &at, TableCellTextSelection textSelection) {
    const auto cell = cellView(at);
    if (!cell)
        return;
    TableCellTextView &textView = cell->textView();
    // The focus is taken before the selection is set, so `current` keeps whatever selection the
    // text view has once focused.
    textView.makeTextCellTextViewFirstResponder();
    switch (textSelection) {
    case TableCellTextSelection::current: break;
    case TableCellTextSelection::firstInsertionPosition: textView.setCellSelectedTextRange(platform::Range(0, 0)); break;
    case TableCellTextSelection::lastInsertionPosition:
        // An empty range after the last character: a text of length 5 gets (5, 0).
        textView.setCellSelectedTextRange(platform::Range(textView.textStorage().length(), 0));
        break;
    case TableCellTextSelection::wholeText: textView.selectAll(); break;
    }
}

void TableGrid::cellDidChange(TableGridCell &cell, bool reloadNeeded) {
    if (cell.isRedundantAndBeingRemoved())
        return;
    const auto at = location(cell);
    if (!at)
        orvex::fatalError(QStringLiteral("A change reported by a cell of another grid"));
    // The old cell model is ignored and the cell's own is taken whole, so a cell must store its
    // edit in its model before reporting it.
    m_model.updateCell(*at, [&cell](const TableCellModel &) { return cell.model(); });
    // Only the edited cell has to be measured again. A layout not made yet holds no sizes, so none
    // is created for this.
    if (m_cellLayout)
        m_cellLayout->forgetCellSize(*at);
    if (m_tableWidget)
        m_tableWidget->cellGridWasEdited(*this, QList<TableCellLocation>{*at}, reloadNeeded);
}

QSizeF TableGrid::sizeThatFits(QSizeF proposed) {
    TableGridLayout &layout = cellLayout();
    // This changes the shared layout rather than only asking it: the proposed size stays in force
    // for a later `layout` call.
    layout.setAvailableGridSize(proposed);
    layout.setTableDimensions(m_model.tableDimensions());
    layout.updateLayout();
    return layout.gridSize();
}

void TableGrid::resize(QSizeF toFit) {
    const QSizeF size = sizeThatFits(toFit);
    const TableGridLayout &layout = cellLayout();
    // The frame keeps its origin. Cells needing 300 by 120 with margins of 10 and 6 give a frame
    // of 300 by 136.
    m_frame.setSize(QSizeF(size.width(), size.height() + layout.topMargin() + layout.bottomMargin()));
    m_needsLayout = true;
}

std::vector<TableGridCell *> TableGrid::layout() {
    m_needsLayout = false;
    const TableGridLayout &layout = cellLayout();
    PlacedBounds now;
    now.hadRoom = layout.availableGridSize() != QSizeF(0, 0);
    now.columns.reserve(layout.columnWidths().size());
    for (qint64 column = 0; column < layout.columnWidths().size(); ++column)
        now.columns.append(layout.horizontalBounds(column));
    now.rows.reserve(layout.rowHeights().size());
    for (qint64 row = 0; row < layout.rowHeights().size(); ++row)
        now.rows.append(layout.verticalBounds(row));
    std::vector<TableGridCell *> placed;
    // Equal column and row counts are what let the branch below compare old and new bounds index
    // by index.
    const bool placesEveryCell = !m_placed || m_placed->hadRoom != now.hadRoom ||
                                 m_placed->columns.size() != now.columns.size() ||
                                 m_placed->rows.size() != now.rows.size();
    if (placesEveryCell) {
        layoutCells();
        placed.reserve(m_cellsByLocation.size());
        for (const auto &[location, cell] : m_cellsByLocation)
            placed.push_back(cell.get());
    } else if (!(*m_placed == now)) {
        // A cell's frame is its column's and its row's bounds: only cells in
        // a column or row whose bounds moved are placed again.
        QList<bool> movedColumns(now.columns.size(), false);
        for (qsizetype column = 0; column < now.columns.size(); ++column)
            movedColumns[column] = now.columns.at(column) != m_placed->columns.at(column);
        // If row 1 of three grows while the columns stay, rows 1 and 2 have moved and row 0 has
        // not, so a two-column table places four of its six cells.
        QList<bool> movedRows(now.rows.size(), false);
        for (qsizetype row = 0; row < now.rows.size(); ++row)
            movedRows[row] = now.rows.at(row) != m_placed->rows.at(row);
        // One walk over the cells in their order, rather than a search for
        // each location of a moved row or column.
        for (const auto &[location, cell] : m_cellsByLocation) {
            // Keeps the lookups below in range: `setModel` changes the shape without touching the
            // views, so the map can hold locations beyond the layout's.
            if (location.row < 0 || location.row >= now.rows.size() || location.column < 0 ||
                location.column >= now.columns.size())
                continue;
            if (!movedRows.at(location.row) && !movedColumns.at(location.column))
                continue;
            // Must compute the frame as `layoutCells` does, or a cell would shift depending on
            // which branch placed it.
            cell->setFrame(integralRect(layout.cellFrame(location)));
            placed.push_back(cell.get());
        }
    }
    // Replaced last, because the comparisons above need the previous bounds.
    m_placed = std::move(now);
    return placed;
}

// Leaves `m_placed` and `m_needsLayout` alone; `layout` keeps those records itself.
void TableGrid::layoutCells() {
    const TableGridLayout &layout = cellLayout();
    for (const auto &[location, cell] : m_cellsByLocation)
        cell->setFrame(integralRect(layout.cellFrame(location)));
}

} // namespace ondrix
