/*
 * Routes the mouse, focus, text and command events of a cell's editor between the base view and
 * the owning cell. For text changes, focus and releases the base view runs first and the owner
 * hears afterwards. A left press goes to the owner instead, which can call back for the base
 * handling. Each report checks the owner first, since it can be detached while the view lives on.
 */
#include "OndrixMacEditor/TextEditor/Tables/TableCellEditorView.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include "OndrixMacEditor/TextEditor/Tables/MacTableCellTextView.h"

namespace ondrix {

TableCellEditorDelegate::~TableCellEditorDelegate() = default;

TableCellEditorView::TableCellEditorView(MacTableCellTextView *owner,
                                         std::shared_ptr<platform::MutableAttributedString> textStorage)
    : MirroredTextView(std::move(textStorage)), m_owner(owner) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    // The handler reads m_owner at each call, so after detachOwner it returns false.
    setPasteboardCommandHandler([this](const QString &command) {
        return m_owner && m_owner->runPasteboardCommand(command);
    });
}

bool TableCellEditorView::doCommand(const QString &name) {
    if (m_owner) {
        // The delegate is asked first; "unscript" reaches the cell only when the delegate declines
        // it, and other commands fall through to the base view.
        if (TableCellEditorDelegate *delegate = m_owner->delegate())
            if (delegate->doCommandBy(*m_owner, name))
                return true;
        if (name == QLatin1String("unscript")) {
            m_owner->unscript();
            return true;
        }
    }
    return MirroredTextView::doCommand(name);
}

void TableCellEditorView::forgetHandOverMarks() {
    (void)forgetUnshownAttributeEdits(platform::Range(0, textStorage()->length()));
}

// Calls the base class directly: going through mousePressEvent would send a left press back to the
// owner.
void TableCellEditorView::runBaseMousePress(QMouseEvent *event) {
    MirroredTextView::mousePressEvent(event);
}

void TableCellEditorView::didChangeText() {
    MirroredTextView::didChangeText();
    if (m_owner)
        m_owner->editorDidChangeText();
}

void TableCellEditorView::mousePressEvent(QMouseEvent *event) {
    // Recorded before the owner runs, so its mouseDown can already read this press from
    // lastMouseLocation.
    m_lastMouseLocation = event->globalPosition();
    if (m_owner && event->button() == Qt::LeftButton)
        m_owner->mouseDown(event);
    else
        MirroredTextView::mousePressEvent(event);
    // A press in a cell never reaches the note text around the table.
    event->accept();
}

void TableCellEditorView::mouseMoveEvent(QMouseEvent *event) {
    m_lastMouseLocation = event->globalPosition();
    MirroredTextView::mouseMoveEvent(event);
    event->accept();
}

void TableCellEditorView::mouseReleaseEvent(QMouseEvent *event) {
    m_lastMouseLocation = event->globalPosition();
    MirroredTextView::mouseReleaseEvent(event);
    if (m_owner && event->button() == Qt::LeftButton)
        m_owner->mouseUp();
    event->accept();
}

// False tells Qt that no focus moved, so the key goes on to ordinary key handling.
bool TableCellEditorView::focusNextPrevChild(bool) {
    return false;
}

void TableCellEditorView::focusInEvent(QFocusEvent *event) {
    MirroredTextView::focusInEvent(event);
    if (m_owner)
        m_owner->editorDidTakeFocus();
}

void TableCellEditorView::focusOutEvent(QFocusEvent *event) {
    MirroredTextView::focusOutEvent(event);
    // A menu or another window taking the keyboard for a while leaves the
    // cell the first responder of its window.
    if (m_owner && event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_owner->editorDidLoseFocus();
}

} // namespace ondrix
