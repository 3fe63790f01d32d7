#include "Sources/Overlay/ParachuteImages.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>

namespace ondrix {

namespace {

// The card's mark for each kind of shared item.
const QHash<QString, QString> &parachuteImageMarks() {
    static const QHash<QString, QString> marks{
        {QStringLiteral("audio"), QStringLiteral("♪")},       {QStringLiteral("file"), QStringLiteral("▤")},
        {QStringLiteral("image"), QStringLiteral("▲")},       {QStringLiteral("presentation"), QStringLiteral("▭")},
        {QStringLiteral("table"), QStringLiteral("▦")},       {QStringLiteral("text"), QStringLiteral("¶")},
        {QStringLiteral("url"), QStringLiteral("@")},         {QStringLiteral("video"), QStringLiteral("▶")},
    };
    return marks;
}

QImage parachuteImageDraw(const QString &mark, bool dark) {
    QImage image(QSize(96, 128), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor canopy = dark ? QColor(0x5b, 0x8d, 0xd9) : QColor(0xff, 0x65, 0x00);
    const QColor lines = dark ? QColor(200, 200, 210) : QColor(90, 90, 100);
    const QColor card = dark ? QColor(60, 62, 70) : QColor(255, 255, 255);
    QPainterPath dome;
    dome.moveTo(4, 24);
    dome.cubicTo(4, 2, 44, 2, 44, 24);
    dome.quadTo(34, 18, 24, 24);
    dome.quadTo(14, 18, 4, 24);
    painter.fillPath(dome, canopy);
    painter.setPen(QPen(lines, 0.7));
    for (const double x : {4.0, 24.0, 44.0})
        painter.drawLine(QPointF(x, 24), QPointF(24, 44));
    painter.setPen(QPen(lines, 1));
    painter.setBrush(card);
    painter.drawRoundedRect(QRectF(15, 43, 18, 18), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(canopy);
    painter.drawText(QRectF(15, 43, 18, 18), Qt::AlignCenter, mark);
    return image;
}

} // namespace

bool ParachuteImages::exists(const QString &name) { return !image(name).isNull(); }

QImage ParachuteImages::image(const QString &name) {
    static QMutex mutex;
    static QHash<QString, QImage> drawn;
    const QMutexLocker lock(&mutex);
    if (const auto found = drawn.constFind(name); found != drawn.constEnd())
        return *found;
    QString kind = name;
    const bool dark = kind.endsWith(QStringLiteral("_dark"));
    if (dark)
        kind.chop(5);
    if (!kind.startsWith(QStringLiteral("parachute_")))
        return {};
    const auto mark = parachuteImageMarks().constFind(kind.mid(10));
    if (mark == parachuteImageMarks().constEnd())
        return {};
    const QImage image = parachuteImageDraw(*mark, dark);
    drawn.insert(name, image);
    return image;
}

} // namespace ondrix
