#pragma once
#include <QPointer>
#include <QWidget>

namespace ondrix {

/// A small panel that points at a rectangle of another view and closes when
/// the user clicks elsewhere: the paragraph info panel of the body editor.
/// It stands to the left of its rectangle, with its arrow on its right edge
/// pointing at the rectangle's middle, and shows without animation.
class ParagraphInfoPopover : public QWidget {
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
    /// Closes the panel; it is deleted later.
    void performClose();

    static constexpr int arrowLength = 9;

signals:
    /// After the panel closed, by any means.
    void didClose();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_view;
    QRect m_positioningRect;
    QColor m_backgroundColor = Qt::white;
    bool m_shown = false;
};

} // namespace ondrix
