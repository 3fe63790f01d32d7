#pragma once
#include "OndrixMacEditorExport.h"
#include <QAbstractScrollArea>
#include <QColor>
#include <QPointer>
#include <QRegion>
#include <QSizeF>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include "Platform/Core/Range.h"

class QTextCursor;

namespace platform {
class AttributedString;
class MutableAttributedString;
} // namespace platform

namespace ondrix {

class TextDocumentMirror;
class TextViewAccessibleAnnouncer;
class TextViewUndo;

/// A text view over attributed text: the model (`textStorage`) is the truth,
/// a `TextDocumentMirror` lays it out and paints it. Every edit goes to the
/// model first and the mirror replays the paragraphs it touched. This class
/// is the text system's own behaviour (what the note editors' overrides call
/// "the base class"): typing, line breaks, the deletion and movement
/// commands, mouse selection, input methods, scrolling and painting. Keys
/// reach the commands by name through `KeyBindings`, so the same commands
/// run from a key, a menu or a test.
class ONDRIX_MAC_EDITOR_EXPORT MirroredTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit MirroredTextView(QWidget *parent = nullptr);
    /// A view over text another object holds as well (a table cell's text):
    /// both edit the same storage, the view replays what changed.
    explicit MirroredTextView(std::shared_ptr<platform::MutableAttributedString> textStorage,
                              QWidget *parent = nullptr);
    ~MirroredTextView() override;

    [[nodiscard]] const std::shared_ptr<platform::MutableAttributedString> &textStorage() const { return m_text; }
    [[nodiscard]] QString string() const;
    /// Replaces the whole text; the selection moves to its end.
    void setString(const QString &string);
    void setAttributedString(const platform::AttributedString &string);
    [[nodiscard]] const TextDocumentMirror &mirror() const { return *m_mirror; }
    /// Brings layout, scrolling and painting up to date when the text was
    /// changed directly (as the editor and its controller do); cheap when
    /// nothing changed. Selection changes and widget updates run it too.
    void refreshIfModelChanged();

    [[nodiscard]] platform::Range selectedTextRange() const;
    /// Sets the selection (clamped to the text), keeping the caret at its end.
    void setSelectedTextRange(platform::Range range);
    /// The insertion point: the moving end of the selection.
    [[nodiscard]] qsizetype caretPosition() const { return m_position; }
    [[nodiscard]] const QVariantMap &currentTypingAttributes() const { return m_typingAttributes; }
    void setCurrentTypingAttributes(const QVariantMap &attributes) { m_typingAttributes = attributes; }

    [[nodiscard]] bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }
    /// A field of one line (Return ends editing), as assistive technology tells it.
    [[nodiscard]] virtual bool isSingleLine() const { return false; }
    /// Plain text takes no attributes from typing or pasting.
    [[nodiscard]] bool isRichText() const { return m_richText; }
    void setRichText(bool richText) { m_richText = richText; }
    [[nodiscard]] QSizeF textContainerInset() const { return m_inset; }
    void setTextContainerInset(QSizeF inset);
    /// Lines are broken at this width instead of the viewport's (less the
    /// insets): a view whose text was measured at a width that its
    /// whole-pixel frame only rounds out keeps the lines it was measured
    /// with. None follows the viewport.
    [[nodiscard]] const std::optional<qreal> &lineBreakingWidth() const { return m_lineBreakingWidth; }
    void setLineBreakingWidth(const std::optional<qreal> &width);
    /// Where the text container's origin lies in the view (the inset, less scrolling).
    [[nodiscard]] QPointF textContainerOrigin() const;
    /// Bands along the edges that views lying over the text view take (a
    /// header above, a footer below): the text is shown and scrolled only
    /// between them.
    [[nodiscard]] QMargins contentInsets() const { return m_contentInsets; }
    void setContentInsets(const QMargins &insets);
    /// A rectangle at the top left of the text container that the first
    /// line flows around (a button beside a title); none flows nothing.
    void setTextContainerExclusionRect(const std::optional<QRectF> &rect);
    [[nodiscard]] std::optional<QRectF> textContainerExclusionRect() const;
    void setSelectionColor(const QColor &color) { m_selectionColor = color; viewport()->update(); }
    /// The colour of what lies behind the view (the editor's themed
    /// background), painted by the view itself: it looks the same, but its
    /// viewport is opaque, so a scroll moves the pixels already drawn and
    /// paints only the band it uncovers, instead of drawing the whole view
    /// and what lies behind it again. A colour that is not fully opaque
    /// cannot stand in for what lies behind; it, like an invalid one, leaves
    /// the viewport transparent.
    void setBackgroundColor(const QColor &color);
    [[nodiscard]] QColor backgroundColor() const { return m_backgroundColor; }
    /// Drawn over link runs.
    void setLinkTextAttributes(const QVariantMap &attributes);
    /// The font of text without a font attribute.
    void setDefaultTextFont(const QFont &font);

    /// Checks the mirror against the model after each edit (a debug check,
    /// on by default in debug builds); failures are counted and logged.
    void setVerifiesMirror(bool verifies) { m_verifiesMirror = verifies; }
    [[nodiscard]] int mirrorMismatchCount() const { return m_mirrorMismatches; }

    /// Runs a command of the text system by name; false for an unknown one.
    virtual bool doCommand(const QString &name);

    // Undo. Every edit a person makes (a key, an input method's text, a
    // click, a drop, a command from a menu or a key equivalent) is
    // bracketed as an `UndoableEdit`; the brackets make the steps that
    // "undo" and "redo" take back and put again (see `TextViewUndo`).
    [[nodiscard]] TextViewUndo &textUndo() const { return *m_undo; }
    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canRedo() const;
    void undo();
    void redo();
    /// Forgets the undo history: the text shown now is where it starts (a
    /// note or title loaded into the view).
    void removeAllUndoActions();
    /// One edit of a kind ("typing", "deletion", a command's name): what
    /// the text becomes until the bracket closes is one change of an undo
    /// step. Brackets nest; the outermost counts.
    class UndoableEdit {
    public:
        UndoableEdit(MirroredTextView &view, const QString &kind);
        ~UndoableEdit();
        UndoableEdit(const UndoableEdit &) = delete;
        UndoableEdit &operator=(const UndoableEdit &) = delete;

    private:
        QPointer<MirroredTextView> m_view;
    };
    /// The kind of undoable edit a command of the text system makes.
    [[nodiscard]] static QString undoKindOfCommand(const QString &command);
    /// Whether edits of a kind only move about ("moveLeft", "selectAll:",
    /// "click"): they make no undo step and end a run of typing. A click
    /// that edits (a check box ticked) brackets its edit with a kind of its
    /// own inside the click's.
    [[nodiscard]] static bool undoKindIsNavigation(const QString &kind);
    /// The modifiers of the key or mouse event being handled (none outside one).
    [[nodiscard]] Qt::KeyboardModifiers currentModifiers() const { return m_currentModifiers; }
    /// Whether the event being handled is a key press.
    [[nodiscard]] bool currentEventIsKeyDown() const { return m_currentEventIsKeyDown; }
    /// Whether the event being handled is a press of one of the four arrow keys.
    [[nodiscard]] bool currentEventIsArrowKeyDown() const { return m_currentEventIsKeyDown && m_currentEventIsArrowKey; }
    /// Runs `body` as if handling a key press with these modifiers (for
    /// callers that replay keys, such as tests and the input method).
    void withCurrentEvent(Qt::KeyboardModifiers modifiers, bool keyDown, const std::function<void()> &body);

    /// A change of the selection as the user makes it (keys, mouse): the
    /// answer of `filteredSelection` is taken and `didChangeSelection` told.
    /// A not-found answer keeps the selection: the change went elsewhere
    /// (an embedded widget took the focus).
    void changeSelectionByUser(qsizetype anchor, qsizetype position);

    /// The pasteboard commands (copy, cut, paste, paste as plain text) go to
    /// this hook; without one they do nothing.
    void setPasteboardCommandHandler(std::function<bool(const QString &command)> handler) {
        m_pasteboardHandler = std::move(handler);
    }
    /// Drags over the view and drops go to this hook (the event's own
    /// accept/ignore answers); without one the view takes no drops.
    void setDropHandler(std::function<void(QDropEvent *event)> handler);
    /// A press inside the selection followed by a move starts a drag of the
    /// selection through this hook (true: it started one); without a hook,
    /// or when it declines, the press selects as usual.
    void setDragStartHandler(std::function<bool(platform::Range selection, Qt::KeyboardModifiers modifiers)> handler) {
        m_dragStartHandler = std::move(handler);
    }

    /// The character under a point of the view: with `exact`, -1 unless the
    /// point lies on one; otherwise the nearest insertion point.
    [[nodiscard]] qsizetype characterIndex(QPointF inView, bool exact) const;
    /// Replaces a range by formatted text as a user's edit does (a paste, a
    /// drop): the insertion point lands after the new text.
    void replaceCharactersWithAttributedText(platform::Range range, const platform::AttributedString &text);
    /// Scrolls so that the insertion point (the moving end of a selection) is in view.
    void scrollCaretToVisible();
    /// The insertion point's rectangle in the view.
    [[nodiscard]] QRectF caretRect() const;
    [[nodiscard]] bool hasPreeditText() const { return !m_preedit.isEmpty(); }
    [[nodiscard]] QString preeditText() const { return m_preedit; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    [[nodiscard]] QSize sizeHint() const override;
    /// Asks the layout for a new size hint, unless suppressed while an edit
    /// the caller measures itself is under way; counts the requests.
    void invalidateIntrinsicContentSize();
    [[nodiscard]] int intrinsicContentSizeInvalidations() const { return m_intrinsicSizeInvalidations; }
    bool suppressIntrinsicContentSizeInvalidation = false;
    /// The height the text needs when its lines are broken at `width` (the
    /// view's own width is kept).
    [[nodiscard]] qreal usedHeight(qreal atWidth) const;

    // The text system's commands. Overrides call these as the base behaviour.
    /// Replaces `replacementRange` (the selection when not found) with the text.
    virtual void insertText(const QString &text, platform::Range replacementRange);
    virtual void insertNewline();
    virtual void insertLineBreak();
    virtual void insertTab();
    virtual void insertBacktab();
    virtual void insertTabIgnoringFieldEditor();
    virtual void deleteBackward();
    virtual void deleteForward();
    virtual void deleteWordBackward();
    virtual void deleteWordForward();
    virtual void deleteToBeginningOfLine();
    virtual void deleteToEndOfLine();
    virtual void deleteToMark();
    virtual void deleteToBeginningOfParagraph();
    virtual void deleteToEndOfParagraph();
    virtual void moveUp();
    virtual void moveDown();
    virtual void moveToBeginningOfDocument();
    virtual void moveToEndOfDocument();
    void setMark();
    void selectAll();

signals:
    void textDidChange();
    void selectionDidChange();

protected:
    /// Whether an edit of `kind` joins the open undo step of the same kind:
    /// here typing and single-key deletions run on until another edit.
    [[nodiscard]] virtual bool undoableEditContinuesStep(const QString &kind) const;
    /// Puts one change of an undo or redo in place (the edit without its
    /// own undo recording).
    virtual void applyUndoChange(platform::Range range, const platform::AttributedString &text);
    /// After all changes of an undo or redo: the selection they leave.
    virtual void didApplyUndoStep(platform::Range selection);
    bool viewportEvent(QEvent *event) override;

    /// The base edit: the range's characters become `text` in the typing
    /// attributes (none in plain text); the caret goes behind it.
    void replaceCharacters(platform::Range range, const QString &text);
    /// Brings the mirror, scrolling and painting up to date after the model changed.
    void textStorageDidChange();
    virtual platform::Range filteredSelection(platform::Range from, platform::Range to) { return (void)from, to; }
    virtual void didChangeSelection() {}
    virtual void didChangeText() {}
    /// Told around each base edit of the model, as a text storage tells its delegate.
    virtual void textStorageWillProcessEditing(platform::Range) {}
    virtual void textStorageDidProcessEditing(platform::Range) {}
    /// Painted behind the text, in text-container coordinates.
    virtual void drawViewBackground(QPainter &painter, const QRectF &inContainerRect);
    /// After a pasteboard command ran through the hook.
    virtual void didRunPasteboardCommand(const QString &) {}
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    /// Places child views after layout; nothing here.
    virtual void layoutHostedViews() {}
    /// A band along the leading edge beside the text (a ruler), kept apart
    /// from the content insets.
    void setLeadingMargin(int margin);

    /// An input method's composition: shown at the caret, not yet text.
    virtual void setMarkedText(const QString &text, platform::Range replacementRange);
    /// The composition ends (its result, if any, is inserted as typed text).
    virtual void unmarkText();
    /// Runs a cursor move on the mirror from the current caret.
    void move(int operation, bool extendSelection);
    [[nodiscard]] qsizetype movedPosition(int operation, qsizetype from) const;
    /// Deletes from the caret to where `operation` takes it (or the selection).
    void deleteByMove(int operation, bool forwardWhenEmpty);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    /// Hands a Tab (or Shift-Tab) the view does not take to the widgets
    /// around it, as the window's focus chain moves it.
    bool passFocusMoveOn(bool next);

    /// The nearest text view before (or after) this one in the focus chain
    /// that can take the focus; none when there is none.
    [[nodiscard]] MirroredTextView *neighbourTextView(bool previous) const;
    [[nodiscard]] bool isTrackingMouseSelection() const { return m_selectingWithMouse; }
    /// The base mouse handling (caret placement, selection tracking).
    void baseMousePressEvent(QMouseEvent *event);

    /// Fits the scroll range to the text's height.
    void updateScrollBars();
    /// Makes the mirror break lines at the width set, else the viewport's.
    void updateTextWidth();
    /// See `TextDocumentMirror::forgetUnshownAttributeEdits`.
    bool forgetUnshownAttributeEdits(platform::Range range);

private:
    void updatePreedit();
    /// Tells assistive technology of changed text, selection or caret.
    void announceAccessibleChanges();

    std::shared_ptr<platform::MutableAttributedString> m_text;
    std::unique_ptr<TextDocumentMirror> m_mirror;
    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    std::optional<qsizetype> m_mark;
    QVariantMap m_typingAttributes;
    QString m_preedit;
    int m_preeditBlock = -1;
    bool m_editable = true;
    bool m_richText = true;
    bool m_selectingWithMouse = false;
    QSizeF m_inset{0, 0};
    std::optional<qreal> m_lineBreakingWidth;
    QMargins m_contentInsets;
    int m_leadingMargin = 0;
    QColor m_selectionColor;
    QColor m_backgroundColor;
    bool m_verifiesMirror = false;
    qreal m_paintedHeight = -1;
    /// Where the caret's drawn pixels are, in the viewport: a text change
    /// that repaints only part of the view repaints there too.
    QRegion m_paintedCaret;
    /// What the scroll value still owes the text laid out ahead of the
    /// blocks above it (below a pixel), and whether a scroll only follows
    /// text that moved (the pixels shown stay as they are).
    qreal m_followedRemainder = 0;
    bool m_followingMovedText = false;
    int m_intrinsicSizeInvalidations = 0;
    int m_mirrorMismatches = 0;
    Qt::KeyboardModifiers m_currentModifiers;
    bool m_currentEventIsKeyDown = false;
    bool m_currentEventIsArrowKey = false;
    std::function<bool(const QString &)> m_pasteboardHandler;
    std::function<void(QDropEvent *)> m_dropHandler;
    std::function<bool(platform::Range, Qt::KeyboardModifiers)> m_dragStartHandler;
    /// Where a press inside the selection happened, while it may become a drag.
    std::optional<QPointF> m_dragCandidate;
    std::unique_ptr<TextViewAccessibleAnnouncer> m_accessibleAnnouncer;
    class UndoHost;
    std::unique_ptr<UndoHost> m_undoHost;
    std::unique_ptr<TextViewUndo> m_undo;
};

} // namespace ondrix
