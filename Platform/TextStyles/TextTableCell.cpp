/*
 * Numbers tables from a process-wide atomic counter and formats a cell as text.
 */
#include "Platform/TextStyles/TextTableCell.h"

#include <atomic>

namespace platform {

quint64 TextTableCell::newTableNumber() {
    // Starts at 1, apart from the default table number 0.
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

QString TextTableCell::description() const {
    return QStringLiteral("TextTableCell(table %1, row %2, column %3, width %4)").arg(table).arg(row).arg(column).arg(width);
}

} // namespace platform
