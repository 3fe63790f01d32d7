#pragma once
#include "OndrixNoteTextExport.h"
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace ondrix {

class TableWidget;
class TableGrid;
class TableGridCell;
class TableCellModel;
class TableCellTextView;

/// Makes the views of tables as the hosting platform layer subclasses them.
/// The platform layer installs its own factory in `shared()` at start-up;
/// the makers of this base stop the process.
class ONDRIX_NOTE_TEXT_EXPORT TableWidgetFactory {
public:
    TableWidgetFactory() = default;
    virtual ~TableWidgetFactory();

    /// The installed factory; none until the platform layer sets one.
    [[nodiscard]] static std::shared_ptr<TableWidgetFactory> shared();
    static void setShared(std::shared_ptr<TableWidgetFactory> factory);

    /// From the attributes of a table's widget character.
    [[nodiscard]] virtual std::shared_ptr<TableWidget> makeWidget(const QVariantMap &withAttributes);
    [[nodiscard]] virtual std::shared_ptr<TableGridCell> makeTableGridCell(TableGrid &grid, const TableCellModel &model);
    [[nodiscard]] virtual std::shared_ptr<TableCellTextView> makeTableCellTextView(const QRectF &frame);
};

} // namespace ondrix
