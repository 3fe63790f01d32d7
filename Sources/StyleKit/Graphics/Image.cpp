/*
 * Replays a stored drawing handler to make pixels or to draw into another context. `draw` maps the
 * image's own coordinates onto the destination in the thread's current context, while `render` and
 * `renderInto` set up a painter, make a context current and call the handler directly. Variants
 * and resized images wrap a copy of the original in a new handler and go back through `draw`.
 */
#include "StyleKit/Graphics/Image.h"

#include <QImage>
#include <QPainter>
#include <cmath>

#include "StyleKit/Graphics/PainterContext.h"

namespace ondrix {

Image::Image(QSizeF size, bool flipped, DrawingHandler handler)
    : m_size(size), m_flipped(flipped), m_handler(std::move(handler)) {}

ImagePtr Image::withSize(QSizeF size, bool flipped, DrawingHandler handler) {
    return ImagePtr(new Image(size, flipped, std::move(handler)));
}

bool Image::draw(const QRectF &destination) const {
    GraphicsContext *context = GraphicsContext::current();
    if (!context || !m_handler)
        return false;
    context->saveGState();
    context->translate(destination.x(), destination.y());
    // A zero side would divide by zero, so such an image is drawn unscaled.
    if (m_size.width() != 0 && m_size.height() != 0)
        context->scale(destination.width() / m_size.width(), destination.height() / m_size.height());
    // Maps y to height - y: in a 20-high image, a handler's y of 5 lands at 15.
    if (m_flipped) {
        context->translate(0, m_size.height());
        context->scale(1, -1);
    }
    const bool drew = m_handler(QRectF(QPointF(0, 0), m_size));
    context->restoreGState();
    return drew;
}

QImage Image::render(double scale) const {
    // The small subtraction keeps rounding noise from adding a pixel: 110 * 1.1 comes out just
    // above 121 and would otherwise round up to 122. Real fractions still round up, as 10.5 does
    // to 11.
    const int width = std::max(0, static_cast<int>(std::ceil(m_size.width() * scale - 1e-9)));
    const int height = std::max(0, static_cast<int>(std::ceil(m_size.height() * scale - 1e-9)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (width > 0 && height > 0)
        renderInto(image, scale);
    return image;
}

bool Image::renderInto(QImage &target, double scale) const {
    if (!m_handler || target.isNull())
        return false;
    QPainter painter(&target);
    PainterContext::prepareCanvas(painter, m_size.height(), scale, m_flipped);
    // Locals end in reverse order: the context stops being current, then closes open layers, then
    // the painter ends.
    PainterContext context(painter);
    CurrentGraphicsContext current(context);
    return m_handler(QRectF(QPointF(0, 0), m_size));
}

ImagePtr Image::resized(QSizeF size) const {
    // A copy of this image's description, as in `coloredVariant`.
    const Image original(m_size, m_flipped, m_handler);
    return withSize(size, m_flipped, [original](const QRectF &destination) { return original.draw(destination); });
}

ImagePtr Image::coloredVariant(const Color &color, CompositingOperation operation) const {
    // The handler keeps a copy of this image's description, not a pointer to
    // it, so the variant outlives the original.
    const Image original(m_size, m_flipped, m_handler);
    const BlendMode mode = operation == CompositingOperation::sourceAtop      ? BlendMode::sourceAtop
                           : operation == CompositingOperation::destinationOut ? BlendMode::destinationOut
                                                                                : BlendMode::normal;
    // Made unflipped, since `original.draw` applies the original's own flip.
    return withSize(m_size, false, [original, color, mode](const QRectF &bounds) {
        GraphicsContext *context = GraphicsContext::current();
        if (!context)
            return false;
        context->saveGState();
        context->beginTransparencyLayer();
        original.draw(bounds);
        // The image is drawn first so that the fill blends against its alpha; the mode lapses with
        // the layer's state.
        context->setBlendMode(mode);
        context->fill(BezierPath::rect(bounds), color);
        context->endTransparencyLayer();
        context->restoreGState();
        return true;
    });
}

} // namespace ondrix
