#pragma once
#include "OndrixMacEditorExport.h"
#include <QPointer>
#include "OndrixMacEditor/AutosizingTextField.h"

class QMenu;

namespace ondrix {

/// A label that opens a menu under itself when clicked; a double click (or
/// any even multi-click) starts editing where editing is allowed. Editing
/// ends with the field a label again.
class ONDRIX_MAC_EDITOR_EXPORT AutosizingMenuTextField : public AutosizingTextField {
    Q_OBJECT
public:
    explicit AutosizingMenuTextField(QWidget *parent = nullptr);

    [[nodiscard]] QMenu *fieldMenu() const { return m_fieldMenu; }
    void setFieldMenu(QMenu *menu) { m_fieldMenu = menu; }

    /// Pops the menu up at a point of the field.
    virtual void showMenu(const QPoint &anchor);
    /// Nothing here: a subclass that shows its menu otherwise closes it.
    virtual void hideMenu();
    [[nodiscard]] virtual bool shouldShowMenu() const;
    [[nodiscard]] bool shouldHighlight() const override;
    /// The menu's anchor: the field's bottom-left corner, 4 points lower.
    [[nodiscard]] QPoint menuAnchor() const;

protected:
    /// Clicks are the field's own while it has a menu to show.
    [[nodiscard]] bool takesClicks() const override { return shouldShowMenu(); }
    void performSingleClick() override { showMenu(menuAnchor()); }
    void willStartEditingOnClick() override { hideMenu(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPointer<QMenu> m_fieldMenu;
};

} // namespace ondrix
