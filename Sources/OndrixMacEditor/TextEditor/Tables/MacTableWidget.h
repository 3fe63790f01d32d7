#pragma once
#include "OndrixMacEditorExport.h"
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>
#include "Platform/TextStyles/Color.h"
#include "OndrixMacEditor/TextEditor/TextViewWidgetNativeView.h"
#include "Tables/Views/TableDrawingContext.h"
#include "Tables/Views/TableWidget.h"

class QAction;
class QKeyEvent;
class QMenu;
class QToolButton;
class QWidget;

namespace platform {
class Pasteboard;
} // namespace platform

namespace ondrix {

class MacTableCellTextView;
class MacTableWidgetView;

/// A row or column button of a table on screen; its frame is in the
/// widget's coordinates.
class ONDRIX_MAC_EDITOR_EXPORT MacTableWidgetButton : public TableWidgetButton {
public:
    explicit MacTableWidgetButton(QToolButton *button);
    ~MacTableWidgetButton() override;
    [[nodiscard]] QToolButton *button() const;
    [[nodiscard]] QRectF frame() const override;
    void setFrame(const QRectF &frame) override;

private:
    QPointer<QToolButton> m_button;
};

/// A table inside a note on screen: the framework's table widget with the
/// row and column buttons and their menus, its keys, copy, cut and paste of
/// whole cells, and a still copy of a cell's text shown while cells are
/// dragged over. Its Qt widgets (cell text views, buttons) live in a view
/// of their own inside the native view the note text view gives it.
class ONDRIX_MAC_EDITOR_EXPORT MacTableWidget : public TableWidget, public TextViewWidgetNativeContent {
public:
    /// The menu items' actions, as the items name them.
    static const QString addRowBeforeAction;
    static const QString addRowAfterAction;
    static const QString deleteRowsAction;
    static const QString addColumnBeforeAction;
    static const QString addColumnAfterAction;
    static const QString deleteColumnsAction;
    static const QString alignLeftAction;
    static const QString alignCenterAction;
    static const QString alignRightAction;
    static const QString copyAction;
    static const QString cutAction;
    static const QString pasteAction;

    explicit MacTableWidget(const QVariantMap &withAttributes);
    ~MacTableWidget() override;

    [[nodiscard]] qreal buttonImageLength() const { return m_buttonImageLength; }
    [[nodiscard]] QToolButton *highlightedCellRowButton() const;
    [[nodiscard]] QToolButton *highlightedCellColumnButton() const;
    [[nodiscard]] QMenu *rowMenu() const;
    [[nodiscard]] QMenu *columnMenu() const;
    [[nodiscard]] const std::shared_ptr<TableCellTextView> &doppelgangerTextView() const { return m_doppelgangerTextView; }
    /// The view that holds the widget's Qt widgets and takes its keys.
    [[nodiscard]] QWidget *contentView() const;
    /// How often the widget refused something with a beep.
    [[nodiscard]] int beepCount() const { return m_beeps; }
    /// The board copy, cut and paste use; the clipboard unless set.
    void setPasteboard(std::shared_ptr<platform::Pasteboard> board) { m_pasteboard = std::move(board); }

    // The framework's table widget.
    [[nodiscard]] TableWidgetButton *rowButton() const override;
    [[nodiscard]] TableWidgetButton *columnButton() const override;
    [[nodiscard]] qreal buttonOffset() const override { return 3; }
    void updateButtonAppearance() override;
    void handleRowButtonTap() override;
    void handleColumnButtonTap() override;
    void prepareToHandleOngoingMultipleCellPan(TableGridCell &cell, TableCellTextView &textView) override;
    void prepareToEndPan(TableCellTextView &textView) override;
    void makeFirstResponderInWindow() override;
    bool platformResignFirstResponder() override { return true; }
    void bringToFront() override;

    // The native view.
    void attachNativeView(QWidget *view) override;
    void layoutNativeContent() override;
    /// Puts a new cell's text view into the content view, on its row's strip.
    void adoptCellTextView(MacTableCellTextView &textView, qint64 row);
    /// The view that holds a row's cell text views, made on first use; none
    /// before the widget has its native view.
    [[nodiscard]] QWidget *rowStrip(qint64 row);

    // Keys and actions.
    /// Keys become the text system's commands; whether the key was taken.
    bool keyDown(QKeyEvent *event);
    /// Runs a key command; false for one the widget does not handle.
    bool doCommand(const QString &command);
    /// Typing reaches the cells' text views, never the widget: a beep.
    void insertText(const QString &text);
    void deleteBackward();
    void copy();
    void cut();
    void paste();
    /// Enables (and titles) a menu item by its action.
    bool validateMenuItem(QAction *item);
    /// Runs a menu item's action.
    void performAction(const QString &action);
    /// The widget's view took or lost the keyboard focus.
    void contentViewDidTakeFocus();
    void contentViewDidLoseFocus();

protected:
    void needsDisplayWasSet() override;

private:
    QToolButton *makeButton(bool rotated);
    QMenu *makeMenu(const QList<std::pair<QString, QString>> &items, bool separatorBeforeAlignment);
    void setButtonImages(const platform::Color &color);
    void beep();
    [[nodiscard]] platform::Pasteboard &pasteboard() const;
    void scheduleContentLayout();
    [[nodiscard]] QPointF cellOrigin(const TableGridCell &cell);
    /// Fits each row's strip around its cell views and drops the strips of
    /// rows that went; by row, whether its strip is new or changed its size
    /// (a strip that only moved keeps its views where they are in it).
    std::vector<bool> placeRowStrips();

    QPointer<MacTableWidgetView> m_view;
    QPointer<QWidget> m_nativeView;
    std::unique_ptr<MacTableWidgetButton> m_rowButton;
    std::unique_ptr<MacTableWidgetButton> m_columnButton;
    QPointer<QMenu> m_rowMenu;
    QPointer<QMenu> m_columnMenu;
    qreal m_buttonImageLength = 20;
    /// The colour the buttons' images were last drawn in: drawing them is
    /// dear and the colour rarely changes between two edits.
    std::optional<platform::Color> m_buttonImageColor;
    std::shared_ptr<TableCellTextView> m_doppelgangerTextView;
    std::shared_ptr<platform::Pasteboard> m_pasteboard;
    bool m_contentLayoutScheduled = false;
    /// Where the grid stood when the cell views were placed, and whether
    /// every view must be placed at the next layout (views came in).
    QPointF m_placedGridOrigin;
    QList<qreal> m_placedColumnWidths;
    bool m_placesEveryCellView = true;
    /// One transparent view a row, holding that row's cell text views in
    /// its own coordinates: when a row grows, the rows below move as a few
    /// strips instead of one move of every cell view below, and Qt repaints
    /// only the views whose place in their strip changed as well as what
    /// the strips uncovered.
    std::vector<QPointer<QWidget>> m_rowStrips;
    int m_beeps = 0;
};

} // namespace ondrix
