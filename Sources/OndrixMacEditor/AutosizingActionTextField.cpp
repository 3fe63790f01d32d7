#include "OndrixMacEditor/AutosizingActionTextField.h"

#include <QMouseEvent>

namespace ondrix {

bool AutosizingActionTextField::shouldHighlight() const {
    if (isEditing())
        return false;
    return isClickable && clickAction ? mouseIsInside() : false;
}

void AutosizingActionTextField::performSingleClick() {
    if (const auto action = clickAction)
        action(*this);
}

void AutosizingActionTextField::mouseDoubleClickEvent(QMouseEvent *event) {
    // Qt reports the second press of a double click here.
    mousePressEvent(event);
}

} // namespace ondrix
