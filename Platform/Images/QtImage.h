#pragma once
#include <QImage>
#include <memory>
#include "Platform/Images/Image.h"

// The conversions between `platform::Image` and the toolkit's image. Only
// code built against the graphics library includes this header (drawing
// code, the images module and the modules that decode pictures).

namespace platform {

inline Image::Image(const QImage &image) : Image() {
    if (!image.isNull())
        setPixels(std::make_shared<const QImage>(image), image.width(), image.height());
}

inline QImage Image::qImage() const {
    const auto *image = static_cast<const QImage *>(pixels());
    return image ? *image : QImage();
}

} // namespace platform
