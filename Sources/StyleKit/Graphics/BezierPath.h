#pragma once
#include "StyleKitExport.h"
#include <QPointF>
#include <QRectF>
#include <utility>
#include <vector>

class QPainterPath;

namespace ondrix {

enum class WindingRule { nonZero, evenOdd };
enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

/// A vector outline with the drawing settings that travel with it: winding
/// rule, line width, cap, join and miter limit. The defaults are those the
/// glyphs were drawn against (non-zero rule, width 1, butt cap, miter join,
/// miter limit 10), which differ from QPen's.
class STYLE_KIT_EXPORT BezierPath {
public:
    enum class ElementKind { moveTo, lineTo, curveTo, closePath };
    struct Element {
        ElementKind kind;
        QPointF point;            // end point (unused for closePath)
        QPointF control1;         // curveTo only
        QPointF control2;         // curveTo only
    };

    BezierPath() = default;

    /// The oval inscribed in `rect`: four cubics starting at the right-hand
    /// point and running counter-clockwise on a y-up canvas.
    static BezierPath oval(const QRectF &rect);
    /// A rectangle from its lower-left corner, counter-clockwise on a y-up canvas.
    static BezierPath rect(const QRectF &rect);
    static BezierPath roundedRect(const QRectF &rect, double radius);

    void moveTo(QPointF point);
    void lineTo(QPointF point);
    void curveTo(QPointF point, QPointF control1, QPointF control2);
    void closePath();
    /// Appends an arc about `center` from `startDegrees` to `endDegrees`. An
    /// empty path starts at the arc's first point; otherwise a line joins the
    /// current point to it. Angles grow counter-clockwise on a y-up canvas.
    void appendArc(QPointF center, double radius, double startDegrees, double endDegrees, bool clockwise = false);
    void appendOval(const QRectF &rect);
    void appendRect(const QRectF &rect);
    void appendRoundedRect(const QRectF &rect, double radius);
    /// Appends the other path's contours (its settings are not taken over).
    void append(const BezierPath &other);
    /// The same contours, each run in the opposite direction.
    [[nodiscard]] BezierPath reversed() const;

    [[nodiscard]] bool isEmpty() const { return m_elements.empty(); }
    [[nodiscard]] const std::vector<Element> &elements() const { return m_elements; }
    /// The box around every end point and control point.
    [[nodiscard]] QRectF controlPointBounds() const;

    [[nodiscard]] WindingRule windingRule() const { return m_windingRule; }
    void setWindingRule(WindingRule rule) { m_windingRule = rule; }
    [[nodiscard]] double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    [[nodiscard]] LineCap lineCap() const { return m_lineCap; }
    void setLineCap(LineCap cap) { m_lineCap = cap; }
    [[nodiscard]] LineJoin lineJoin() const { return m_lineJoin; }
    void setLineJoin(LineJoin join) { m_lineJoin = join; }
    [[nodiscard]] double miterLimit() const { return m_miterLimit; }
    void setMiterLimit(double limit) { m_miterLimit = limit; }
    /// Dash lengths (on, off, …) and the phase, in user units; empty: solid.
    [[nodiscard]] const std::vector<double> &lineDash() const { return m_lineDash; }
    [[nodiscard]] double lineDashPhase() const { return m_lineDashPhase; }
    void setLineDash(std::vector<double> lengths, double phase) {
        m_lineDash = std::move(lengths);
        m_lineDashPhase = phase;
    }

    [[nodiscard]] QPainterPath toPainterPath() const;

private:
    std::vector<Element> m_elements;
    QPointF m_current;
    QPointF m_subpathStart;
    WindingRule m_windingRule = WindingRule::nonZero;
    double m_lineWidth = 1.0;
    LineCap m_lineCap = LineCap::butt;
    LineJoin m_lineJoin = LineJoin::miter;
    double m_miterLimit = 10.0;
    std::vector<double> m_lineDash;
    double m_lineDashPhase = 0.0;
};

} // namespace ondrix
