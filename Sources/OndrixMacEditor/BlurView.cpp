/*
 * Keeps a list of two background filters in step with the view's settings, its hidden flag and a
 * stored preference, and paints a veil while that list is in use. The setters for filter settings
 * ignore an equal value and otherwise run updateFilters(), which rebuilds or empties the list and
 * schedules a repaint. Of the filter state, paintEvent() reads only m_usesFilters, so radius and
 * saturation do not alter the picture.
 */
#include "OndrixMacEditor/BlurView.h"

#include <QPainter>

#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "OndrixMacEditor/ThemedDrawing.h"

namespace ondrix {

BlurView::BlurView(QWidget *parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    // The filters start disabled, so this first call takes the clearing branch and builds nothing.
    updateFilters();
}

PreferenceKey BlurView::turnOffVisualEffects() { return PreferenceKey(QStringLiteral("turnOffVisualEffects")); }

void BlurView::setFiltersAreEnabled(bool enabled) {
    if (enabled == m_filtersAreEnabled)
        return;
    m_filtersAreEnabled = enabled;
    updateFilters();
}

void BlurView::setUseFasterBlur(bool faster) {
    if (faster == m_useFasterBlur)
        return;
    m_useFasterBlur = faster;
    updateFilters();
}

void BlurView::setSaturationFactor(float factor) {
    if (factor == m_saturationFactor)
        return;
    m_saturationFactor = factor;
    updateFilters();
}

void BlurView::setBlurRadius(float radius) {
    if (radius == m_blurRadius)
        return;
    m_blurRadius = radius;
    updateFilters();
}

void BlurView::setVisible(bool visible) {
    // isHidden() is the widget's own flag, so a view inside a hidden parent still counts as shown
    // and keeps its filters.
    if (visible == !isHidden()) {
        QFrame::setVisible(visible);
        return;
    }
    // The base call has to come first, because updateFilters() reads the new hidden flag.
    QFrame::setVisible(visible);
    updateFilters();
}

void BlurView::updateFilters() {
    // The preference's name says what true means: effects are turned off.
    const bool turnedOff = Preferences::boolValue(turnOffVisualEffects()) == std::optional<bool>(true);
    // An unset preference does not equal true, so effects stay on by default.
    if (!turnedOff && m_filtersAreEnabled && !isHidden()) {
        ++m_filterBuilds;
        m_usesFilters = true;
        m_backgroundFilters = {
            {m_useFasterBlur ? QStringLiteral("CIBoxBlur") : QStringLiteral("CIGaussianBlur"), QStringLiteral("inputRadius"),
             double(m_blurRadius)},
            {QStringLiteral("CIColorControls"), QStringLiteral("inputSaturation"), double(m_saturationFactor)},
        };
    } else {
        m_usesFilters = false;
        m_backgroundFilters.clear();
    }
    update();
}

void BlurView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (m_usesFilters) {
        // In place of the blurred backdrop: the window colour, mostly opaque.
        QColor veil = palette().color(QPalette::Window);
        veil.setAlphaF(0.85f);
        painter.fillRect(rect(), veil);
    }
    painter.fillRect(rect(), toQColor(m_fillColor));
    if (m_borderWidth > 0) {
        painter.setPen(QPen(toQColor(m_borderColor), m_borderWidth));
        // The pen is centred on its path, so the rectangle shrinks by half the border: at width 2
        // it is inset by 1 and the stroke covers the outer 2 points.
        painter.drawRect(QRectF(rect()).adjusted(m_borderWidth / 2, m_borderWidth / 2, -m_borderWidth / 2, -m_borderWidth / 2));
    }
}

} // namespace ondrix
