/*
 * Finds the widget that handles a menu action by climbing the parents, and stores an item's
 * selector and tag as dynamic properties of its QAction.
 */
#include "OndrixMacEditor/TextEditor/ActionResponder.h"
#include <QAction>
#include <QWidget>

namespace ondrix {

ActionResponder::~ActionResponder() = default;

ActionResponder *ActionResponder::nextResponder(const QWidget *from, const QString &forSelector) {
    for (QWidget *candidate = from ? from->parentWidget() : nullptr; candidate; candidate = candidate->parentWidget()) {
        // The interface is not a QWidget, so this is a cross-cast; it gives null for widgets
        // without the interface, and the climb goes on.
        auto *responder = dynamic_cast<ActionResponder *>(candidate);
        if (responder && responder->respondsToAction(forSelector))
            return responder;
    }
    return nullptr;
}

namespace MenuItemAction {

namespace {
constexpr const char *menuItemActionSelectorProperty = "ondrixSelector";
constexpr const char *menuItemActionTagProperty = "ondrixTag";
} // namespace

QString selector(const QAction &item) {
    return item.property(menuItemActionSelectorProperty).toString();
}

std::optional<int> tag(const QAction &item) {
    const QVariant value = item.property(menuItemActionTagProperty);
    return value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
}

void set(QAction &item, const QString &selector, std::optional<int> tag) {
    item.setProperty(menuItemActionSelectorProperty, selector);
    // An invalid QVariant removes the property, so `tag` reads none afterwards, while a tag of 0
    // stays a real value.
    item.setProperty(menuItemActionTagProperty, tag ? QVariant(*tag) : QVariant());
}

} // namespace MenuItemAction

} // namespace ondrix
