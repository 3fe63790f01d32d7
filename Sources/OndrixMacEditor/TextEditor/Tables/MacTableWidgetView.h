#pragma once
#include "OndrixMacEditorExport.h"
#include <QWidget>

namespace ondrix {

class MacTableWidget;

/// The view of a table widget inside its native view: it holds the cell
/// text views and the buttons, takes the widget's keys and focus, and
/// paints nothing itself (the native view draws the grid beneath it).
/// Presses it does not take go on to the note text underneath.
class ONDRIX_MAC_EDITOR_EXPORT MacTableWidgetView : public QWidget {
public:
    explicit MacTableWidgetView(MacTableWidget *owner);
    void detachOwner() { m_owner = nullptr; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    MacTableWidget *m_owner;
};

} // namespace ondrix
