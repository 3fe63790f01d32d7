#pragma once
#include "OndrixMacEditorExport.h"
#include <QPointer>
#include <QWidget>

class QPainterPath;

namespace ondrix {

/// A small panel that points at a rectangle of another view and closes when
/// the user clicks elsewhere: the paragraph info panel of the body editor.
/// It stands to the left of its rectangle, with its arrow on its right edge
/// pointing at the rectangle's middle; where the screen leaves no room on
/// the left it stands to the right, its arrow on its left edge. It shows
/// without animation. Without a compositor it is cut to its rounded outline,
/// so no black corners show around it.
class ONDRIX_MAC_EDITOR_EXPORT ParagraphInfoPopover : public QWidget {
    Q_OBJECT
public:
    /// Takes `content` (the panel's view) as its only child; the panel is a
    /// window of its own that goes with `owner`.
    ParagraphInfoPopover(QWidget *content, QWidget *owner);
    ~ParagraphInfoPopover() override;

    [[nodiscard]] QWidget *contentView() const { return m_content; }
    [[nodiscard]] QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    /// Shows the panel pointing at `rect` of `view` (in its coordinates).
    void show(const QRect &relativeTo, QWidget *view);
    /// Moves the arrow to a new rectangle of the same view.
    void setPositioningRect(const QRect &rect);
    [[nodiscard]] QRect positioningRect() const { return m_positioningRect; }
    [[nodiscard]] bool isShown() const { return m_shown; }
    /// The panel stands to the right of its rectangle, its arrow on the left.
    [[nodiscard]] bool arrowIsOnLeft() const { return m_arrowOnLeft; }
    /// The panel's outline with its arrow, in its own coordinates.
    [[nodiscard]] QPainterPath outline() const;
    /// Closes the panel; it is deleted later.
    void performClose();

    static constexpr int arrowLength = 9;

signals:
    /// After the panel closed, by any means.
    void didClose();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void place();
    void updateShape();
    [[nodiscard]] qreal arrowY() const;

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_view;
    QRect m_positioningRect;
    QColor m_backgroundColor = Qt::white;
    bool m_shown = false;
    bool m_arrowOnLeft = false;
    bool m_composited = true;
};

} // namespace ondrix
