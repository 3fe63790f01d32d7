/*
 * Turns six part scales and a tint into one painted theme glyph. Owners set target values by key;
 * draw() reads the values shown at that moment, has the current theme build the glyph and paints
 * it. The order of scaleKeys() matters, since draw() passes the scales by position and DotButton
 * matches its targets to the same indices.
 */
#include "OndrixMacEditor/DotAnimationLayer.h"

#include <QColor>
#include <QPainter>

#include "OndrixMacEditor/ThemedDrawing.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"

namespace ondrix {

const QStringList &DotAnimationLayer::scaleKeys() {
    static const QStringList keys = {QStringLiteral("ringScale"),         QStringLiteral("dotScale"),
                                     QStringLiteral("innerRingScale"),    QStringLiteral("checkmarkDotScale"),
                                     QStringLiteral("checkmarkScale"),    QStringLiteral("checkmarkRingScale")};
    return keys;
}

DotAnimationLayer::DotAnimationLayer(QObject *parent)
    : AnimatedLayer(QSet<QString>(scaleKeys().begin(), scaleKeys().end()) | QSet<QString>{QStringLiteral("tintColor")}, parent) {
    // Gives each part a stored scale of 0; tintColor stays unset, which reads as no tint.
    for (const QString &key : scaleKeys())
        setValue(key, 0.0);
}

std::optional<Color> DotAnimationLayer::tintColor() const {
    const QVariant tint = value(QStringLiteral("tintColor"));
    if (!tint.isValid())
        return std::nullopt;
    return fromQColor(tint.value<QColor>());
}

void DotAnimationLayer::draw(QPainter &painter, const QRectF &bounds) {
    // The request ends with any redraw, even if no update has used it yet.
    m_allowsImplicitContentAnimations = false;
    const auto shown = [this](int index) { return presentationValue(scaleKeys().at(index)).toDouble(); };
    const ImagePtr glyph = ThemeManager::shared().theme()->imageOfUpcomingDot(shown(0), shown(1), shown(2), shown(3),
                                                                              shown(4), shown(5));
    const QVariant tint = presentationValue(QStringLiteral("tintColor"));
    drawImage(painter, glyph, bounds, tint.isValid() ? std::optional<Color>(fromQColor(tint.value<QColor>())) : std::nullopt);
}

} // namespace ondrix
