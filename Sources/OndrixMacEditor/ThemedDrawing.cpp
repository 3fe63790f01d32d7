/*
 * Draws vector images through a QPainter and converts colours between the drawing library's type,
 * Qt's and the platform's, component by component with alpha included.
 */
#include "OndrixMacEditor/ThemedDrawing.h"

#include <QPaintDevice>
#include <QPainter>
#include "Platform/TextStyles/Color.h"

namespace ondrix {

void drawImage(QPainter &painter, const ImagePtr &image, const QRectF &target, const std::optional<Color> &tint) {
    if (!image || target.isEmpty())
        return;
    const ImagePtr shown = tint ? image->coloredVariant(*tint, CompositingOperation::sourceAtop) : image;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The larger axis ratio wins, so neither axis is rendered with too few pixels: a 10 by 20
    // image in a 20 by 20 target at device ratio 2 gives max(2, 1) * 2 = 4.
    const double scale = std::max(target.width() / shown->size().width(), target.height() / shown->size().height()) * ratio;
    painter.drawImage(target, shown->render(scale));
}

QColor toQColor(const Color &color) {
    return QColor::fromRgbF(float(color.red()), float(color.green()), float(color.blue()), float(color.alpha()));
}

QVariant colorValue(const std::optional<Color> &color) { return color ? QVariant(toQColor(*color)) : QVariant(); }

platform::Color toPlatformColor(const Color &color) {
    return platform::Color::deviceRGB(color.red(), color.green(), color.blue(), color.alpha());
}

Color fromQColor(const QColor &color) {
    return Color(color.redF(), color.greenF(), color.blueF(), color.alphaF());
}

} // namespace ondrix
