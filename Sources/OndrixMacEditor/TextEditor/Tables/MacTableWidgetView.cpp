#include "OndrixMacEditor/TextEditor/Tables/MacTableWidgetView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include "OndrixMacEditor/TextEditor/Tables/MacTableWidget.h"

namespace ondrix {

MacTableWidgetView::MacTableWidgetView(MacTableWidget *owner) : m_owner(owner) {
    // The widget takes the focus only when asked (a selection of cells),
    // never by a click on its lines.
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
}

void MacTableWidgetView::keyPressEvent(QKeyEvent *event) {
    if (m_owner && m_owner->keyDown(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void MacTableWidgetView::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    if (m_owner)
        m_owner->contentViewDidTakeFocus();
}

void MacTableWidgetView::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    // A menu of the widget's own buttons, or another window for a while,
    // leaves the selection as it is.
    if (m_owner && event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_owner->contentViewDidLoseFocus();
}

} // namespace ondrix
