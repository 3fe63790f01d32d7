#pragma once
#include "OndrixMacEditorExport.h"
#include "Tables/TableWidgetFactory.h"

namespace ondrix {

/// Makes the table views of the note editor on screen: `MacTableWidget`,
/// `MacTableGridCell` and `MacTableCellTextView`. Installed as the shared
/// factory when the share window is set up.
class ONDRIX_MAC_EDITOR_EXPORT MacTableWidgetFactory : public TableWidgetFactory {
public:
    MacTableWidgetFactory() = default;

    [[nodiscard]] std::shared_ptr<TableWidget> makeWidget(const QVariantMap &withAttributes) override;
    [[nodiscard]] std::shared_ptr<TableGridCell> makeTableGridCell(TableGrid &grid, const TableCellModel &model) override;
    [[nodiscard]] std::shared_ptr<TableCellTextView> makeTableCellTextView(const QRectF &frame) override;
};

} // namespace ondrix
