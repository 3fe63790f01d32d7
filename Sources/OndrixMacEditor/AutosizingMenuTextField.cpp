#include "OndrixMacEditor/AutosizingMenuTextField.h"

#include <QMenu>
#include <QMouseEvent>

namespace ondrix {

AutosizingMenuTextField::AutosizingMenuTextField(QWidget *parent) : AutosizingTextField(parent) {
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (!isEditable())
            return;
        setEditable(false);
        if (hasFocus() && window())
            window()->setFocus();
    });
}

void AutosizingMenuTextField::showMenu(const QPoint &anchor) {
    if (m_fieldMenu)
        m_fieldMenu->popup(mapToGlobal(anchor));
}

void AutosizingMenuTextField::hideMenu() {}

bool AutosizingMenuTextField::shouldShowMenu() const { return m_fieldMenu && !m_fieldMenu->actions().isEmpty(); }

bool AutosizingMenuTextField::shouldHighlight() const { return isEditing() ? false : mouseIsInside(); }

QPoint AutosizingMenuTextField::menuAnchor() const { return QPoint(0, height() + 4); }

void AutosizingMenuTextField::handleMouseDown(int clickCount) {
    setMouseIsInside(true);
    refreshAppearance();
    if (clickCount <= 1) {
        showMenu(menuAnchor());
    } else if (allowsEditing && clickCount % 2 == 0) {
        hideMenu();
        startEditing();
    }
}

void AutosizingMenuTextField::handleMouseUp() {
    setMouseIsInside(false);
    refreshAppearance();
}

void AutosizingMenuTextField::mousePressEvent(QMouseEvent *event) {
    const int clickCount = registerClick(*event);
    if (!shouldShowMenu()) {
        AutosizingTextField::mousePressEvent(event);
        return;
    }
    handleMouseDown(clickCount);
}

void AutosizingMenuTextField::mouseDoubleClickEvent(QMouseEvent *event) { mousePressEvent(event); }

void AutosizingMenuTextField::mouseReleaseEvent(QMouseEvent *event) {
    if (!shouldShowMenu()) {
        AutosizingTextField::mouseReleaseEvent(event);
        return;
    }
    handleMouseUp();
}

} // namespace ondrix
