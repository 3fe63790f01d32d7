/*
 * Gives widgets small layout helpers. pinEdges leaves its work to an EdgePin, which sets the
 * geometry once when made and again after each move or resize event it filters from the other
 * view.
 */
#include "OndrixMacEditor/ViewUtilities.h"
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>
#include <cmath>

namespace ondrix {

const EdgeInsets &EdgeInsets::zero() {
    static const EdgeInsets insets;
    return insets;
}

void setNeedsLayout(QWidget *view) {
    if (!view)
        return;
    // Drops the layout's cached sizes before the parent layout is told that this view's needs may
    // have changed.
    if (QLayout *layout = view->layout())
        layout->invalidate();
    view->updateGeometry();
}

void disableAnimations(const std::function<void()> &changes) {
    if (changes)
        changes();
}

namespace {

/// Follows the other view's geometry; lives as long as the pinned view.
class EdgePin : public QObject {
public:
    // The view is the QObject parent and so deletes the pin, which also ends the event filtering.
    EdgePin(QWidget *view, QWidget *to, const EdgeInsets &margin) : QObject(view), m_view(view), m_to(to), m_margin(margin) {
        to->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_to && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            apply();
        // False passes the event on; true would keep it from the watched view.
        return false;
    }

private:
    void apply() {
        if (!m_view || !m_to)
            return;
        // The other view's rectangle in the coordinates of the view's parent.
        QRect frame = m_to->rect();
        // A parent's rect already fits. For a sibling both origins are mapped to the view's window
        // and subtracted, so both must lie in that window.
        if (m_view->parentWidget() != m_to) {
            const QPoint origin = m_view->parentWidget() ? m_to->mapTo(m_view->window(), QPoint(0, 0)) -
                                                               m_view->parentWidget()->mapTo(m_view->window(), QPoint(0, 0))
                                                         : m_to->pos();
            frame.moveTopLeft(origin);
        }
        const auto round = [](double value) { return int(std::lround(value)); };
        // With margins of 10, a 200 by 100 parent gives a view at (10, 10) sized 180 by 80.
        m_view->setGeometry(frame.adjusted(round(m_margin.left), round(m_margin.top), -round(m_margin.right),
                                           -round(m_margin.bottom)));
    }

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_to;
    EdgeInsets m_margin;
};

} // namespace

void pinEdges(QWidget *view, QWidget *to, const EdgeInsets &margin) {
    if (!view || !to)
        return;
    new EdgePin(view, to, margin);
}

} // namespace ondrix
