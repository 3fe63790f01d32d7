#include "Painting/NoteTextPaintings.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include "Tables/Views/TableDrawingContext.h"
#include "Tables/Views/TableWidget.h"

namespace ondrix::painting {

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

/// The steps of `path` that can reach `area`: a straight horizontal or
/// vertical line is cut to the area, any other subpath is kept whole when
/// its bounds meet it. The painter clips to the area anyway; what this saves
/// is rasterising the grid's full-length lines for every small repaint (a
/// keystroke in one cell repaints that cell's rectangle of the table).
TableDrawingPath tableWidgetPaintingPathWithin(const TableDrawingPath &path, const QRectF &area) {
    using Kind = TableDrawingPath::Element::Kind;
    TableDrawingPath kept;
    const auto &elements = path.elements;
    qsizetype index = 0;
    while (index < elements.size()) {
        qsizetype end = index + 1;
        if (elements[index].kind != Kind::rect) {
            while (end < elements.size() && elements[end].kind != Kind::moveTo && elements[end].kind != Kind::rect)
                ++end;
        }
        const bool isLine = end - index == 2 && elements[index].kind == Kind::moveTo && elements[index + 1].kind == Kind::lineTo;
        if (isLine) {
            const QPointF from = elements[index].point;
            const QPointF to = elements[index + 1].point;
            if (from.y() == to.y() && from.y() >= area.top() && from.y() <= area.bottom()) {
                const qreal left = std::max(std::min(from.x(), to.x()), area.left());
                const qreal right = std::min(std::max(from.x(), to.x()), area.right());
                if (left <= right) {
                    kept.moveTo(QPointF(from.x() <= to.x() ? left : right, from.y()));
                    kept.lineTo(QPointF(from.x() <= to.x() ? right : left, from.y()));
                }
                index = end;
                continue;
            }
            if (from.x() == to.x() && from.x() >= area.left() && from.x() <= area.right()) {
                const qreal top = std::max(std::min(from.y(), to.y()), area.top());
                const qreal bottom = std::min(std::max(from.y(), to.y()), area.bottom());
                if (top <= bottom) {
                    kept.moveTo(QPointF(from.x(), from.y() <= to.y() ? top : bottom));
                    kept.lineTo(QPointF(from.x(), from.y() <= to.y() ? bottom : top));
                }
                index = end;
                continue;
            }
            if (from.y() == to.y() || from.x() == to.x()) {
                index = end;   // a straight line wholly outside the area
                continue;
            }
        }
        QRectF bounds;
        for (qsizetype at = index; at < end; ++at) {
            const auto &element = elements[at];
            const QRectF part = element.kind == Kind::rect ? element.rect
                                : element.kind == Kind::tangentArc
                                    ? QRectF(element.point, element.endPoint).normalized().united(QRectF(element.point, QSizeF()))
                                    : QRectF(element.point, QSizeF());
            bounds = bounds.isNull() ? part : bounds.united(part);
        }
        if (bounds.adjusted(-1, -1, 1, 1).intersects(area))
            kept.elements.append(elements.mid(index, end - index));
        index = end;
    }
    return kept;
}

/// Drawing steps replayed on a painter, limited to the area being painted.
class TableWidgetPainterContext : public TableDrawingContext {
public:
    TableWidgetPainterContext(QPainter &painter, const QRectF &area) : m_painter(painter), m_area(area) {}
    void strokePath(const TableDrawingPath &path, qreal lineWidth, const platform::Color &color) override {
        // Cut a little outside the area, so that line ends, caps and
        // antialiasing inside it stay exactly as a whole stroke draws them.
        const qreal margin = lineWidth + 4;
        const TableDrawingPath within =
            m_area.isEmpty() ? path : tableWidgetPaintingPathWithin(path, m_area.adjusted(-margin, -margin, margin, margin));
        if (!within.isEmpty())
            m_painter.strokePath(tableWidgetPaintingPath(within), QPen(tableWidgetPaintingColor(color), lineWidth));
    }
    void fillPath(const TableDrawingPath &path, const platform::Color &color) override {
        m_painter.fillPath(tableWidgetPaintingPath(path), tableWidgetPaintingColor(color));
    }

private:
    QPainter &m_painter;
    QRectF m_area;
};

} // namespace

void drawTable(TableWidget &widget, QPainter &painter, const QRectF &dirtyRect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    TableWidgetPainterContext context(painter, dirtyRect);
    widget.draw(context);
    painter.restore();
}

} // namespace ondrix::painting
