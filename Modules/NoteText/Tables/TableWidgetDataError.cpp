/*
 * Wraps the caller's detail in one fixed sentence, so a throw site supplies only what was wrong.
 */
#include "Tables/TableWidgetDataError.h"

namespace ondrix {

TableWidgetDataError::TableWidgetDataError(const QString &detail)
    : orvex::Error(QStringLiteral("ondrix.TableWidgetDataError"), 0,
                   QStringLiteral("The table's widget data cannot be read: %1").arg(detail)) {}

TableWidgetDataError::~TableWidgetDataError() = default;

} // namespace ondrix
