#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include "Tables/Views/TableDrawingContext.h"
#include "Tables/Views/TableWidget.h"

namespace ondrix {

namespace {

QColor tableWidgetPaintingColor(const platform::Color &color) {
    return QColor::fromRgbF(float(color.red()), float(color.green()), float(color.blue()), float(color.alpha()));
}

/// An arc of the radius tangent to the lines from the current point to
/// `corner` and from `corner` to `toward`, joined to the current point by a
/// straight line, as the drawing steps define it.
void tableWidgetPaintingTangentArc(QPainterPath &path, QPointF corner, QPointF toward, qreal radius) {
    const QPointF from = path.currentPosition();
    const QPointF in = from - corner;
    const QPointF out = toward - corner;
    const qreal inLength = std::hypot(in.x(), in.y());
    const qreal outLength = std::hypot(out.x(), out.y());
    if (inLength == 0 || outLength == 0 || radius <= 0) {
        path.lineTo(corner);
        return;
    }
    const QPointF u1 = in / inLength;
    const QPointF u2 = out / outLength;
    const qreal angle = std::acos(std::clamp(u1.x() * u2.x() + u1.y() * u2.y(), -1.0, 1.0));
    if (angle <= 0 || angle >= M_PI) {
        path.lineTo(corner);
        return;
    }
    const qreal toTangent = radius / std::tan(angle / 2);
    const QPointF start = corner + u1 * toTangent;
    const QPointF end = corner + u2 * toTangent;
    QPointF bisector = u1 + u2;
    bisector /= std::hypot(bisector.x(), bisector.y());
    const QPointF center = corner + bisector * (radius / std::sin(angle / 2));
    // Qt's angles run counter-clockwise on screen, where y grows downwards.
    const auto degrees = [&center](QPointF point) {
        return std::atan2(-(point.y() - center.y()), point.x() - center.x()) * 180 / M_PI;
    };
    qreal sweep = degrees(end) - degrees(start);
    while (sweep > 180)
        sweep -= 360;
    while (sweep <= -180)
        sweep += 360;
    path.lineTo(start);
    path.arcTo(QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius), degrees(start), sweep);
}

QPainterPath tableWidgetPaintingPath(const TableDrawingPath &steps) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const TableDrawingPath::Element &element : steps.elements) {
        switch (element.kind) {
        case TableDrawingPath::Element::Kind::moveTo: path.moveTo(element.point); break;
        case TableDrawingPath::Element::Kind::lineTo: path.lineTo(element.point); break;
        case TableDrawingPath::Element::Kind::tangentArc:
            tableWidgetPaintingTangentArc(path, element.point, element.endPoint, element.radius);
            break;
        case TableDrawingPath::Element::Kind::rect: path.addRect(element.rect); break;
        case TableDrawingPath::Element::Kind::closeSubpath: path.closeSubpath(); break;
        }
    }
    return path;
}

/// Drawing steps replayed on a painter.
class TableWidgetPainterContext : public TableDrawingContext {
public:
    explicit TableWidgetPainterContext(QPainter &painter) : m_painter(painter) {}
    void strokePath(const TableDrawingPath &path, qreal lineWidth, const platform::Color &color) override {
        m_painter.strokePath(tableWidgetPaintingPath(path), QPen(tableWidgetPaintingColor(color), lineWidth));
    }
    void fillPath(const TableDrawingPath &path, const platform::Color &color) override {
        m_painter.fillPath(tableWidgetPaintingPath(path), tableWidgetPaintingColor(color));
    }

private:
    QPainter &m_painter;
};

} // namespace

void TableWidget::draw(QPainter &painter, const QRectF &) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    TableWidgetPainterContext context(painter);
    draw(context);
    painter.restore();
}

} // namespace ondrix
