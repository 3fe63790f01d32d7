#include "OndrixMacEditor/TextEditor/ParagraphInfoPopover.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace ondrix {

ParagraphInfoPopover::ParagraphInfoPopover(QWidget *content, QWidget *owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    m_content = content;
    auto *layout = new QHBoxLayout(this);
    // Room for the rounded edge and, on the right, the arrow.
    layout->setContentsMargins(4, 4, 4 + arrowLength, 4);
    layout->addWidget(content);
}

ParagraphInfoPopover::~ParagraphInfoPopover() = default;

void ParagraphInfoPopover::setBackgroundColor(const QColor &color) {
    m_backgroundColor = color;
    update();
}

void ParagraphInfoPopover::show(const QRect &relativeTo, QWidget *view) {
    m_view = view;
    m_positioningRect = relativeTo;
    adjustSize();
    place();
    m_shown = true;
    QWidget::show();
    if (m_content)
        m_content->setFocus(Qt::PopupFocusReason);
}

void ParagraphInfoPopover::setPositioningRect(const QRect &rect) {
    m_positioningRect = rect;
    if (m_shown)
        place();
}

void ParagraphInfoPopover::place() {
    if (!m_view)
        return;
    const QPoint target = m_view->mapToGlobal(QPoint(m_positioningRect.left(), m_positioningRect.center().y()));
    QPoint topLeft(target.x() - width(), target.y() - height() / 2);
    // Kept on the screen, nearest the rectangle.
    if (const QScreen *screen = m_view->screen()) {
        const QRect available = screen->availableGeometry();
        topLeft.setX(std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() - width())));
        topLeft.setY(std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() - height())));
    }
    move(topLeft);
    update();
}

void ParagraphInfoPopover::performClose() {
    close();
}

void ParagraphInfoPopover::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (m_shown) {
        m_shown = false;
        emit didClose();
    }
}

void ParagraphInfoPopover::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -arrowLength - 0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    // The arrow points at the middle of the rectangle, wherever the panel was moved.
    qreal arrowY = height() / 2.0;
    if (m_view) {
        const QPoint target = m_view->mapToGlobal(QPoint(m_positioningRect.left(), m_positioningRect.center().y()));
        arrowY = std::clamp(qreal(mapFromGlobal(target).y()), body.top() + 12, body.bottom() - 12);
    }
    QPainterPath arrow;
    arrow.moveTo(body.right() - 1, arrowY - arrowLength);
    arrow.lineTo(body.right() + arrowLength, arrowY);
    arrow.lineTo(body.right() - 1, arrowY + arrowLength);
    arrow.closeSubpath();
    path = path.united(arrow);
    painter.fillPath(path, m_backgroundColor);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.drawPath(path);
}

} // namespace ondrix
