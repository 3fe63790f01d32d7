#pragma once
#include "StyleKitExport.h"
#include <QSizeF>
#include <functional>
#include <memory>

#include "StyleKit/Graphics/GraphicsContext.h"

class QImage;

namespace ondrix {

class Image;
using ImagePtr = std::shared_ptr<Image>;

/// The platform's compositing operations by their raw values, as callers
/// pass them to `Image::coloredVariant`.
enum class CompositingOperation { sourceOver = 2, sourceAtop = 5, destinationOut = 8 };

/// An image of a fixed size in points whose content is a drawing handler,
/// replayed whenever pixels are wanted, so it stays sharp at every scale.
/// Images are shared by pointer: callers rely on getting the same object back
/// from the caches.
class STYLE_KIT_EXPORT Image {
public:
    /// Receives the destination rectangle in the image's own coordinates and
    /// draws into the current graphics context; returns whether it drew.
    using DrawingHandler = std::function<bool(const QRectF &destination)>;

    static ImagePtr withSize(QSizeF size, bool flipped, DrawingHandler handler);

    [[nodiscard]] QSizeF size() const { return m_size; }
    [[nodiscard]] bool isFlipped() const { return m_flipped; }
    [[nodiscard]] bool isTemplate() const { return m_template; }
    void setTemplate(bool isTemplate) { m_template = isTemplate; }

    /// Draws the image into `destination` (y-up canvas units) of the current
    /// graphics context; false when there is none or the handler failed.
    bool draw(const QRectF &destination) const;
    /// The image's pixels at `scale` pixels per point on a transparent
    /// background (premultiplied ARGB).
    [[nodiscard]] QImage render(double scale = 1.0) const;
    /// Paints the image over what `target` holds, filling it at `scale`.
    bool renderInto(QImage &target, double scale) const;

    /// A new image of the same size: this image composited with `color` by
    /// `operation` inside a layer of its own, so source-atop paints exactly
    /// the image's drawn area in the colour.
    [[nodiscard]] ImagePtr coloredVariant(const Color &color, CompositingOperation operation) const;
    /// A new image of `size` that draws this one scaled to fill it.
    [[nodiscard]] ImagePtr resized(QSizeF size) const;

private:
    Image(QSizeF size, bool flipped, DrawingHandler handler);

    QSizeF m_size;
    bool m_flipped = false;
    bool m_template = false;
    DrawingHandler m_handler;
};

} // namespace ondrix
