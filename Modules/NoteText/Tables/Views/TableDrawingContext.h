#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QPointF>
#include <QRectF>
#include "Platform/TextStyles/Color.h"

namespace ondrix {

/// A path as a list of drawing steps, in the widget's flipped coordinates
/// (y grows downwards). The platform layer replays it on its painter.
struct ONDRIX_NOTE_TEXT_EXPORT TableDrawingPath {
    struct Element {
        enum class Kind {
            moveTo,
            lineTo,
            /// A circular arc of `radius` tangent to the lines from the
            /// current point to `point` and from `point` to `endPoint`.
            tangentArc,
            rect,
            closeSubpath
        };
        Kind kind = Kind::moveTo;
        QPointF point;
        QPointF endPoint;
        qreal radius = 0;
        QRectF rect;
        friend bool operator==(const Element &, const Element &) = default;
    };
    QList<Element> elements;

    void moveTo(QPointF point) { elements.append({Element::Kind::moveTo, point, {}, 0, {}}); }
    void lineTo(QPointF point) { elements.append({Element::Kind::lineTo, point, {}, 0, {}}); }
    void addTangentArc(QPointF corner, QPointF toward, qreal radius) {
        elements.append({Element::Kind::tangentArc, corner, toward, radius, {}});
    }
    void addRect(const QRectF &rect) { elements.append({Element::Kind::rect, {}, {}, 0, rect}); }
    void closeSubpath() { elements.append({Element::Kind::closeSubpath, {}, {}, 0, {}}); }
    [[nodiscard]] bool isEmpty() const { return elements.isEmpty(); }
    friend bool operator==(const TableDrawingPath &, const TableDrawingPath &) = default;
};

/// Where a table widget draws its lines, selection and highlight. Supplied
/// by the platform layer; tests record the calls.
class ONDRIX_NOTE_TEXT_EXPORT TableDrawingContext {
public:
    virtual ~TableDrawingContext();
    virtual void strokePath(const TableDrawingPath &path, qreal lineWidth, const platform::Color &color) = 0;
    /// Fills with the non-zero winding rule.
    virtual void fillPath(const TableDrawingPath &path, const platform::Color &color) = 0;
};

/// A button the platform layer shows beside a table's row or column.
class ONDRIX_NOTE_TEXT_EXPORT TableWidgetButton {
public:
    virtual ~TableWidgetButton();
    [[nodiscard]] virtual QRectF frame() const = 0;
    virtual void setFrame(const QRectF &frame) = 0;
};

} // namespace ondrix
