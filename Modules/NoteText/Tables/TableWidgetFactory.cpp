/*
 * Holds one process-wide factory behind a mutex, and gives makers that end the process unless a
 * subclass overrides them.
 */
#include "Tables/TableWidgetFactory.h"

#include <mutex>
#include "OrvexFoundation/Core/FatalError.h"

namespace ondrix {

namespace {

std::mutex sharedMutex;
std::shared_ptr<TableWidgetFactory> sharedFactory;

} // namespace

TableWidgetFactory::~TableWidgetFactory() = default;

std::shared_ptr<TableWidgetFactory> TableWidgetFactory::shared() {
    // The pointer is copied under the lock, so the caller's copy keeps its factory alive even when
    // setShared() installs another one right afterwards.
    const std::lock_guard lock(sharedMutex);
    return sharedFactory;
}

void TableWidgetFactory::setShared(std::shared_ptr<TableWidgetFactory> factory) {
    const std::lock_guard lock(sharedMutex);
    sharedFactory = std::move(factory);
}

std::shared_ptr<TableWidget> TableWidgetFactory::makeWidget(const QVariantMap &) {
    orvex::fatalError(QStringLiteral("Must override"));
}

std::shared_ptr<TableGridCell> TableWidgetFactory::makeTableGridCell(TableGrid &, const TableCellModel &) {
    orvex::fatalError(QStringLiteral("Must override"));
}

std::shared_ptr<TableCellTextView> TableWidgetFactory::makeTableCellTextView(const QRectF &) {
    orvex::fatalError(QStringLiteral("Must override"));
}

} // namespace ondrix
