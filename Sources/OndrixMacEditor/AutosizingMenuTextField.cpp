/*
 * Opens a menu from a label's single click and turns the field back into a label once editing
 * finishes. Clicks go to the plain text field while the menu is gone or has no actions.
 */
#include "OndrixMacEditor/AutosizingMenuTextField.h"

#include <QMenu>
#include <QMouseEvent>

namespace ondrix {

AutosizingMenuTextField::AutosizingMenuTextField(QWidget *parent) : AutosizingTextField(parent) {
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (!isEditable())
            return;
        // Editable goes off before the focus moves, because losing focus can emit editingFinished
        // again and the check above must then return.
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

void AutosizingMenuTextField::mouseDoubleClickEvent(QMouseEvent *event) {
    // Qt reports the second press of a double click here.
    mousePressEvent(event);
}

} // namespace ondrix
