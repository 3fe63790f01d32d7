#pragma once
#include "OndrixMacEditorExport.h"
#include <QColor>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include "OndrixMacEditor/AutosizingMenuTextField.h"
#include "OndrixMacEditor/Popovers/PopoverMenuRowLayout.h"

namespace ondrix {

class MenuItem;
class PopoverMenuController;
class PopoverMenuPopup;

/// A label whose menu is a popover menu: the items come from a provider,
/// which also answers searches, or else from the field's ordinary menu.
class ONDRIX_MAC_EDITOR_EXPORT AutosizingPopoverMenuTextField : public AutosizingMenuTextField {
    Q_OBJECT
public:
    explicit AutosizingPopoverMenuTextField(QWidget *parent = nullptr);
    ~AutosizingPopoverMenuTextField() override;

    /// Handed to the popover menu; `preferredWidth` is the popover's width.
    PopoverMenuMetrics metrics;
    QColor popoverBackgroundColor = Qt::white;
    int maximumNumberOfVisibleItems = 10;
    bool dimDisabledItems = true;
    /// Called with no text for the full list, with the search text for results.
    std::function<QList<std::shared_ptr<MenuItem>>(const std::optional<QString> &)> menuItemProvider;

    /// The open popover menu's top level, none while closed.
    [[nodiscard]] std::shared_ptr<PopoverMenuController> menuController() const { return m_menuController.lock(); }
    [[nodiscard]] PopoverMenuPopup *popup() const { return m_popup; }

    void showMenu(const QPoint &anchor) override;
    void hideMenu() override;
    [[nodiscard]] bool shouldShowMenu() const override;
    [[nodiscard]] bool shouldHighlight() const override;
    /// Closes the popover when open; nothing else.
    void cancelOperation() override;

private:
    std::weak_ptr<PopoverMenuController> m_menuController;
    QPointer<PopoverMenuPopup> m_popup;
};

} // namespace ondrix
