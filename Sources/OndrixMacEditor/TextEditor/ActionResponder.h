#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>
#include <optional>

class QAction;
class QWidget;

namespace ondrix {

/// A widget that takes responder actions by selector ("copy:") from menus
/// whose first target does not have them: the next one up the widget
/// parents that responds to an action performs and validates it.
class ONDRIX_MAC_EDITOR_EXPORT ActionResponder {
public:
    virtual ~ActionResponder();
    [[nodiscard]] virtual bool respondsToAction(const QString &selector) const = 0;
    virtual bool performAction(const QString &selector, std::optional<int> senderTag) = 0;
    /// Whether the item is enabled (it may set its check state and title);
    /// none when this responder does not validate menu items.
    [[nodiscard]] virtual std::optional<bool> validateMenuItem(QAction &item) const = 0;

    /// The nearest parent of `from` (not `from` itself) that responds to the action.
    [[nodiscard]] static ActionResponder *nextResponder(const QWidget *from, const QString &forSelector);
};

/// How a menu item names what it sends: its selector and tag are properties
/// of the action, its user-interface identifier is the object name.
namespace MenuItemAction {

[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT QString selector(const QAction &item);
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<int> tag(const QAction &item);
ONDRIX_MAC_EDITOR_EXPORT void set(QAction &item, const QString &selector, std::optional<int> tag = std::nullopt);

} // namespace MenuItemAction

} // namespace ondrix
