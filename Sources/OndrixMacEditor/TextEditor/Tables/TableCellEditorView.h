#pragma once
#include "OndrixMacEditorExport.h"
#include <QPointF>
#include <memory>
#include "OndrixMacEditor/TextEditor/MirroredTextView.h"

namespace ondrix {

class MacTableCellTextView;

/// What a table cell's text view tells the cell (its delegate): editing
/// began, changed and ended, and each command before the view runs it.
class ONDRIX_MAC_EDITOR_EXPORT TableCellEditorDelegate {
public:
    virtual ~TableCellEditorDelegate();
    virtual void textDidBeginEditing(MacTableCellTextView &textView) = 0;
    virtual void textDidChange(MacTableCellTextView &textView) = 0;
    virtual void textDidEndEditing(MacTableCellTextView &textView) = 0;
    /// True when the delegate handled the command; the view runs it otherwise.
    virtual bool doCommandBy(MacTableCellTextView &textView, const QString &command) = 0;
};

/// The on-screen text view of one table cell: the shared text machinery
/// over the cell's own text storage, transparent, without scroll bars. It
/// hands focus, edits, commands, presses and the pasteboard commands to
/// the cell text view that owns it; without an owner it is a plain view.
class ONDRIX_MAC_EDITOR_EXPORT TableCellEditorView : public MirroredTextView {
    Q_OBJECT
public:
    TableCellEditorView(MacTableCellTextView *owner, std::shared_ptr<platform::MutableAttributedString> textStorage);

    [[nodiscard]] MacTableCellTextView *owner() const { return m_owner; }
    /// The owner goes: the view no longer reports to it.
    void detachOwner() { m_owner = nullptr; }
    /// The pointer's last known place, in global coordinates, while a press is tracked.
    [[nodiscard]] QPointF lastMouseLocation() const { return m_lastMouseLocation; }

    bool doCommand(const QString &name) override;
    /// Forgets the edits since the view was last brought up to date when
    /// they only marked the selection in the text, which nothing shows.
    void forgetHandOverMarks();
    /// The base mouse handling, for the owner's selection tracking.
    void runBaseMousePress(QMouseEvent *event);

protected:
    void didChangeText() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    /// Tab and Back-Tab are commands of the cell, not focus moves of the window.
    bool focusNextPrevChild(bool next) override;

private:
    MacTableCellTextView *m_owner;
    QPointF m_lastMouseLocation;
};

} // namespace ondrix
