/*
 * Gives the two abstract platform interfaces their out-of-line virtual destructors.
 */
#include "Tables/Views/TableDrawingContext.h"

namespace ondrix {

TableDrawingContext::~TableDrawingContext() = default;

TableWidgetButton::~TableWidgetButton() = default;

} // namespace ondrix
