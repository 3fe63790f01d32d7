#pragma once
#include "OndrixMacEditorExport.h"
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QPainterPath;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace ondrix {

class MenuItem;
class PopoverMenuController;
class SearchField;

/// Shows a popover menu: the deepest open level of a controller stack, with
/// its navigation bar (back button, title, search box) over the rows. The
/// controller decides everything; the view paints it and hands pointer and
/// key events back.
class ONDRIX_MAC_EDITOR_EXPORT PopoverMenuView : public QWidget {
    Q_OBJECT
public:
    explicit PopoverMenuView(std::shared_ptr<PopoverMenuController> controller, QWidget *parent = nullptr);
    ~PopoverMenuView() override;

    [[nodiscard]] const std::shared_ptr<PopoverMenuController> &controller() const { return m_controller; }
    [[nodiscard]] SearchField *searchField() const { return m_searchField; }
    [[nodiscard]] QToolButton *backButton() const { return m_backButton; }
    [[nodiscard]] QPushButton *accessoryButton() const { return m_accessoryButton; }
    /// The rectangle of a row of the shown level, in view coordinates.
    [[nodiscard]] QRectF rowRect(int row) const;
    /// The row under a point of the view, or -1.
    [[nodiscard]] int rowAt(const QPointF &point) const;
    /// Takes size, texts and focus from the controller again.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] double tableTop() const;
    /// Every row's rectangle, measured in one pass (`rowRect` measures the
    /// rows above one again each time).
    [[nodiscard]] QList<QRectF> rowRects() const;
    void paintRow(QPainter &painter, MenuItem &item, int row, const QRectF &cell);
    void scrollToRow(int row);
    void placeAccessoryViews();

    std::shared_ptr<PopoverMenuController> m_controller;
    QToolButton *m_backButton = nullptr;
    QPushButton *m_accessoryButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    SearchField *m_searchField = nullptr;
    QScrollBar *m_scrollBar = nullptr;
    int m_hoveredRow = -1;
    bool m_refreshing = false;
    QList<QPointer<QWidget>> m_placedAccessories;
};

/// The window a popover menu opens in: a frameless popup beside an anchor,
/// closed by a choice, by Escape or by a click elsewhere. Closing it by any
/// way runs the menu's close handler once.
class ONDRIX_MAC_EDITOR_EXPORT PopoverMenuPopup : public QFrame {
    Q_OBJECT
public:
    explicit PopoverMenuPopup(std::shared_ptr<PopoverMenuController> controller, QWidget *parent = nullptr);
    ~PopoverMenuPopup() override;

    [[nodiscard]] PopoverMenuView *menuView() const { return m_view; }
    /// Shows the popup under (or, with `above`, over) a rectangle of the
    /// anchor, its arrow pointing at the rectangle's middle.
    void present(QWidget *anchor, const QRect &anchorRect, bool above = false);
    static constexpr int arrowHeight = 9;

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// The rounded body with its arrow, in the popup's coordinates.
    [[nodiscard]] QPainterPath outline() const;
    /// Without a compositor the transparent corners would show black: the
    /// window is cut to its outline instead.
    void updateShape();

    PopoverMenuView *m_view;
    bool m_composited = true;
    bool m_arrowOnTop = true;
    int m_arrowX = 0;
};

} // namespace ondrix
