/*
 * Turns drawing calls into a list of commands, each with a text form and a copy of the graphics
 * state. `m_stack` plays the part of the painter's state stack: saves and layers push a copy,
 * restores and layer ends pop one, and setters change the top. `m_layerSaveDepths` remembers the
 * save depth at which each open layer began, so that calls with no partner are counted instead of
 * emptying the stack.
 */
#include "StyleKit/Graphics/RecordingContext.h"

#include <algorithm>
#include <cmath>

namespace ondrix {

namespace {

// Ten significant digits hide floating-point noise, so 0.1 + 0.2 reads "0.3".
QString number(double value) { return QString::number(value, 'g', 10); }

QString blendName(BlendMode mode) {
    switch (mode) {
    case BlendMode::normal: return QStringLiteral("normal");
    case BlendMode::destinationOut: return QStringLiteral("destinationOut");
    case BlendMode::sourceAtop: return QStringLiteral("sourceAtop");
    }
    return {};
}

QString colorText(const Color &c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(number(c.red()), number(c.green()), number(c.blue()), number(c.alpha()));
}

} // namespace

// Copies the top of the stack at the moment of the call, so where a method calls this decides
// which state is kept. Setters change the state first and record the result; save and begin layer
// record the outer state before pushing; restore and end layer record the outer state after
// popping.
void RecordingContext::record(const QString &name, const QString &detail, QRectF bounds, Color color) {
    m_commands.push_back({name, detail, m_stack.back(), bounds, color});
}

void RecordingContext::saveGState() {
    record(QStringLiteral("save"), {});
    GraphicsStateSnapshot next = m_stack.back();
    ++next.saveDepth;
    m_stack.push_back(next);
}

void RecordingContext::restoreGState() {
    // A restore may not go below the depth at which the innermost layer began, or it would pop
    // that layer's own entry.
    const int floor = m_layerSaveDepths.empty() ? 0 : m_layerSaveDepths.back();
    if (m_stack.back().saveDepth <= floor) {
        ++m_unmatched;
        record(QStringLiteral("restore"), QStringLiteral("unmatched"));
        return;
    }
    m_stack.pop_back();
    record(QStringLiteral("restore"), {});
}

void RecordingContext::translate(double tx, double ty) {
    m_stack.back().transform.translate(tx, ty);
    record(QStringLiteral("translate"), number(tx) + QLatin1Char(' ') + number(ty));
}

void RecordingContext::rotate(double radians) {
    m_stack.back().transform.rotateRadians(radians);
    record(QStringLiteral("rotate"), number(radians));
}

void RecordingContext::scale(double sx, double sy) {
    m_stack.back().transform.scale(sx, sy);
    record(QStringLiteral("scale"), number(sx) + QLatin1Char(' ') + number(sy));
}

void RecordingContext::setAlpha(double alpha) {
    m_stack.back().alpha = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    // The text keeps the value as passed while the state holds the clamped one: 1.5 is written as
    // "1.5" with a state alpha of 1.
    record(QStringLiteral("alpha"), number(alpha));
}

void RecordingContext::setBlendMode(BlendMode mode) {
    m_stack.back().blendMode = mode;
    record(QStringLiteral("blend"), blendName(mode));
}

void RecordingContext::beginTransparencyLayer() {
    record(QStringLiteral("beginLayer"), {});
    GraphicsStateSnapshot inside = m_stack.back();
    inside.alpha = 1.0;
    inside.blendMode = BlendMode::normal;
    ++inside.layerDepth;
    // A layer adds a stack entry without raising the save depth, so the depth stored here tells
    // inner saves from the layer itself.
    m_layerSaveDepths.push_back(inside.saveDepth);
    m_stack.push_back(inside);
}

void RecordingContext::endTransparencyLayer() {
    if (m_layerSaveDepths.empty()) {
        ++m_unmatched;
        record(QStringLiteral("endLayer"), QStringLiteral("unmatched"));
        return;
    }
    // Saves left open inside the layer count as unmatched and go with it.
    while (m_stack.back().saveDepth > m_layerSaveDepths.back()) {
        // With a layer begun at depth 1 and two saves left open in it, the depth is 3, so this
        // runs twice and adds 2 to the count.
        ++m_unmatched;
        m_stack.pop_back();
    }
    m_layerSaveDepths.pop_back();
    // Removes the layer's own entry, bringing back the alpha, blend mode and clip count from
    // before it began.
    m_stack.pop_back();
    record(QStringLiteral("endLayer"), {});
}

void RecordingContext::clip(const BezierPath &path) {
    // Counted before recording, so the command's state already includes this clip.
    ++m_stack.back().clipCount;
    // The bounds enclose the control points, which may reach beyond the curve itself, and are the
    // upright box around them after the transform.
    record(QStringLiteral("clip"), path.windingRule() == WindingRule::evenOdd ? QStringLiteral("evenOdd") : QStringLiteral("nonZero"),
           m_stack.back().transform.mapRect(path.controlPointBounds()));
}

void RecordingContext::fill(const BezierPath &path, const Color &color) {
    record(QStringLiteral("fill"), colorText(color), m_stack.back().transform.mapRect(path.controlPointBounds()), color);
}

void RecordingContext::stroke(const BezierPath &path, const Color &color) {
    // The width appears only in the text; the bounds are those of the path, without the stroke's
    // thickness.
    record(QStringLiteral("stroke"), colorText(color) + QStringLiteral(" width ") + number(path.lineWidth()),
           m_stack.back().transform.mapRect(path.controlPointBounds()), color);
}

void RecordingContext::drawText(const QString &text, const GlyphFont &font, const Color &color, const QRectF &box, double dy) {
    record(QStringLiteral("text"),
           QStringLiteral("\"%1\" size %2 dy %3").arg(text, number(font.size), number(dy)),
           m_stack.back().transform.mapRect(box), color);
}

GraphicsStateSnapshot RecordingContext::snapshot() const { return m_stack.back(); }

QStringList RecordingContext::lines() const {
    QStringList result;
    for (const auto &c : m_commands)
        result << (c.detail.isEmpty() ? c.name : c.name + QLatin1Char(' ') + c.detail);
    return result;
}

} // namespace ondrix
