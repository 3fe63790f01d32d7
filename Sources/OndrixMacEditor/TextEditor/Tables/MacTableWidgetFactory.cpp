/*
 * Builds the concrete objects behind the shared table types, so that callers need only the base
 * factory's interface. Each call makes a new object, owned through the returned pointer.
 */
#include "OndrixMacEditor/TextEditor/Tables/MacTableWidgetFactory.h"

#include "OndrixMacEditor/TextEditor/Tables/MacTableCellTextView.h"
#include "OndrixMacEditor/TextEditor/Tables/MacTableGridCell.h"
#include "OndrixMacEditor/TextEditor/Tables/MacTableWidget.h"

namespace ondrix {

std::shared_ptr<TableWidget> MacTableWidgetFactory::makeWidget(const QVariantMap &withAttributes) {
    return std::make_shared<MacTableWidget>(withAttributes);
}

std::shared_ptr<TableGridCell> MacTableWidgetFactory::makeTableGridCell(TableGrid &grid, const TableCellModel &model) {
    // Passing the grid's plain address gives the cell no ownership of it.
    return std::make_shared<MacTableGridCell>(&grid, model);
}

std::shared_ptr<TableCellTextView> MacTableWidgetFactory::makeTableCellTextView(const QRectF &frame) {
    return std::make_shared<MacTableCellTextView>(frame);
}

} // namespace ondrix
