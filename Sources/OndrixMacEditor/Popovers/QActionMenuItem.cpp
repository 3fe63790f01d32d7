/*
 * Reads the action afresh on each call, so later changes to it show without any copying; a null
 * action gives false or an empty value.
 */
#include "OndrixMacEditor/Popovers/QActionMenuItem.h"
#include <QAction>
#include <QMenu>

namespace ondrix {

bool QActionMenuItem::isEnabled() const { return m_action && m_action->isEnabled(); }

bool QActionMenuItem::isOn() const { return m_action && m_action->isCheckable() && m_action->isChecked(); }

bool QActionMenuItem::isHighlighted() const {
    if (!m_action)
        return false;
    for (QObject *object : m_action->associatedObjects()) {
        if (const auto *menu = qobject_cast<const QMenu *>(object); menu && menu->activeAction() == m_action)
            return true;
    }
    return false;
}

std::any QActionMenuItem::representedObject() const {
    if (!m_action || !m_action->data().isValid())
        return {};
    // The any holds a QVariant, so a caller must cast to QVariant first.
    return m_action->data();
}

} // namespace ondrix
