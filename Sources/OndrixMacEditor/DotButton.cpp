/*
 * Maps the enabled flag, the on state and the check-mark mode to six part scales and hands them to
 * a layer that paints the button. The setters for these three ignore an equal value, store a new
 * one and call updateState(), which writes the targets inside a transaction. The layer's
 * displayNeeded signal then schedules the repaint.
 */
#include "OndrixMacEditor/DotButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "OndrixMacEditor/DotAnimationLayer.h"
#include "OndrixMacEditor/ThemedDrawing.h"

namespace ondrix {

DotButton::DotButton(QWidget *parent) : SpringButton(parent), m_layer(new DotAnimationLayer(this)) {
    setIsToggle(true);
    connect(m_layer, &AnimatedLayer::displayNeeded, this, qOverload<>(&QWidget::update));
    updateState(false);
}

DotButton::~DotButton() = default;

void DotButton::setTintColor(const std::optional<Color> &tintColor) {
    m_tintColor = tintColor;
    m_layer->setValue(QStringLiteral("tintColor"), colorValue(tintColor));
}

void DotButton::setState(ControlState state) { setState(state, false); }

void DotButton::setState(ControlState state, bool animated) {
    if (state == this->state())
        return;
    storeState(state);
    updateState(animated);
}

void DotButton::setEnabledState(bool enabled, bool animated) {
    if (enabled == isEnabled())
        return;
    // setEnabled() reaches changeEvent() before it returns, and the update there would apply the
    // scales at once. The flag holds it back so that the call below can animate.
    m_changingEnabled = true;
    setEnabled(enabled);
    m_changingEnabled = false;
    updateState(animated);
}

void DotButton::changeEvent(QEvent *event) {
    SpringButton::changeEvent(event);
    // Covers enabled changes made elsewhere, such as a direct setEnabled() or a disabled parent.
    if (event->type() == QEvent::EnabledChange && !m_changingEnabled)
        updateState(false);
}

void DotButton::setShowsCheckMark(bool showsCheckmark, bool animated) {
    if (showsCheckmark == m_showsCheckMark)
        return;
    m_showsCheckMark = showsCheckmark;
    updateState(animated);
}

void DotButton::allowImplicitContentAnimations() { m_layer->setAllowsImplicitContentAnimations(true); }

std::array<double, 6> DotButton::targetScales(bool e, bool s, bool c) {
    // Entries follow scaleKeys(). Exactly one of the second to fifth is above 0, picked by mode
    // and state. Enabled, off, with check mark gives {1, 0, 0, 0, 1, 0.85}; disabling it gives {0,
    // 0, 0, 0, 1.3, 0}.
    return {
        e ? 1.0 : 0.0,
        !c && s ? 1.0 : 0.0,
        !c && !s ? (e ? 0.85 : 1.0) : 0.0,
        c && s ? (e ? 0.95 : 1.0) : 0.0,
        c && !s ? (e ? 1.0 : 1.3) : 0.0,
        c && e && !s ? 0.85 : 0.0,
    };
}

std::array<double, 6> DotButton::targetScales() const {
    return targetScales(isEnabled(), state() == ControlState::on, m_showsCheckMark);
}

void DotButton::updateState(bool animated) {
    // The request is read but not cleared here, so further updates before the next redraw animate
    // too.
    const bool animates = animated || m_layer->allowsImplicitContentAnimations();
    const LayerTransaction transaction(LayerTransaction::easeOutWhenAnimated, animates, animationDuration);
    const std::array<double, 6> targets = targetScales();
    for (int index = 0; index < 6; ++index)
        m_layer->setValue(DotAnimationLayer::scaleKeys().at(index), targets[size_t(index)]);
    m_layer->setValue(QStringLiteral("tintColor"), colorValue(m_tintColor));
}

void DotButton::mousePressEvent(QMouseEvent *event) {
    if (!isEnabled())
        return;
    SpringButton::mousePressEvent(event);
    // Runs after the base class has handled the press, so it shows the state that press left.
    if (isInMenuMode())
        updateState(true);
}

void DotButton::mouseDoubleClickEvent(QMouseEvent *event) {
    if (!isEnabled())
        return;
    // The second click of a double click.
    if (m_doubleAction && event->button() == Qt::LeftButton) {
        m_doubleAction();
        return;
    }
    // Qt sends the second press of a double click as this event, so passing it on lets fast clicks
    // count one by one.
    mousePressEvent(event);
}

void DotButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_layer->draw(painter, QRectF(rect()));
}

} // namespace ondrix
