#include "OndrixWidgetKit/Display/Runtime/SystemSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace ondrix::widgetui {

namespace {

/// A filled bookmark: a ribbon with rounded top corners and a notch cut
/// into its lower edge, filling the size it is drawn at.
QImage drawBookmark(QSizeF size, qreal scale) {
    const QSize pixels(std::max(1, int(std::ceil(size.width() * scale))), std::max(1, int(std::ceil(size.height() * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    const double radius = std::min(w, h) * 0.18;
    QPainterPath ribbon;
    ribbon.moveTo(0.0, h);
    ribbon.lineTo(0.0, radius);
    ribbon.quadTo(0.0, 0.0, radius, 0.0);
    ribbon.lineTo(w - radius, 0.0);
    ribbon.quadTo(w, 0.0, w, radius);
    ribbon.lineTo(w, h);
    ribbon.lineTo(w / 2.0, h * 0.72);
    ribbon.closeSubpath();
    painter.fillPath(ribbon, Qt::black);
    return image;
}

} // namespace

std::optional<ViewImage> systemSymbol(const QString &name) {
    if (name == QLatin1String("bookmark.fill"))
        return ViewImage{name, QSizeF(11.0, 13.0), drawBookmark, true, std::nullopt};
    return std::nullopt;
}

} // namespace ondrix::widgetui
