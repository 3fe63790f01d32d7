/*
 * Holds the widget's colours and icon as function-local statics, each built at its first use and
 * then returned by reference. The background and the icon are defined here, while the accent is
 * read once from the artwork and kept. The icon is stored with its draw function rather than as
 * pixels, so size and scale are supplied when it is drawn.
 */
#include "OndrixWidgetKit/Display/Views/WidgetAssets.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include "OndrixWidgetKit/Display/Views/WidgetArtwork.h"

namespace ondrix::widgetassets {

namespace {

/// The application icon: a note sheet with three lines of text on a warm
/// rounded square, drawn to any size.
QImage drawApplicationIcon(QSizeF size, qreal scale) {
    // Rounding up keeps a fractional edge, and the minimum of 1 avoids a null image that cannot be
    // painted: 10.3 points at scale 2 give 21 pixels.
    const QSize pixels(std::max(1, int(std::ceil(size.width() * scale))), std::max(1, int(std::ceil(size.height() * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new image's pixels are uninitialised, and the corners around the tile are never painted
    // over.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing uses a centred square of 100 units. For 128 × 64 points the side is 64, the
    // shift 32 to the right and one unit 0.64 points. Translating comes first, as the scale would
    // otherwise apply to the shift too.
    const double side = std::min(size.width(), size.height());
    painter.translate((size.width() - side) / 2.0, (size.height() - side) / 2.0);
    painter.scale(side / 100.0, side / 100.0);

    QLinearGradient warm(0.0, 0.0, 0.0, 100.0);
    warm.setColorAt(0.0, QColor(252, 208, 88));
    warm.setColorAt(1.0, QColor(240, 150, 40));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(6.0, 6.0, 88.0, 88.0), 20.0, 20.0);
    painter.fillPath(tile, warm);

    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(26.0, 20.0, 48.0, 60.0), 6.0, 6.0);
    painter.fillPath(sheet, QColor(255, 255, 255));
    painter.setPen(QPen(QColor(200, 200, 205), 4.0, Qt::SolidLine, Qt::RoundCap));
    for (const double y : {38.0, 50.0, 62.0})
        painter.drawLine(QPointF(35.0, y), QPointF(y == 62.0 ? 54.0 : 65.0, y));
    // Without this the dot would be outlined by the grey pen of the text lines.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(240, 150, 40));
    painter.drawEllipse(QPointF(36.0, 28.0), 3.5, 3.5);
    return image;
}

} // namespace

const widgetui::ViewColor &noteBackground() {
    static const widgetui::ViewColor color =
        widgetui::ViewColor::named(QStringLiteral("NoteBackground"), QColor(255, 255, 255), QColor(44, 44, 46));
    return color;
}

const widgetui::ViewImage &applicationIcon() {
    static const widgetui::ViewImage icon{QStringLiteral("OndrixMacIcon"), QSizeF(128.0, 128.0),
                                          drawApplicationIcon, false, std::nullopt};
    return icon;
}

const widgetui::ViewColor &styleKitAccentColor() {
    static const widgetui::ViewColor color = [] {
        const QColor accent = widgetartwork::accentColor();
        return widgetui::ViewColor::sRGB(accent.redF(), accent.greenF(), accent.blueF(), accent.alphaF());
    }();
    return color;
}

} // namespace ondrix::widgetassets
