#pragma once
#include "OndrixMacEditorExport.h"
#include <any>
#include "OndrixMacEditor/Popovers/MenuItem.h"

class QAction;

namespace ondrix {

/// A `QAction` read as a platform menu item: enabled as the action is, on
/// when it is checked, highlighted when a menu it is shown in has it as its
/// active action, and its `data()` (a `QVariant`) as the represented object
/// (none when the data is empty).
class ONDRIX_MAC_EDITOR_EXPORT QActionMenuItem : public PlatformMenuItem {
public:
    explicit QActionMenuItem(const QAction *action) : m_action(action) {}
    [[nodiscard]] bool isEnabled() const override;
    [[nodiscard]] bool isOn() const override;
    [[nodiscard]] bool isHighlighted() const override;
    [[nodiscard]] std::any representedObject() const override;

private:
    const QAction *m_action;
};

} // namespace ondrix
