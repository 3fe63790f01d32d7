/*
 * Paints a laid-out tree by walking it parent first, so a background lies beneath what it wraps
 * and later siblings cover earlier ones. Only backgrounds, texts and images put ink down; the
 * other kinds just lead on to their children. Frames, line breaks and widths are taken as the
 * layout settled them, while colours are resolved against the environment's appearance during the
 * walk. renderImage prepares an image and a rounded clip, then goes through render like any other
 * caller.
 */
#include "OndrixWidgetKit/Display/Runtime/Renderer.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include "OndrixWidgetKit/Display/Runtime/EnvironmentValues.h"
#include "OndrixWidgetKit/Display/Runtime/FontResolution.h"
#include "OndrixWidgetKit/Display/Runtime/Layout.h"

namespace ondrix::widgetui {

namespace {

QColor foregroundOf(const ViewNode &node, const EnvironmentValues &environment) {
    return node.foreground.value_or(ViewColor::primary()).resolved(environment.appearance);
}

/// A symbol's ink in one colour: every drawn pixel keeps its coverage and
/// takes the colour.
QImage inColor(const QImage &image, const QColor &color) {
    // SourceIn needs an alpha channel to work on, whatever format the image came in.
    QImage colored = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&colored);
    // SourceIn keeps the alpha already there and replaces the colour, so a half-covered edge pixel
    // stays half covered.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), colored.deviceIndependentSize()), color);
    return colored;
}

void drawText(const LaidOutView &view, QPainter &painter, const EnvironmentValues &environment) {
    const ViewNode &node = view.view();
    // Has to be the font the text was measured with, or the stored line widths would not match
    // what is drawn.
    painter.setFont(resolvedFont(node.font));
    painter.setPen(foregroundOf(node, environment));
    const TextLines &text = view.text;
    for (qsizetype index = 0; index < text.lines.size(); ++index) {
        const double lineWidth = text.lineWidths.at(index);
        double x = view.frame.left();
        if (node.textAlignment == TextAlignment::center)
            x += (view.frame.width() - lineWidth) / 2.0;
        else if (node.textAlignment == TextAlignment::trailing)
            x += view.frame.width() - lineWidth;
        // drawText expects the baseline, not the top: with an ascent of 12 and lines of 16, the
        // second line of a text at 100 sits at 128.
        const double baseline = view.frame.top() + text.ascent + text.lineHeight * double(index);
        painter.drawText(QPointF(x, baseline), text.lines.at(index));
    }
}

void drawImage(const LaidOutView &view, QPainter &painter, const EnvironmentValues &environment, qreal scale) {
    const ViewNode &node = view.view();
    if (!node.image.draw || view.frame.isEmpty())
        return;
    QImage image = node.image.draw(view.frame.size(), scale);
    if (image.isNull())
        return;
    if (node.image.isTemplate)
        image = inColor(image, foregroundOf(node, environment));
    // Drawing into the frame scales the picture to it, whatever pixel size the draw function
    // rounded to.
    painter.drawImage(view.frame, image);
}

void renderNode(const LaidOutView &view, QPainter &painter, const EnvironmentValues &environment, qreal scale) {
    const ViewNode &node = view.view();
    switch (node.kind) {
    case ViewNode::Kind::background:
        painter.fillRect(view.frame, node.color.resolved(environment.appearance));
        break;
    case ViewNode::Kind::text: drawText(view, painter, environment); break;
    case ViewNode::Kind::image: drawImage(view, painter, environment, scale); break;
    default: break;
    }
    for (const LaidOutView &child : view.children)
        renderNode(child, painter, environment, scale);
}

} // namespace

void render(const LaidOutView &root, QPainter &painter, const EnvironmentValues &environment, qreal scale) {
    // Keeps the hints, font and pen set during the walk from leaking into the caller's painter.
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    renderNode(root, painter, environment, scale);
    painter.restore();
}

QImage renderImage(const LaidOutView &root, QSizeF size, const EnvironmentValues &environment, qreal scale,
                   qreal cornerRadius) {
    // Rounds up so a fractional edge is not cut off: 10.5 points at a scale of 1.5 are 15.75,
    // hence 16 pixels.
    const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so that its coordinates are points.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), size), cornerRadius, cornerRadius);
    painter.setClipPath(outline);
    render(root, painter, environment, scale);
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}

} // namespace ondrix::widgetui
