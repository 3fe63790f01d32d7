#include "OndrixMacEditor/AutosizingActionTextField.h"

#include <QMouseEvent>

namespace ondrix {

bool AutosizingActionTextField::shouldHighlight() const {
    if (isEditing())
        return false;
    return isClickable && clickAction ? mouseIsInside() : false;
}

void AutosizingActionTextField::handleMouseDown(int clickCount) {
    setMouseIsInside(true);
    refreshAppearance();
    if (clickCount <= 1) {
        if (const auto action = clickAction)
            action(*this);
    } else if (allowsEditing && clickCount % 2 == 0) {
        startEditing();
    }
}

void AutosizingActionTextField::handleMouseUp() {
    setMouseIsInside(false);
    refreshAppearance();
}

void AutosizingActionTextField::mousePressEvent(QMouseEvent *event) {
    const int clickCount = registerClick(*event);
    if (!clickAction) {
        AutosizingTextField::mousePressEvent(event);
        return;
    }
    handleMouseDown(clickCount);
}

void AutosizingActionTextField::mouseDoubleClickEvent(QMouseEvent *event) {
    // Qt reports the second press of a double click here.
    mousePressEvent(event);
}

void AutosizingActionTextField::mouseReleaseEvent(QMouseEvent *event) {
    if (!clickAction) {
        AutosizingTextField::mouseReleaseEvent(event);
        return;
    }
    handleMouseUp();
}

} // namespace ondrix
