/*
 * A button with two ways of working. Outside menu mode a left press starts click tracking, and a
 * release inside the button emits action. In menu mode a left press opens the menu at once or arms
 * a delay timer; a release before the timeout cancels the timer and emits action, while the
 * timeout opens the menu instead. Hovering can swap the image for a time without losing the
 * default one. The round variant paints an ellipse behind the same drawing.
 */
#include "OndrixMacEditor/SpringButton.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "OndrixMacEditor/Themes/ThemeManager.h"

namespace ondrix {

SpringButton::SpringButton(QWidget *parent) : QAbstractButton(parent) { followThemeChanges(); }

// This sets only the starting value; setTrackMouseOverState can still turn hover tracking on.
SpringButton::SpringButton(QWidget *parent, WithoutHoverTracking) : QAbstractButton(parent), m_tracksHover(false) {
    followThemeChanges();
}

void SpringButton::followThemeChanges() {
    // Controls draw from the current theme: a new theme means a new look.
    connect(&ThemeManager::shared(), &ThemeManager::themeChange, this, qOverload<>(&QWidget::update));
}

SpringButton::~SpringButton() { cancelDelayTimer(); }

QSize SpringButton::sizeHint() const {
    if (m_image)
        return m_image->size().toSize();
    return QSize(fontMetrics().horizontalAdvance(text()) + 12, fontMetrics().height() + 6);
}

void SpringButton::setState(ControlState state) {
    m_state = state;
    update();
}

void SpringButton::setImage(ImagePtr image) { setShownImage(std::move(image)); }

void SpringButton::setShownImage(ImagePtr image) {
    m_image = std::move(image);
    // The flag marks an image put up for hovering. A change made without it becomes the default
    // that resetMouseOverState brings back.
    if (!m_updatingMouseOverState)
        m_defaultImage = m_image;
    updateGeometry();
    update();
}

void SpringButton::setShowsAlternateImageOnMouseOver(bool shows) {
    m_showsAlternateImageOnMouseOver = shows;
    // Hover tracking is switched along with the image, so passing false also stops the entered and
    // exited handlers.
    setTrackMouseOverState(shows);
}

void SpringButton::setTrackMouseOverState(bool track) {
    m_trackMouseOverState = track;
    m_tracksHover = track;
}

void SpringButton::resetMouseOverState() {
    m_updatingMouseOverState = true;
    setShownImage(m_defaultImage);
    m_updatingMouseOverState = false;
}

bool SpringButton::isWaitingForMenu() const { return m_delayTimer && m_delayTimer->isActive(); }

void SpringButton::cancelDelayTimer() {
    if (m_delayTimer) {
        m_delayTimer->stop();
        // Deletion is deferred because the timer's own timeout reaches this through
        // popupMenuWithEvent.
        m_delayTimer->deleteLater();
        m_delayTimer = nullptr;
    }
}

void SpringButton::beginClickTracking() {
    m_trackingClick = true;
    m_highlighted = true;
    update();
}

void SpringButton::mousePressEvent(QMouseEvent *event) {
    // Copied into a value because the QMouseEvent no longer exists when a delayed menu opens.
    const MenuEvent menuEvent{event->position().toPoint(), event->button(), event->modifiers()};
    if (event->button() == Qt::RightButton) {
        if (!isEnabled())
            return;
        if (!isInMenuMode()) {
            // Ignoring the event lets the right click travel on to the parent widget.
            event->ignore();
            return;
        }
        m_highlighted = true;
        cancelDelayTimer();
        m_timerFired = false;
        popupMenuWithEvent(menuEvent);
        return;
    }
    // Hidden means hidden on purpose, not a window that was never shown.
    const bool hidden = isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (event->button() != Qt::LeftButton || !isEnabled() || hidden)
        return;
    if (!isInMenuMode()) {
        beginClickTracking();
        return;
    }
    m_highlighted = true;
    update();
    cancelDelayTimer();
    m_timerFired = false;
    // On macOS Qt reports the Control key as MetaModifier, so a Control-click skips the delay.
    if (m_delayMenuPopup && !(event->modifiers() & Qt::MetaModifier)) {
        m_delayTimer = new QTimer(this);
        m_delayTimer->setSingleShot(true);
        m_delayedEvent = menuEvent;
        connect(m_delayTimer, &QTimer::timeout, this, [this] {
            // Set before the menu opens, so a release arriving afterwards does not emit action as
            // well.
            m_timerFired = true;
            const std::optional<MenuEvent> delayed = m_delayedEvent;
            popupMenuWithEvent(delayed);
        });
        m_delayTimer->start(menuDelayMilliseconds);
    } else {
        popupMenuWithEvent(menuEvent);
    }
}

// The second press of a quick pair arrives as a double click; handled as a press, it lets two fast
// clicks give two actions.
void SpringButton::mouseDoubleClickEvent(QMouseEvent *event) { mousePressEvent(event); }

void SpringButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    if (!isInMenuMode()) {
        // A release whose press was not tracked, such as one made while the button was disabled,
        // does nothing.
        if (!m_trackingClick)
            return;
        m_trackingClick = false;
        m_highlighted = false;
        // Letting go outside abandons the click: no toggle and no action, yet the highlight and
        // the tracking still end.
        if (rect().contains(event->position().toPoint())) {
            // The state changes before action is emitted, so a listener reads the new one. A state
            // other than on becomes on.
            if (m_isToggle)
                storeState(m_state == ControlState::on ? ControlState::off : ControlState::on);
            emit action();
        }
        update();
        clickTrackingDidEnd();
        return;
    }
    cancelDelayTimer();
    if (m_timerFired)
        return;
    // The press with this modifier has already opened the menu, so its release must not emit
    // action too.
    if (event->modifiers() & Qt::MetaModifier)
        return;
    emit action();
    m_highlighted = false;
    update();
}

void SpringButton::popupMenuWithEvent(const std::optional<MenuEvent> &event) {
    if (!event)
        return;
    cancelDelayTimer();
    // A handler takes the place of the built-in menu and is called even when no menu is set.
    if (m_popupHandler) {
        m_popupHandler(m_menu, *event);
    } else if (m_menu) {
        presentMenu(m_menu, mapToGlobal(menuOrigin()));
    }
    // The built-in menu blocks until it closes, so the highlight lasts while it is open. With a
    // handler it ends as soon as the handler returns.
    m_highlighted = false;
    update();
}

void SpringButton::presentMenu(QMenu *menu, const QPoint &globalPosition) { menu->exec(globalPosition); }

void SpringButton::enterEvent(QEnterEvent *event) {
    QAbstractButton::enterEvent(event);
    if (!m_tracksHover)
        return;
    if (m_showsAlternateImageOnMouseOver) {
        m_updatingMouseOverState = true;
        setShownImage(m_alternateImage);
        m_updatingMouseOverState = false;
    }
    if (m_mouseEnteredHandler)
        m_mouseEnteredHandler();
}

void SpringButton::leaveEvent(QEvent *event) {
    QAbstractButton::leaveEvent(event);
    if (!m_tracksHover)
        return;
    if (m_showsAlternateImageOnMouseOver)
        resetMouseOverState();
    if (m_mouseExitedHandler)
        m_mouseExitedHandler();
}

void SpringButton::drawImageAndTitle(QPainter &painter, const QColor &titleColor) const {
    if (m_image) {
        const QSizeF size = m_image->size();
        // Centres the image: 16 × 16 in a 24 × 20 button lands at (4, 2). A larger image gets a
        // negative offset and is cut off evenly at the edges.
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        const qreal scale = devicePixelRatioF();
        painter.drawImage(target, m_image->render(scale));
        return;
    }
    if (!text().isEmpty()) {
        painter.setPen(titleColor);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
}

void SpringButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_highlighted)
        painter.setOpacity(0.7);
    drawImageAndTitle(painter, palette().color(QPalette::ButtonText));
}

RoundSpringButton::RoundSpringButton(QWidget *parent) : SpringButton(parent) {}

void RoundSpringButton::paintEvent(QPaintEvent *event) {
    {
        // The inner scope ends this painter before the base method opens its own, as a widget
        // takes only one active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_backgroundColor);
        painter.drawEllipse(QRectF(rect()));
    }
    // The highlight's opacity is set on the base method's painter, so a press dims the image or
    // title but not the ellipse.
    SpringButton::paintEvent(event);
}

} // namespace ondrix
