#pragma once
#include "OndrixMacEditorExport.h"
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <optional>
#include "Platform/Values/AttributedString.h"
#include "Tables/Views/TableCellTextView.h"

class QMouseEvent;
class QWidget;

namespace platform {
class Pasteboard;
} // namespace platform

namespace ondrix {

class TableCellEditorDelegate;
class TableCellEditorView;

/// A table cell's text view on screen: the framework's cell editing over a
/// `TableCellEditorView` that shows and edits the same text storage. It
/// measures the text, turns a press that is dragged into other cells into
/// a selection of cells, and reads and writes the cell's selection on the
/// pasteboard, the note-text payload first.
class ONDRIX_MAC_EDITOR_EXPORT MacTableCellTextView : public TableCellTextView {
public:
    /// The repeating timer that follows the pointer while a press is held.
    static const QString selectionTrackingTimerName;
    static constexpr int selectionTrackingIntervalMilliseconds = 200;

    explicit MacTableCellTextView(const QRectF &frame);
    ~MacTableCellTextView() override;

    /// True exactly while a press inside the cell is tracked.
    [[nodiscard]] bool isDraggingSelection() const { return m_isDraggingSelection; }
    /// The view on screen; none once its window took it down.
    [[nodiscard]] TableCellEditorView *editorView() const { return m_view.data(); }
    [[nodiscard]] TableCellEditorDelegate *delegate() const { return m_delegate; }
    void setDelegate(TableCellEditorDelegate *delegate) { m_delegate = delegate; }
    /// Shown or hidden (a stand-in covers it while cells are dragged over).
    [[nodiscard]] bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);

    // The framework's cell text view.
    [[nodiscard]] platform::Range cellSelectedTextRange() const override;
    void setCellSelectedTextRange(platform::Range range) override;
    /// Gives the view the keyboard focus of its window; nothing outside a window.
    void makeTextCellTextViewFirstResponder() override;
    [[nodiscard]] bool isFirstResponder() const override { return m_isFirstResponder; }
    bool platformBecomeFirstResponder() override;
    bool platformResignFirstResponder() override;
    [[nodiscard]] QSizeF fittingSize(QSizeF within) const override { return sizeThatFits(within); }
    [[nodiscard]] QList<QRectF> lineRects(platform::Range forCharacterRange) const override;
    void setTypingAttributes(const QVariantMap &attributes) override;
    void selectAll() override;
    void textStorageDidChange() override;
    void informGridOfChange(bool reloadNeeded) override;

    /// The width proposed and the height the text needs at that width.
    [[nodiscard]] QSizeF sizeThatFits(QSizeF proposed) const;
    /// Puts the view into a parent view (none takes it out) and gives it
    /// the cell look: clear background, links in the theme's link colour.
    void viewWillMoveToWindow(QWidget *parent);
    /// Places the view at the frame, in the parent's coordinates of the cell's origin.
    void placeView(QPointF cellOriginInParent);
    /// The whole pixels the view covers when placed so.
    [[nodiscard]] QRect geometryInParent(QPointF cellOriginInParent) const;

    // Selection across cells.
    /// A press inside the view: the table widget follows it as a pan.
    void mouseDown(QMouseEvent *event);
    /// The press ended.
    void mouseUp();

    // The pasteboard.
    [[nodiscard]] QStringList readablePasteboardTypes() const;
    [[nodiscard]] QStringList writablePasteboardTypes() const;
    bool readSelection(platform::Pasteboard &from, const QString &type);
    bool writeSelection(platform::Pasteboard &to, const QString &type);
    /// Copy, cut, paste and paste as plain text on the clipboard; whether
    /// the command was one of them.
    bool runPasteboardCommand(const QString &command);
    bool runPasteboardCommand(const QString &command, platform::Pasteboard &board);

    /// Removes subscript and superscript from the selection.
    void unscript();

    // Told by the view.
    void editorDidTakeFocus();
    void editorDidLoseFocus();
    void editorDidChangeText();

private:
    [[nodiscard]] QPointF mouseLocationInCell() const;
    void panStage(int stage, QPointF inCell);
    bool readStandard(platform::Pasteboard &from, const QString &type);
    bool writeStandard(platform::Pasteboard &to, const QString &type);

    QPointer<TableCellEditorView> m_view;
    /// While the text is handed to the grid without a reload.
    bool m_handingOverToGrid = false;
    TableCellEditorDelegate *m_delegate = nullptr;
    bool m_isDraggingSelection = false;
    bool m_isFirstResponder = false;
    bool m_editingBegan = false;
    bool m_readingPasteboard = false;
    bool m_hidden = false;
};

} // namespace ondrix
