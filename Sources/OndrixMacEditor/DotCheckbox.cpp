/*
 * Draws a check box from the dot layer and a title. updateState() writes only the dot scale, the
 * inner ring scale and the tint, so the layer's other four parts keep their initial 0. Opacity
 * belongs to the widget and is applied in paintEvent() to the dot and the title alike. State
 * changes, enabled changes and the end of a click all lead to updateState().
 */
#include "OndrixMacEditor/DotCheckbox.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "OndrixMacEditor/DotAnimationLayer.h"
#include "OndrixMacEditor/ThemedDrawing.h"

namespace ondrix {

DotCheckbox::DotCheckbox(QWidget *parent) : SpringButton(parent), m_layer(new DotAnimationLayer(this)) {
    setIsToggle(true);
    connect(m_layer, &AnimatedLayer::displayNeeded, this, qOverload<>(&QWidget::update));
    updateState(false);
}

DotCheckbox::~DotCheckbox() = default;

void DotCheckbox::setImagePadding(double padding) {
    m_imagePadding = padding;
    updateGeometry();
    update();
}

void DotCheckbox::setTintColor(const std::optional<Color> &tintColor) {
    m_tintColor = tintColor;
    m_layer->setValue(QStringLiteral("tintColor"), colorValue(tintColor));
}

void DotCheckbox::setState(ControlState state, bool animated) {
    if (state == this->state())
        return;
    storeState(state);
    updateState(animated);
}

void DotCheckbox::updateState(bool animated) {
    const LayerTransaction transaction(LayerTransaction::easeOutWhenAnimated, animated, animationDuration);
    m_layer->setValue(QStringLiteral("dotScale"), targetDotScale());
    m_layer->setValue(QStringLiteral("innerRingScale"), targetInnerRingScale());
    m_layer->setValue(QStringLiteral("tintColor"), colorValue(m_tintColor));
    // Opacity is a plain member and not a layer value, so it jumps even when the scales animate;
    // update() makes sure the new value gets painted.
    m_alphaValue = isEnabled() ? 1.0 : 0.2;
    update();
}

// In a box 30 high the square starts at y = (30 - 18) / 2 = 6.
QRectF DotCheckbox::dotRect() const { return QRectF(0, (height() - dotSize) / 2, dotSize, dotSize); }

QSize DotCheckbox::sizeHint() const {
    const int titleWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
    // With a title 40 wide and the default padding this gives 18 + 40 + 6 = 64. The padding counts
    // for an empty title too, which gives 24.
    return QSize(int(dotSize + titleWidth + m_imagePadding), int(std::max<double>(dotSize, fontMetrics().height())));
}

void DotCheckbox::mousePressEvent(QMouseEvent *event) {
    if (!isEnabled())
        return;
    SpringButton::mousePressEvent(event);
}

void DotCheckbox::clickTrackingDidEnd() {
    m_layer->setAllowsImplicitContentAnimations(true);
    updateState(true);
}

void DotCheckbox::changeEvent(QEvent *event) {
    SpringButton::changeEvent(event);
    // This box has no animated way to change the enabled flag, so the change applies at once and
    // needs no guard flag.
    if (event->type() == QEvent::EnabledChange)
        updateState(false);
}

void DotCheckbox::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_alphaValue);
    m_layer->draw(painter, dotRect());
    if (!text().isEmpty()) {
        // The title takes what the dot and padding leave: at width 100 it starts at 24 and is 76
        // wide.
        const QRectF titleRect(dotSize + m_imagePadding, 0, width() - dotSize - m_imagePadding, height());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

} // namespace ondrix
