#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include "Platform/Images/Image.h"
#include "Platform/Images/QtImage.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"
#include "TextTransformation/Attachments/AttachmentGeometry.h"

// Drawing helpers shared by the attachment painting and the editor (sources
// built against the graphics library only: this header brings it in, and
// the note text library itself never links it).
namespace ondrix::attachmentdrawing {

[[nodiscard]] inline QColor qColor(const platform::Color &color) {
    return QColor::fromRgbF(float(color.red()), float(color.green()), float(color.blue()), float(color.alpha()));
}

[[nodiscard]] inline QFont qFont(const platform::Font &font) {
    QFont result;
    if (!font.isSystemFont())
        result.setFamily(font.family());
    if (font.pointSize() > 0 && std::isfinite(font.pointSize()))
        result.setPointSizeF(font.pointSize());
    result.setBold(font.traits().testFlag(platform::FontTrait::bold) || font.weight() >= platform::Font::boldWeight);
    result.setItalic(font.traits().testFlag(platform::FontTrait::italic));
    return result;
}

/// Renders `draw` into an image of the point size at the scale (at least
/// one pixel); none for a size that is not finite and positive.
[[nodiscard]] inline std::optional<platform::Image> makeImage(double width, double height, double scale, bool flipped,
                                                              const std::function<void(QPainter &)> &draw) {
    if (!(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0 && width * height < 1e8))
        return std::nullopt;
    const int pixelWidth = std::max(1, int(std::ceil(width * scale)));
    const int pixelHeight = std::max(1, int(std::ceil(height * scale)));
    QImage image(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        draw(painter);
    }
    if (!flipped)
        image = image.mirrored(false, true);
    image.setDevicePixelRatio(scale);
    return platform::Image(image);
}

} // namespace ondrix::attachmentdrawing
