#pragma once
#include "OndrixMacEditorExport.h"
#include <QColor>
#include <QLineEdit>
#include <functional>
#include <optional>

namespace ondrix {

/// Which dimension of a field follows its text.
enum class ResizingDirection { horizontal, vertical };

/// A text field that looks like a label until it is needed: it sizes itself
/// to its text (sideways or downwards), can take hover colours, reports
/// focus and Escape through handlers and can be switched into in-place
/// editing where editing is allowed. The field is editable exactly when it
/// is not read-only; it starts as a read-only label.
class ONDRIX_MAC_EDITOR_EXPORT AutosizingTextField : public QLineEdit {
    Q_OBJECT
public:
    /// How a line too long for the field ends; the truncating modes measure
    /// one point wider so the text shows whole when there is room.
    enum class LineBreakMode { wordWrapping, clipping, truncatingHead, truncatingTail, truncatingMiddle };

    explicit AutosizingTextField(QWidget *parent = nullptr);
    ~AutosizingTextField() override;

    bool allowsEditing = false;
    [[nodiscard]] ResizingDirection resizingDirection() const { return m_resizingDirection; }
    void setResizingDirection(ResizingDirection direction);
    [[nodiscard]] LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    std::function<void()> cancelOperationHandler;
    std::function<void()> becomeFirstResponderHandler;
    std::function<void()> resignFirstResponderHandler;

    [[nodiscard]] bool isEditable() const { return !isReadOnly(); }
    void setEditable(bool editable) { setReadOnly(!editable); }
    [[nodiscard]] bool isTruncating() const;
    /// Editable and holding the keyboard: the user is typing in it.
    [[nodiscard]] bool isEditing() const;
    [[nodiscard]] bool mouseIsInside() const { return m_mouseIsInside; }
    /// Refreshes the colours when the value changes.
    void setMouseIsInside(bool inside);

    [[nodiscard]] std::optional<QColor> mouseOverTextColor() const { return m_mouseOverTextColor; }
    /// Records the current text colour as the one to restore, then refreshes.
    void setMouseOverTextColor(const std::optional<QColor> &color);
    [[nodiscard]] std::optional<QColor> mouseOverBackgroundColor() const { return m_mouseOverBackgroundColor; }
    /// Records the current background colour (shown while editing), then refreshes.
    void setMouseOverBackgroundColor(const std::optional<QColor> &color);
    [[nodiscard]] QColor textColor() const;
    void setTextColor(const QColor &color);
    /// None is transparent.
    [[nodiscard]] std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const std::optional<QColor> &color);

    [[nodiscard]] virtual bool shouldHighlight() const;
    /// Applies the hover colours for the current state.
    virtual void refreshAppearance();
    /// Makes the field editable and focused, when editing is allowed.
    virtual void startEditing();
    /// Escape: ends editing, then tells the handler.
    virtual void cancelOperation();
    /// What a press with that click count does in a field that takes clicks:
    /// one click is the field's own (`performSingleClick`), an even
    /// multi-click starts editing where editing is allowed.
    void handleMouseDown(int clickCount);
    void handleMouseUp();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    /// The click count of a press: one more than the last when it follows
    /// within the double-click interval at about the same place.
    int registerClick(const QMouseEvent &event);
    /// Whether presses go to `handleMouseDown` rather than to the text
    /// field's own handling; a plain field takes none.
    [[nodiscard]] virtual bool takesClicks() const { return false; }
    virtual void performSingleClick() {}
    /// Just before a multi-click starts editing.
    virtual void willStartEditingOnClick() {}
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColors();

    ResizingDirection m_resizingDirection = ResizingDirection::horizontal;
    LineBreakMode m_lineBreakMode = LineBreakMode::clipping;
    bool m_mouseIsInside = false;
    std::optional<QColor> m_originalTextColor;
    std::optional<QColor> m_mouseOverTextColor;
    std::optional<QColor> m_originalBackgroundColor;
    std::optional<QColor> m_mouseOverBackgroundColor;
    std::optional<QColor> m_backgroundColor;
    qint64 m_lastClickTime = 0;
    QPoint m_lastClickPosition;
    int m_clickCount = 0;
};

/// A section title: a plain autosizing field.
class ONDRIX_MAC_EDITOR_EXPORT SectionTitleField : public AutosizingTextField {
    Q_OBJECT
public:
    using AutosizingTextField::AutosizingTextField;
};

} // namespace ondrix
