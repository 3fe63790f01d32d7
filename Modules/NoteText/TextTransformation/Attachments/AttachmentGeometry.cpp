/*
 * Computes where a picture lands in a box and bounds the rendering scale; fittedCentred moves the
 * rectangle that fitted has sized.
 */
#include "TextTransformation/Attachments/AttachmentGeometry.h"

#include <algorithm>
#include <cmath>

namespace ondrix::attachmentdrawing {

QRectF fitted(QSizeF pixels, QRectF box) {
    if (pixels.width() <= 0 || pixels.height() <= 0)
        return QRectF(box.topLeft(), QSizeF(0, 0));
    const double scale = std::min({box.width() / pixels.width(), box.height() / pixels.height(), 1.0});
    return QRectF(box.topLeft(), pixels * scale);
}

QRectF fittedCentred(QSizeF pixels, QRectF box) {
    QRectF rect = fitted(pixels, box);
    rect.moveCenter(box.center());
    return rect;
}

// NaN, infinity and 0.5 all give 1.0, while 20 is capped at 16.
double sanitizedScale(double scale) {
    return std::isfinite(scale) && scale > 1.0 ? std::min(scale, 16.0) : 1.0;
}

} // namespace ondrix::attachmentdrawing
