/*
 * Carries out the drawing calls on a QPainter, sending each one to the innermost open transparency
 * layer or, with none open, to the painter it was given. Alpha, blend mode and clip count are
 * mirrored in `m_states`, which holds one base entry plus one per open save and one per open
 * layer, so pushes and pops there must stay in step with the painters. A layer is an offscreen
 * image with its own painter, composited onto its parent when it ends. The painter must outlive
 * the context, because the destructor still composites layers left open.
 */
#include "StyleKit/Graphics/PainterContext.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace ondrix {

// `painter` is declared after `image` so that it is destroyed first, as a QPainter must not
// outlive its device. `saveDepthAtBegin` is the depth below which restores inside the layer may
// not go.
struct PainterContext::Layer {
    QImage image;
    std::unique_ptr<QPainter> painter;
    int saveDepthAtBegin = 0;
};

namespace {

QColor toQColor(const Color &color) {
    QColor result;
    // NaN and infinite components become 0 and the rest are clamped, since setRgbF expects values
    // from 0 to 1.
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    result.setRgbF(static_cast<float>(unit(color.red())), static_cast<float>(unit(color.green())),
                   static_cast<float>(unit(color.blue())), static_cast<float>(unit(color.alpha())));
    return result;
}

QPainter::CompositionMode compositionMode(BlendMode mode) {
    switch (mode) {
    case BlendMode::normal: return QPainter::CompositionMode_SourceOver;
    case BlendMode::destinationOut: return QPainter::CompositionMode_DestinationOut;
    case BlendMode::sourceAtop: return QPainter::CompositionMode_SourceAtop;
    }
    return QPainter::CompositionMode_SourceOver;
}

} // namespace

PainterContext::PainterContext(QPainter &painter) : m_base(painter) {
    // The base entry is never popped, so `m_states.back()` is valid at all times. The painter's
    // transform and clip are kept as they come; its opacity, blend mode and hints are overwritten.
    m_states.push_back({});
    m_base.setOpacity(1.0);
    m_base.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_base.setRenderHint(QPainter::Antialiasing, true);
    m_base.setRenderHint(QPainter::TextAntialiasing, true);
}

PainterContext::~PainterContext() {
    while (!m_layers.empty())
        endTransparencyLayer();
}

// Replaces any transform the painter had. With height 20 and scale 2, canvas y 0 becomes (20 - 0)
// * 2 = 40, the bottom edge in pixels, and canvas y 20 becomes 0, the top.
void PainterContext::prepareCanvas(QPainter &painter, double canvasHeight, double scale, bool flipped) {
    painter.resetTransform();
    painter.scale(scale, scale);
    if (!flipped) {
        painter.translate(0, canvasHeight);
        painter.scale(1, -1);
    }
}

QPainter &PainterContext::painter() const {
    return m_layers.empty() ? m_base : *m_layers.back()->painter;
}

void PainterContext::saveGState() {
    painter().save();
    m_states.push_back(m_states.back());
    ++m_saveDepth;
}

void PainterContext::restoreGState() {
    // Inside a layer, only saves made in that layer can be undone. After save, begin layer,
    // restore, both depth and floor are 1 and the restore is ignored; otherwise it would pop the
    // layer's own state entry.
    const int floor = m_layers.empty() ? 0 : m_layers.back()->saveDepthAtBegin;
    if (m_saveDepth <= floor)
        return;  // an unmatched restore changes nothing
    painter().restore();
    m_states.pop_back();
    --m_saveDepth;
}

void PainterContext::translate(double tx, double ty) { painter().translate(tx, ty); }

void PainterContext::rotate(double radians) {
    // QPainter turns clockwise in y-down degrees; on the y-up canvas the
    // mirrored axis makes a positive angle turn counter-clockwise as wanted.
    painter().rotate(radians * 180.0 / 3.141592653589793);
}

void PainterContext::scale(double sx, double sy) { painter().scale(sx, sy); }

void PainterContext::setAlpha(double alpha) {
    // NaN is tested first because std::clamp would pass it through.
    const double clamped = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    m_states.back().alpha = clamped;
    painter().setOpacity(clamped);
}

void PainterContext::setBlendMode(BlendMode mode) {
    m_states.back().blendMode = mode;
    painter().setCompositionMode(compositionMode(mode));
}

void PainterContext::beginTransparencyLayer() {
    QPainter &parent = painter();
    const QPaintDevice *device = parent.device();
    const int width = device ? std::max(device->width(), 1) : 1;
    const int height = device ? std::max(device->height(), 1) : 1;
    auto layer = std::make_unique<Layer>();
    layer->image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    // Copying the resolution gives `drawText` the same logical DPI inside the layer as on the
    // parent image.
    if (const auto *image = dynamic_cast<const QImage *>(device)) {
        layer->image.setDotsPerMeterX(image->dotsPerMeterX());
        layer->image.setDotsPerMeterY(image->dotsPerMeterY());
    }
    layer->image.fill(Qt::transparent);
    layer->painter = std::make_unique<QPainter>(&layer->image);
    layer->painter->setRenderHints(parent.renderHints());
    // The layer shares the parent's pixel grid and transform, so drawing lands where it would have
    // without the layer. The parent's clip isn't copied; it applies at the composite.
    layer->painter->setWorldTransform(parent.worldTransform());
    layer->saveDepthAtBegin = m_saveDepth;
    m_layers.push_back(std::move(layer));
    // The clip count carries on from the parent, while alpha and blend mode start afresh.
    State inside = m_states.back();
    inside.alpha = 1.0;
    inside.blendMode = BlendMode::normal;
    m_states.push_back(inside);
}

void PainterContext::endTransparencyLayer() {
    if (m_layers.empty())
        return;
    // Drop any saves left open inside the layer with it.
    while (m_saveDepth > m_layers.back()->saveDepthAtBegin) {
        // The painter's save stack and `m_states` are unwound together, one entry of each per open
        // save.
        m_layers.back()->painter->restore();
        m_states.pop_back();
        --m_saveDepth;
    }
    // The layer leaves the stack before `painter()` is called below, so that call returns the
    // parent. Holding it here keeps the image alive until it has been drawn.
    std::unique_ptr<Layer> layer = std::move(m_layers.back());
    m_layers.pop_back();
    layer->painter->end();
    // This is the entry pushed when the layer began, now on top because the inner saves are gone.
    m_states.pop_back();
    // The parent still holds the alpha, blend mode and clip of the moment the
    // layer began: the composite is drawn with exactly those.
    QPainter &parent = painter();
    // The layer's pixels are already in device coordinates, so the parent's transform must be off
    // or it would apply twice. The save and restore put it back.
    parent.save();
    parent.resetTransform();
    parent.drawImage(QPointF(0, 0), layer->image);
    parent.restore();
}

void PainterContext::clip(const BezierPath &path) {
    painter().setClipPath(path.toPainterPath(), Qt::IntersectClip);
    ++m_states.back().clipCount;
}

void PainterContext::fill(const BezierPath &path, const Color &color) {
    QPainter &p = painter();
    p.fillPath(path.toPainterPath(), toQColor(color));
}

void PainterContext::stroke(const BezierPath &path, const Color &color) {
    QPainter &p = painter();
    QPen pen(toQColor(color));
    const double width = path.lineWidth();
    pen.setWidthF(std::isfinite(width) && width > 0 ? width : 0.0);
    // A zero, negative or NaN width gives a cosmetic pen, a hairline whose thickness ignores the
    // transform.
    pen.setCosmetic(!(width > 0));
    switch (path.lineCap()) {
    case LineCap::butt: pen.setCapStyle(Qt::FlatCap); break;
    case LineCap::round: pen.setCapStyle(Qt::RoundCap); break;
    case LineCap::square: pen.setCapStyle(Qt::SquareCap); break;
    }
    switch (path.lineJoin()) {
    // A miter over the limit becomes a bevel, as SVG's miter join does.
    case LineJoin::miter: pen.setJoinStyle(Qt::SvgMiterJoin); break;
    case LineJoin::round: pen.setJoinStyle(Qt::RoundJoin); break;
    case LineJoin::bevel: pen.setJoinStyle(Qt::BevelJoin); break;
    }
    pen.setMiterLimit(path.miterLimit());
    if (!path.lineDash().empty()) {
        // Dash lengths are given in user units; the pen counts them in line
        // widths (a cosmetic pen: in pixels, the thinnest line's width).
        const double unit = pen.isCosmetic() ? 1.0 : pen.widthF();
        // With line width 2, dashes of 6 and 3 become 3 and 1.5. A single dash of 4 becomes 2 and
        // is doubled to 2, 2, as Qt needs an even count. Negative lengths count as 0.
        QList<qreal> pattern;
        for (double length : path.lineDash())
            pattern.append(std::max(length, 0.0) / unit);
        if (pattern.size() % 2 != 0)
            pattern.append(pattern);  // an odd list repeats, on and off swapping
        pen.setDashPattern(pattern);
        pen.setDashOffset(path.lineDashPhase() / unit);
    }
    p.strokePath(path.toPainterPath(), pen);
}

void PainterContext::drawText(const QString &text, const GlyphFont &font, const Color &color, const QRectF &box, double dy) {
    // Written as negated comparisons so that NaN sides are turned away too.
    if (text.isEmpty() || !(box.width() > 0) || !(box.height() > 0))
        return;
    QPainter &p = painter();
    // Font sizes are canvas units; the device's resolution would otherwise
    // turn points into more pixels than the canvas has.
    QFont qfont = font.resolved();
    // This replaces the size set by `resolved()`. At 96 DPI a size of 12 becomes 12 * 72 / 96 = 9
    // points, which is 12 pixels before the canvas transform.
    const int dpi = p.device() ? p.device()->logicalDpiY() : 72;
    qfont.setPointSizeF(std::max(font.size, 0.01) * 72.0 / (dpi > 0 ? dpi : 72));

    QTextLayout layout(text, qfont, p.device());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // `height` is both the y of the next line and, after the loop, the total used for centring. A
    // line needs its width before its height can be read or the next line created.
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();

    // On the y-up canvas the text's top edge is the rectangle's upper y.
    const double top = box.y() + (box.height() - height) / 2 + height + dy;
    // For example, text 12 high in a box 20 high at y 0 with `dy` 1 has its top at 4 + 12 + 1 = 17
    // and runs down to 5. The save goes straight to the painter, so the clip and flip don't show
    // in `snapshot()`.
    p.save();
    // The box is in canvas coordinates, so the clip must be set before the move and flip.
    p.setClipRect(box, Qt::IntersectClip);
    p.translate(box.x(), top);
    // Text layout runs y down; this turns the glyphs upright on the y-up canvas.
    p.scale(1, -1);
    p.setPen(toQColor(color));
    layout.draw(&p, QPointF(0, 0));
    p.restore();
}

GraphicsStateSnapshot PainterContext::snapshot() const {
    const State &state = m_states.back();
    return {painter().worldTransform(), state.alpha, state.blendMode, state.clipCount, m_saveDepth,
            static_cast<int>(m_layers.size())};
}

} // namespace ondrix
