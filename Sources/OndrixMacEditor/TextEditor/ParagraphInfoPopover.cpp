#include "OndrixMacEditor/TextEditor/ParagraphInfoPopover.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include "OndrixMacEditor/Popovers/CompositingManager.h"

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
    m_composited = CompositingManager::isRunning();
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
    const QRect target(m_view->mapToGlobal(m_positioningRect.topLeft()), m_positioningRect.size());
    const int middle = target.top() + target.height() / 2;
    QPoint topLeft(target.left() - width(), middle - height() / 2);
    bool onLeft = false;
    if (const QScreen *screen = m_view->screen()) {
        const QRect available = screen->availableGeometry();
        // Left of the rectangle as asked; to its right when the screen ends
        // first there and the right has the room.
        if (topLeft.x() < available.left() && target.right() + 1 + width() <= available.right() + 1) {
            topLeft.setX(target.right() + 1);
            onLeft = true;
        }
        // Kept on the screen, nearest the rectangle.
        topLeft.setX(std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() + 1 - width())));
        topLeft.setY(std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() + 1 - height())));
    }
    if (onLeft != m_arrowOnLeft) {
        m_arrowOnLeft = onLeft;
        // The room for the arrow goes to the side it is on.
        layout()->setContentsMargins(onLeft ? 4 + arrowLength : 4, 4, onLeft ? 4 : 4 + arrowLength, 4);
    }
    move(topLeft);
    updateShape();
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

qreal ParagraphInfoPopover::arrowY() const {
    const qreal top = 0.5 + 12;
    const qreal bottom = height() - 0.5 - 12;
    if (!m_view)
        return height() / 2.0;
    // The arrow points at the middle of the rectangle, wherever the panel was moved.
    const QPoint target = m_view->mapToGlobal(QPoint(m_positioningRect.left(), m_positioningRect.center().y()));
    return std::clamp(qreal(mapFromGlobal(target).y()), top, std::max(top, bottom));
}

QPainterPath ParagraphInfoPopover::outline() const {
    const QRectF body = QRectF(rect()).adjusted(m_arrowOnLeft ? arrowLength + 0.5 : 0.5, 0.5,
                                                m_arrowOnLeft ? -0.5 : -arrowLength - 0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    const qreal y = arrowY();
    const qreal base = m_arrowOnLeft ? body.left() + 1 : body.right() - 1;
    const qreal tip = m_arrowOnLeft ? body.left() - arrowLength : body.right() + arrowLength;
    QPainterPath arrow;
    arrow.moveTo(base, y - arrowLength);
    arrow.lineTo(tip, y);
    arrow.lineTo(base, y + arrowLength);
    arrow.closeSubpath();
    return path.united(arrow);
}

void ParagraphInfoPopover::updateShape() {
    CompositingManager::shapeToOutline(*this, outline(), m_composited);
}

void ParagraphInfoPopover::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateShape();
}

void ParagraphInfoPopover::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Cut to a shape, smoothed edge pixels would blend with black: drawn
    // unsmoothed, the outline covers exactly the pixels the shape keeps.
    painter.setRenderHint(QPainter::Antialiasing, m_composited);
    const QPainterPath path = outline();
    painter.fillPath(path, m_backgroundColor);
    painter.setPen(QPen(m_composited ? QColor(0, 0, 0, 40) : m_backgroundColor.darker(115), 1));
    painter.drawPath(path);
}

} // namespace ondrix
