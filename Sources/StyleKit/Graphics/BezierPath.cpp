/*
 * Records an outline as a flat list of move, line, curve and close elements. The shape helpers,
 * append and reversed all build through the four primitives, which keep the current point and the
 * contour's start in step with the list. toPainterPath hands over the geometry and the winding
 * rule only, so code that strokes the result has to read width, cap, join, miter limit and dash
 * from this object.
 */
#include "StyleKit/Graphics/BezierPath.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace ondrix {

namespace {
// Control-point distance of a quarter circle drawn as one cubic.
constexpr double kappa = 0.5522847498;
} // namespace

BezierPath BezierPath::oval(const QRectF &r) {
    BezierPath path;
    path.appendOval(r);
    return path;
}

BezierPath BezierPath::rect(const QRectF &r) {
    BezierPath path;
    path.appendRect(r);
    return path;
}

BezierPath BezierPath::roundedRect(const QRectF &r, double radius) {
    BezierPath path;
    path.appendRoundedRect(r, radius);
    return path;
}

void BezierPath::moveTo(QPointF point) {
    m_elements.push_back({ElementKind::moveTo, point, {}, {}});
    m_current = point;
    m_subpathStart = point;
}

void BezierPath::lineTo(QPointF point) {
    // A list has to begin with a moveTo, so an empty path starts at the line's own end and the
    // line has zero length.
    if (m_elements.empty())
        moveTo(point);
    m_elements.push_back({ElementKind::lineTo, point, {}, {}});
    m_current = point;
}

void BezierPath::curveTo(QPointF point, QPointF control1, QPointF control2) {
    // Nothing has moved m_current on an empty path, so the curve starts at (0, 0).
    if (m_elements.empty())
        moveTo(m_current);
    m_elements.push_back({ElementKind::curveTo, point, control1, control2});
    m_current = point;
}

void BezierPath::closePath() {
    if (m_elements.empty())
        return;
    m_elements.push_back({ElementKind::closePath, {}, {}, {}});
    // The next segment continues from the contour's start, as it does after closeSubpath in
    // QPainterPath.
    m_current = m_subpathStart;
}

void BezierPath::appendArc(QPointF center, double radius, double startDegrees, double endDegrees, bool clockwise) {
    const double toRadians = std::numbers::pi / 180.0;
    double start = startDegrees * toRadians;
    double end = endDegrees * toRadians;
    // Sweep in the requested direction, at most one full turn.
    double sweep = end - start;
    const double fullTurn = 2.0 * std::numbers::pi;
    // From 350 to 10 degrees the difference is −340: counter-clockwise it becomes 20, clockwise it
    // stays −340.
    if (!clockwise) {
        while (sweep < 0) sweep += fullTurn;
        // The strict test keeps 0 to 360 a full circle, which fmod would reduce to nothing. 0 to
        // 450 becomes 90.
        if (sweep > fullTurn) sweep = std::fmod(sweep, fullTurn);
    } else {
        while (sweep > 0) sweep -= fullTurn;
        if (sweep < -fullTurn) sweep = std::fmod(sweep, fullTurn);
    }
    // Tested before the first element is added, so a NaN angle or a non-finite radius leaves the
    // path unchanged.
    if (!std::isfinite(sweep) || !std::isfinite(radius))
        return;
    const QPointF first(center.x() + radius * std::cos(start), center.y() + radius * std::sin(start));
    if (m_elements.empty())
        moveTo(first);
    else
        lineTo(first);
    // Each cubic covers a quarter turn at most: 100 degrees takes two of 50. The 1e-9 keeps
    // rounding from adding a fifth piece to a full circle, and max keeps one piece for a zero
    // sweep.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / segments;
    // For a quarter turn this is about 0.5523 × radius, in line with kappa. A clockwise step is
    // negative and so is the handle, which lets the same formulas below serve both directions.
    const double handle = 4.0 / 3.0 * std::tan(step / 4.0) * radius;
    double angle = start;
    for (int i = 0; i < segments; ++i) {
        const double next = angle + step;
        const QPointF p0(center.x() + radius * std::cos(angle), center.y() + radius * std::sin(angle));
        const QPointF p1(center.x() + radius * std::cos(next), center.y() + radius * std::sin(next));
        // (−sin, cos) points along growing angles: c1 lies ahead of p0 on its tangent, c2 behind
        // p1 on its own.
        const QPointF c1(p0.x() - handle * std::sin(angle), p0.y() + handle * std::cos(angle));
        const QPointF c2(p1.x() + handle * std::sin(next), p1.y() - handle * std::cos(next));
        curveTo(p1, c1, c2);
        angle = next;
    }
}

void BezierPath::appendOval(const QRectF &r) {
    const double rx = r.width() / 2, ry = r.height() / 2;
    const double cx = r.x() + rx, cy = r.y() + ry;
    const double kx = rx * kappa, ky = ry * kappa;
    // For a 20 by 10 rect at the origin this is (20, 5), and the first quarter ends at (10, 10).
    moveTo({cx + rx, cy});
    curveTo({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
    curveTo({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
    curveTo({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
    curveTo({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
    closePath();
}

void BezierPath::appendRect(const QRectF &r) {
    moveTo({r.left(), r.top()});
    lineTo({r.right(), r.top()});
    lineTo({r.right(), r.bottom()});
    lineTo({r.left(), r.bottom()});
    // Closing draws the fourth side and gives the first corner a line join instead of two caps.
    closePath();
}

void BezierPath::appendRoundedRect(const QRectF &r, double radius) {
    // Half the shorter side is the limit, so neighbouring corners cannot overlap: 100 by 20 with
    // radius 15 gets 10. std::clamp needs its upper bound at or above 0, so width and height must
    // not be negative.
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (radius <= 0) {
        appendRect(r);
        return;
    }
    // In rect terms top() is the smaller y, the lower edge on a y-up canvas.
    const double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
    const double k = radius * kappa;
    moveTo({minX + radius, minY});
    lineTo({maxX - radius, minY});
    curveTo({maxX, minY + radius}, {maxX - radius + k, minY}, {maxX, minY + radius - k});
    lineTo({maxX, maxY - radius});
    curveTo({maxX - radius, maxY}, {maxX, maxY - radius + k}, {maxX - radius + k, maxY});
    lineTo({minX + radius, maxY});
    curveTo({minX, maxY - radius}, {minX + radius - k, maxY}, {minX, maxY - radius + k});
    lineTo({minX, minY + radius});
    curveTo({minX + radius, minY}, {minX, minY + radius - k}, {minX + radius - k, minY});
    closePath();
}

// Replaying through the primitives keeps m_current and m_subpathStart right. The other path must
// not be this one, since growing the list would invalidate the loop over it.
void BezierPath::append(const BezierPath &other) {
    for (const auto &e : other.m_elements) {
        switch (e.kind) {
        case ElementKind::moveTo: moveTo(e.point); break;
        case ElementKind::lineTo: lineTo(e.point); break;
        case ElementKind::curveTo: curveTo(e.point, e.control1, e.control2); break;
        case ElementKind::closePath: closePath(); break;
        }
    }
}

BezierPath BezierPath::reversed() const {
    BezierPath result;
    // Settings are copied one by one, so a new setting must be added here too. The position fields
    // follow from the calls below.
    result.m_windingRule = m_windingRule;
    result.m_lineWidth = m_lineWidth;
    result.m_lineCap = m_lineCap;
    result.m_lineJoin = m_lineJoin;
    result.m_miterLimit = m_miterLimit;
    result.m_lineDash = m_lineDash;
    result.m_lineDashPhase = m_lineDashPhase;
    // Split into contours, then walk each backwards.
    size_t start = 0;
    while (start < m_elements.size()) {
        size_t end = start + 1;
        while (end < m_elements.size() && m_elements[end].kind != ElementKind::moveTo)
            ++end;
        bool closed = false;
        size_t last = end;
        // A closePath element carries no point, so last stops before it and the walk begins at the
        // final real end point.
        if (m_elements[end - 1].kind == ElementKind::closePath) {
            closed = true;
            last = end - 1;
        }
        if (last > start) {
            // Move A, line B, curve C becomes move C, curve B, line A: each element's kind is
            // kept, but it now ends where its predecessor ended.
            result.moveTo(m_elements[last - 1].point);
            for (size_t i = last - 1; i > start; --i) {
                const Element &e = m_elements[i];
                const QPointF previous = m_elements[i - 1].point;
                // Travelled backwards, the curve meets its second control point first, so the two
                // swap.
                if (e.kind == ElementKind::curveTo)
                    result.curveTo(previous, e.control2, e.control1);
                else
                    result.lineTo(previous);
            }
            if (closed)
                result.closePath();
        }
        start = end;
    }
    return result;
}

// A cubic stays within the hull of its end and control points, so the box encloses the unstroked
// outline but can be larger than it. An empty path gives a zero rect at the origin.
QRectF BezierPath::controlPointBounds() const {
    bool first = true;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    auto add = [&](QPointF p) {
        // The first point sets all four limits; otherwise the starting zeros would stretch the box
        // to the origin.
        if (first) {
            minX = maxX = p.x();
            minY = maxY = p.y();
            first = false;
            return;
        }
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    };
    for (const auto &e : m_elements) {
        if (e.kind == ElementKind::closePath)
            continue;
        add(e.point);
        if (e.kind == ElementKind::curveTo) {
            add(e.control1);
            add(e.control2);
        }
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QPainterPath BezierPath::toPainterPath() const {
    QPainterPath path;
    for (const auto &e : m_elements) {
        switch (e.kind) {
        case ElementKind::moveTo: path.moveTo(e.point); break;
        case ElementKind::lineTo: path.lineTo(e.point); break;
        // cubicTo takes the end point last, while curveTo here takes it first.
        case ElementKind::curveTo: path.cubicTo(e.control1, e.control2, e.point); break;
        case ElementKind::closePath: path.closeSubpath(); break;
        }
    }
    // Set in both cases because QPainterPath starts with the odd-even rule, not the non-zero
    // default used here.
    path.setFillRule(m_windingRule == WindingRule::evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    return path;
}

} // namespace ondrix
