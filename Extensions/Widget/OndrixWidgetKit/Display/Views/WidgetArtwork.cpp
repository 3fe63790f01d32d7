/*
 * Converts between the artwork's types and Qt's: colours component by component, images through
 * `rendered`, which sets the pixel ratio on each of them. A name is looked up before anything is
 * drawn, and an unknown one takes the same path as a failed drawing.
 */
#include "OndrixWidgetKit/Display/Views/WidgetArtwork.h"

#include <QPainter>
#include <cmath>

#include "StyleKit/StyleKit.h"
#include "StyleKit/StyleKitImage.h"

namespace ondrix::widgetartwork {

namespace {

QColor qColor(const orvex::Color &color) {
    return QColor::fromRgbF(float(color.red()), float(color.green()), float(color.blue()), float(color.alpha()));
}

orvex::Color artworkColor(const QColor &color) {
    return orvex::Color(color.redF(), color.greenF(), color.blueF(), color.alphaF());
}

// The artwork renders at whole pixels; the widget lays out in points, so the
// image carries the scale as its device pixel ratio.
QImage rendered(const ImagePtr &image, qreal scale) {
    QImage pixels = image ? image->render(scale) : QImage();
    // A null pointer or an empty render becomes one transparent pixel, so callers get an image
    // they can paint.
    if (pixels.isNull()) {
        pixels = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::transparent);
    }
    pixels.setDevicePixelRatio(scale);
    return pixels;
}

} // namespace

QColor accentColor() {
    return qColor(StyleKit::accentColor());
}

bool hasNamedImage(const QString &name) {
    return StyleKitImage::fromRawValue(name).has_value();
}

QImage namedImage(const QString &name, QSizeF size, const QColor &tint, qreal scale) {
    const auto image = StyleKitImage::fromRawValue(name);
    if (!image)
        return rendered(nullptr, scale);
    return rendered(image->image(size, artworkColor(tint), ResizingBehavior::aspectFill), scale);
}

QImage imageOfCalendarLink(double dayInMonth, qreal scale) {
    return rendered(StyleKit::imageOfCalendarLink(dayInMonth), scale);
}

QImage coloredVariant(const QImage &image, const QColor &tint) {
    // When the format already matches, the two images share their pixels until the painter
    // detaches `tinted`, so `image` stays unchanged.
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // The painter works in points here: 60 pixels at a ratio of 2 are covered by a 30-point
    // rectangle.
    painter.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()), tint);
    return tinted;
}

} // namespace ondrix::widgetartwork
