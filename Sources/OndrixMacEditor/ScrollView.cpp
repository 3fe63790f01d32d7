/*
 * Adds a switchable wheel and a throttled direction report to a scroll area. A call to didScroll
 * reports at once while the timer is idle; otherwise it marks a report as pending, and the timeout
 * makes it. Each report compares the visible rectangle and the document size with those stored by
 * the previous one, so movements in between come out as a single direction.
 */
#include "OndrixMacEditor/ScrollView.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTimer>
#include <QUuid>
#include <QWheelEvent>

namespace ondrix {

ScrollView::ScrollView(QWidget *parent)
    : QScrollArea(parent),
      m_scrollingTimerName(QStringLiteral("scrollview_didscroll_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {
    m_throttle = new QTimer(this);
    m_throttle->setSingleShot(true);
    m_throttle->setObjectName(m_scrollingTimerName);
    connect(m_throttle, &QTimer::timeout, this, [this] {
        // A report made here starts the timer again, which keeps the spacing during steady
        // scrolling. With nothing pending the timer stays idle, and the next scroll reports at
        // once.
        if (m_reportPending) {
            m_reportPending = false;
            reportScrollDirection();
            m_throttle->start(*m_updateSeparationInterval);
        }
    });
}

ScrollView::~ScrollView() = default;

void ScrollView::setEnableScrolling(bool enable) {
    m_enableScrolling = enable;
    if (!enable) {
        setHasHorizontalScroller(false);
        setHasVerticalScroller(false);
    }
}

void ScrollView::setHasHorizontalScroller(bool has) {
    setHorizontalScrollBarPolicy(has ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void ScrollView::setHasVerticalScroller(bool has) {
    setVerticalScrollBarPolicy(has ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void ScrollView::wheelEvent(QWheelEvent *event) {
    if (m_enableScrolling) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // Not scrolling: the parent gets the wheel, and nobody when there is none.
    if (QWidget *next = parentWidget())
        QCoreApplication::sendEvent(next, event);
}

QRect ScrollView::documentVisibleRect() const {
    return QRect(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), viewport()->size());
}

void ScrollView::didScroll() {
    if (m_suppressScrollUpdates || visibleRegion().isEmpty())
        return;
    if (!m_updateSeparationInterval) {
        reportScrollDirection();
        return;
    }
    // At most one report per interval: the first at once, later ones when
    // the interval has passed.
    if (m_throttle->isActive()) {
        m_reportPending = true;
        return;
    }
    reportScrollDirection();
    m_throttle->start(*m_updateSeparationInterval);
}

void ScrollView::reportScrollDirection() {
    const QRect visible = documentVisibleRect();
    const QSize size = widget() ? widget()->size() : QSize(0, 0);
    // The first report has nothing to compare with, so the current values stand in as the last
    // ones and the handler gets an empty direction.
    if (!m_lastDocumentSize)
        m_lastDocumentSize = size;
    if (!m_lastDocumentVisibleRect)
        m_lastDocumentVisibleRect = visible;
    if (size == *m_lastDocumentSize) {
        ScrollDirections direction;
        const QRect &last = *m_lastDocumentVisibleRect;
        // One direction at most is set, and horizontal movement wins: going from (0, 0) to (5, 40)
        // reports right, not down.
        if (last.x() < visible.x())
            direction = ScrollDirection::right;
        else if (visible.x() < last.x())
            direction = ScrollDirection::left;
        else if (last.y() < visible.y())
            direction = ScrollDirection::down;
        else if (visible.y() < last.y())
            direction = ScrollDirection::up;
        if (m_didScrollHandler)
            m_didScrollHandler(direction);
    }
    // Stored even when a size change skipped the handler, so the next report starts from the new
    // layout.
    m_lastDocumentVisibleRect = visible;
    m_lastDocumentSize = size;
}

} // namespace ondrix
