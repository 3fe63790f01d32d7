#pragma once
#include "OndrixMacEditorExport.h"
#include <QPointer>
#include <functional>
#include "OndrixMacEditor/TextEditor/MirroredTextView.h"
#include "OndrixMacEditor/TextEditor/TextCheckingSwitches.h"
#include "OndrixMacEditor/TextEditor/TextViewPreference.h"

namespace platform {
class UserDefaults;
} // namespace platform

namespace ondrix {

class TextViewFrameView;

/// The one-line editor of a note's title: plain text; Return and Tab end
/// editing; the arrows leave it towards the body; clicks beside the text go
/// to the views behind it; a typed space replaces the text actions before it
/// by their output. After each change it tells its controller through the
/// change report.
class ONDRIX_MAC_EDITOR_EXPORT TitleTextView : public MirroredTextView {
    Q_OBJECT
public:
    explicit TitleTextView(QWidget *parent = nullptr);
    [[nodiscard]] bool isSingleLine() const override { return true; }

    // What the controller wires.
    /// The frame view whose height follows the title.
    QPointer<TextViewFrameView> titleFrameView;
    /// The controller's delegate learns of every change (relayout or not).
    std::function<void(bool relayout)> titleTextDidChange;
    /// Opens or closes the share destination chooser.
    std::function<void()> destinationMenuHandler;
    /// A double click, told whether it hit a glyph; true consumes it.
    std::function<bool(bool onGlyph)> doubleClickHandler;

    bool sectionIsSelected = false;
    bool isUsedInPrototype = false;
    bool spellCheckIsAllowed = false;
    bool shouldReplaceTextActions = true;
    bool shouldHighlightTextActions = false;
    /// True only while Return, line break or Tab ends editing.
    [[nodiscard]] bool didEndEditingUsingReturn() const { return m_didEndEditingUsingReturn; }
    /// Keys the stored switches; none stores nothing.
    QString identifier;
    /// Where the switches are stored (the process's standard defaults unless set).
    void setUserDefaults(platform::UserDefaults *defaults) { m_defaults = defaults; }

    /// The pasteboard types a drop may carry: only while a note is bound.
    [[nodiscard]] QStringList acceptableDragTypes() const;

    /// Replaces (or highlights) the text actions of the title; true when one was replaced.
    virtual bool detectTextActions();
    virtual void highlightTextActions();

    /// A text-checking switch: false in a measuring view (and continuous
    /// spell checking until the view was first focused); else the stored
    /// value for this view's identifier, else the base value.
    [[nodiscard]] bool textCheckingSwitch(TextViewPreference preference) const;
    void setTextCheckingSwitch(TextViewPreference preference, bool enabled);

    void insertText(const QString &text, platform::Range replacementRange) override;
    void insertLineBreak() override;
    void deleteBackward() override;
    void moveUp() override;
    void moveDown() override;

signals:
    /// Editing ended (the focus left); read `didEndEditingUsingReturn` now.
    void didEndEditing();

protected:
    void inputMethodEvent(QInputMethodEvent *event) override;
    /// Cut and the two pastes are reported as changes.
    void didRunPasteboardCommand(const QString &command) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void reportChange();
    /// Whether a point of the view lies on a glyph, and that glyph's rectangle (view coordinates).
    [[nodiscard]] std::pair<bool, QRectF> glyphHit(QPointF atViewLocation) const;
    void focusNeighbour(bool previous);
    [[nodiscard]] platform::UserDefaults &defaults() const;

    bool m_didEndEditingUsingReturn = false;
    /// Every switch starts off.
    TextCheckingSwitches m_textCheckingSwitches{nullptr};
    platform::UserDefaults *m_defaults = nullptr;
};

} // namespace ondrix
