/*
 * Works out where a canvas lands inside a target rectangle and converts the resizing modes to and
 * from their text names. `resizedRect` picks a scale for each axis, centres the scaled canvas in
 * the target and passes the result through `integralRect`, which grows it outwards to whole units.
 */
#include "StyleKit/ResizingBehavior.h"

#include <algorithm>
#include <cmath>

namespace ondrix {

QString rawValue(ResizingBehavior behavior) {
    switch (behavior) {
    case ResizingBehavior::aspectFit: return QStringLiteral("aspectFit");
    case ResizingBehavior::aspectFill: return QStringLiteral("aspectFill");
    case ResizingBehavior::stretch: return QStringLiteral("stretch");
    case ResizingBehavior::center: return QStringLiteral("center");
    }
    return {};
}

std::optional<ResizingBehavior> resizingBehaviorFromRawValue(const QString &text) {
    // Searching through `rawValue` keeps both directions in agreement; a new mode must be added to
    // this list as well. The match is case-sensitive.
    for (auto behavior : {ResizingBehavior::aspectFit, ResizingBehavior::aspectFill, ResizingBehavior::stretch,
                          ResizingBehavior::center}) {
        if (rawValue(behavior) == text)
            return behavior;
    }
    return std::nullopt;
}

QRectF integralRect(const QRectF &rect) {
    // A rectangle with a zero, negative or NaN side becomes the null rectangle.
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return QRectF();
    // Rounds edges, not sizes: x 0.5 with width 10 spans 0 to 11, so the width becomes 11.
    const double minX = std::floor(rect.x());
    const double minY = std::floor(rect.y());
    const double maxX = std::ceil(rect.x() + rect.width());
    const double maxY = std::ceil(rect.y() + rect.height());
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QRectF resizedRect(ResizingBehavior behavior, const QRectF &canvas, const QRectF &target) {
    // QRectF's equality is fuzzy; rectangles are compared exactly here.
    auto same = [](const QRectF &a, const QRectF &b) {
        return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
    };
    // A null target means no resizing. In both cases the canvas is returned as is, without
    // rounding.
    if (same(canvas, target) || same(target, QRectF()))
        return canvas;
    double sx = std::abs(target.width() / canvas.width());
    double sy = std::abs(target.height() / canvas.height());
    // For a 10 by 20 canvas in a 100 by 100 target, the factors are 10 and 5. Fit takes 5, giving
    // 50 by 100 at x 25; fill takes 10, giving 100 by 200 at y -50, which overhangs the target.
    switch (behavior) {
    case ResizingBehavior::aspectFit: sx = sy = std::min(sx, sy); break;
    case ResizingBehavior::aspectFill: sx = sy = std::max(sx, sy); break;
    case ResizingBehavior::stretch: break;
    case ResizingBehavior::center: sx = sy = 1.0; break;
    }
    const double w = canvas.width() * sx;
    const double h = canvas.height() * sy;
    const double x = target.x() + (target.width() - std::abs(w)) * 0.5;
    const double y = target.y() + (target.height() - std::abs(h)) * 0.5;
    return integralRect(QRectF(x, y, w, h));
}

} // namespace ondrix
