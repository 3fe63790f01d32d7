/*
 * Draws the landscape's pictures with QPainter instead of loading them, and keeps each finished
 * one for later requests. landscapeImage looks a name up in its cache and, on a miss, passes it to
 * make, which picks the drawing function and its colours. The island and its shadow fill the same
 * outline, so the two pictures line up exactly.
 */
#include "OndrixMacEditor/EmptySectionList/LandscapeImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

namespace ondrix {

namespace {

// A QImage created by size holds uninitialised pixels, so it must be cleared before anything is
// blended onto it.
QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage stars() {
    QImage image = blank(2000, 578);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fixed seed makes the sequence repeatable; an extra draw inside the loop would shift the
    // stars that follow.
    QRandomGenerator random(1729);  // the same sky every time
    for (int star = 0; star < 260; ++star) {
        const double x = random.bounded(2000.0), y = random.bounded(578.0);
        // Multiplying two random numbers favours small stars: the radius runs from 0.8 to just
        // under 3, mostly near the lower end.
        const double radius = 0.8 + random.bounded(1.0) * random.bounded(2.2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 120 + random.bounded(135)));
        painter.drawEllipse(QPointF(x, y), radius, radius);
    }
    return image;
}

QImage clouds() {
    QImage image = blank(738, 340);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const struct { double x, y, rx, ry; } puffs[] = {
        {170, 200, 150, 70}, {320, 150, 170, 100}, {480, 180, 160, 85}, {600, 220, 120, 60}, {360, 240, 260, 60},
    };
    for (const auto &puff : puffs) {
        // The gradient is a circle as wide as the longer half-axis, and the ellipse cuts it off.
        // The first puff (150 by 70) fades to nothing at its sides, but its top edge lies at
        // 70/150, about 0.47, where alpha is still near 183.
        QRadialGradient gradient(QPointF(puff.x, puff.y), std::max(puff.rx, puff.ry));
        gradient.setColorAt(0, QColor(70, 80, 100, 230));
        gradient.setColorAt(0.7, QColor(70, 80, 100, 160));
        gradient.setColorAt(1, QColor(70, 80, 100, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(QPointF(puff.x, puff.y), puff.rx, puff.ry);
    }
    return image;
}

/// The island's outline in a 1666 × 836 picture: hills resting on the
/// bottom edge with two palms.
QPainterPath islandShape() {
    QPainterPath island;
    island.moveTo(380, 836);
    island.cubicTo(470, 700, 640, 600, 800, 610);
    island.cubicTo(930, 560, 1080, 640, 1150, 700);
    island.cubicTo(1220, 740, 1290, 790, 1310, 836);
    island.closeSubpath();
    // Adds a trunk and six fronds to the outline. The trunk narrows from 18 to 8, and lean shifts
    // its top sideways: base (760, 640), height 260 and lean 40 put the crown at (800, 380).
    const auto palm = [&island](double baseX, double baseY, double height, double lean) {
        QPainterPath trunk;
        trunk.moveTo(baseX - 9, baseY);
        trunk.cubicTo(baseX - 6, baseY - height * 0.5, baseX + lean - 6, baseY - height * 0.8, baseX + lean - 4, baseY - height);
        trunk.lineTo(baseX + lean + 4, baseY - height);
        trunk.cubicTo(baseX + lean + 2, baseY - height * 0.8, baseX + 6, baseY - height * 0.5, baseX + 9, baseY);
        trunk.closeSubpath();
        island.addPath(trunk);
        const QPointF top(baseX + lean, baseY - height);
        for (int leaf = 0; leaf < 6; ++leaf) {
            // Directions run from -160 to 130 degrees in steps of 58.
            const double direction = -160 + leaf * 58;
            QPainterPath frond;
            frond.moveTo(top);
            QTransform turn;
            // Moving first and rotating second makes the points turn about the crown rather than
            // the picture's origin.
            turn.translate(top.x(), top.y());
            turn.rotate(direction);
            frond.cubicTo(turn.map(QPointF(40, -30)), turn.map(QPointF(90, -20)), turn.map(QPointF(120, 20)));
            frond.cubicTo(turn.map(QPointF(85, 0)), turn.map(QPointF(45, -5)), top);
            island.addPath(frond);
        }
    };
    palm(760, 640, 260, 40);
    palm(900, 610, 200, -30);
    return island.simplified();
}

QImage island(const QColor &hill, const QColor &crest) {
    QImage image = blank(1666, 836);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Above y = 560 the gradient pads with its first colour, so the palm crowns are drawn entirely
    // in crest.
    QLinearGradient gradient(0, 560, 0, 836);
    gradient.setColorAt(0, crest);
    gradient.setColorAt(1, hill);
    painter.fillPath(islandShape(), gradient);
    return image;
}

QImage islandShadow(int alpha) {
    QImage image = blank(1666, 836);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(islandShape(), QColor(10, 20, 30, alpha));
    return image;
}

// An unknown name yields a null image, which landscapeImage passes on.
QImage make(const QString &name) {
    if (name == QLatin1String("stars.png"))
        return stars();
    if (name == QLatin1String("clouds.png"))
        return clouds();
    if (name == QLatin1String("island.png"))
        return island(QColor(52, 92, 60), QColor(96, 140, 82));
    if (name == QLatin1String("island_dark.png"))
        return island(QColor(70, 74, 80), QColor(120, 126, 134));
    if (name == QLatin1String("island_shadow.png"))
        return islandShadow(255);
    if (name == QLatin1String("island_shadow_dark.png"))
        return islandShadow(200);
    return {};
}

} // namespace

QImage landscapeImage(const QString &name) {
    // The cache lasts until the program ends and has no lock, so calls must not overlap on several
    // threads.
    static QHash<QString, QImage> made;
    const auto found = made.constFind(name);
    if (found != made.cend())
        return *found;
    const QImage image = make(name);
    // Null results are not stored, so an unknown name is tried again on each call.
    if (!image.isNull())
        made.insert(name, image);
    return image;
}

} // namespace ondrix
