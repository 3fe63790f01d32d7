#include "OndrixWidgetKit/Display/Views/WidgetArtwork.h"

#include <QPainter>
#include <QStringList>
#include <cmath>

namespace ondrix::widgetartwork {

namespace {

QImage blankImage(QSizeF size, qreal scale) {
    const QSize pixels(std::max(1, int(std::ceil(size.width() * scale))), std::max(1, int(std::ceil(size.height() * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QColor accentColor() {
    return QColor::fromRgbF(1.0f, 0.71f, 0.0f, 1.0f);
}

bool hasNamedImage(const QString &name) {
    static const QStringList names{QStringLiteral("simpleDotOutline"), QStringLiteral("simpleDot"),
                                   QStringLiteral("simpleCheckboxDot"), QStringLiteral("markAsDone")};
    return names.contains(name);
}

QImage namedImage(const QString &, QSizeF size, const QColor &tint, qreal scale) {
    return coloredVariant(blankImage(size, scale), tint);
}

QImage imageOfCalendarLink(double, qreal scale) {
    return blankImage(QSizeF(30.0, 30.0), scale);
}

QImage coloredVariant(const QImage &image, const QColor &tint) {
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()), tint);
    return tinted;
}

} // namespace ondrix::widgetartwork
