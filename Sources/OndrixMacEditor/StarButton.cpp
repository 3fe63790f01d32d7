/*
 * Draws a toggle as two star shapes whose scales move in opposite directions. The button writes
 * the target values for its state into the layer; when the layer reports that it needs display,
 * the button repaints, and painting reads the layer's presentation values of that moment. The
 * targets are written by `updateState`, without animation at construction and animated when a
 * click ends or a press arrives in menu mode.
 */
#include "OndrixMacEditor/StarButton.h"

#include <QColor>
#include <QPainter>

#include "OndrixMacEditor/DotAnimationLayer.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "StyleKit/StyleKit.h"

namespace ondrix {

namespace {
const QString scaleKey = QStringLiteral("scale");
const QString rotationKey = QStringLiteral("rotation");
const QString outlineScaleKey = QStringLiteral("outlineScale");
const QString tintColorKey = QStringLiteral("tintColor");
} // namespace

StarAnimationLayer::StarAnimationLayer(QObject *parent)
    : AnimatedLayer({scaleKey, rotationKey, outlineScaleKey, tintColorKey}, parent) {
    setValue(scaleKey, 0.0);
    setValue(rotationKey, 0.0);
    setValue(outlineScaleKey, 1.0);
}

// At rest in the off state the values are 0, 1 and 0, which passes. Partway through a change a
// scale of 0.4 fails, so `draw` builds that frame afresh instead of adding it to the theme's
// cache.
bool StarAnimationLayer::hasRestingValues() const {
    for (const QString &key : {scaleKey, outlineScaleKey, rotationKey}) {
        const double shown = presentationValue(key).toDouble();
        if (shown != 0.0 && shown != 1.0)
            return false;
    }
    return true;
}

// The key names each value that `draw` passes to the image maker, so two different stars cannot
// share an entry. The tint is left out because it is applied after the lookup, which lets buttons
// of different tints use one image.
QString StarAnimationLayer::restingImageKey() const {
    return QStringLiteral("imageOfStarButton_") + cacheKeyNumber(presentationValue(scaleKey).toDouble()) + '_'
           + cacheKeyNumber(presentationValue(outlineScaleKey).toDouble()) + '_'
           + cacheKeyNumber(presentationValue(rotationKey).toDouble());
}

void StarAnimationLayer::draw(QPainter &painter, const QRectF &bounds) {
    const double scale = presentationValue(scaleKey).toDouble();
    const double outline = presentationValue(outlineScaleKey).toDouble();
    const double rotation = presentationValue(rotationKey).toDouble();
    const auto make = [=] { return StyleKit::imageOfStarButton(scale, outline, rotation); };
    const ImagePtr star = hasRestingValues() ? ThemeManager::shared().theme()->cachedImage(restingImageKey(), make) : make();
    const QVariant tint = presentationValue(tintColorKey);
    drawImage(painter, star, bounds, tint.isValid() ? std::optional<Color>(fromQColor(tint.value<QColor>())) : std::nullopt);
}

StarButton::StarButton(QWidget *parent) : SpringButton(parent), m_layer(new StarAnimationLayer(this)) {
    setIsToggle(true);
    connect(m_layer, &AnimatedLayer::displayNeeded, this, qOverload<>(&QWidget::update));
    updateState(false);
}

void StarButton::setTintColor(const std::optional<Color> &tintColor) {
    m_tintColor = tintColor;
    m_layer->setValue(tintColorKey, colorValue(tintColor));
}

void StarButton::setState(ControlState state, bool animated) {
    if (state == this->state())
        return;
    // The new state has to be stored first, since `updateState` reads it back through `state()`.
    storeState(state);
    updateState(animated);
}

void StarButton::updateState(bool animated) {
    // The transaction is a named local so that it stays in scope over both `setValue` calls below.
    const LayerTransaction transaction(LayerTransaction::easeOutWhenAnimated, animated, animationDuration);
    const bool on = state() == ControlState::on;
    m_layer->setValue(scaleKey, on ? 1.0 : 0.0);
    m_layer->setValue(outlineScaleKey, on ? 0.0 : 1.0);
}

void StarButton::mousePressEvent(QMouseEvent *event) {
    if (!isEnabled())
        return;
    SpringButton::mousePressEvent(event);
    // `clickTrackingDidEnd` belongs to plain clicks, so in menu mode the layer is brought in line
    // with the state here.
    if (isInMenuMode())
        updateState(true);
}

void StarButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_layer->draw(painter, QRectF(rect()));
}

} // namespace ondrix
