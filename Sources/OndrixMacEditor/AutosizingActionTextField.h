#pragma once
#include "OndrixMacEditorExport.h"
#include <any>
#include "OndrixMacEditor/AutosizingTextField.h"

namespace ondrix {

/// A label that acts when clicked: a click sends its action; a double click
/// (or any even multi-click) starts editing where editing is allowed.
class ONDRIX_MAC_EDITOR_EXPORT AutosizingActionTextField : public AutosizingTextField {
    Q_OBJECT
public:
    using AutosizingTextField::AutosizingTextField;

    /// Whether the field highlights for its action; the action is sent either way.
    bool isClickable = true;
    /// Sent with the field as sender; none leaves clicks to the text field.
    std::function<void(AutosizingActionTextField &)> clickAction;
    /// Carried for the receiver of the action.
    std::any representedObject;

    [[nodiscard]] bool shouldHighlight() const override;

protected:
    /// Clicks are the field's own once it has an action.
    [[nodiscard]] bool takesClicks() const override { return bool(clickAction); }
    void performSingleClick() override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace ondrix
