#pragma once
#include "OndrixNoteTextExport.h"
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <functional>
#include <optional>
#include "Platform/Images/Image.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"

class QPainter;

// Drawing helpers shared by the attachment representations (sources only:
// this header brings in the graphics library).
namespace ondrix::attachmentdrawing {

[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QColor qColor(const platform::Color &color);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QFont qFont(const platform::Font &font);
/// A picture's pixel rectangle fitted into a box from its origin, keeping
/// its proportions, never larger than the pixel size.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QRectF fitted(QSizeF pixels, QRectF box);
/// The same, centred in the box.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QRectF fittedCentred(QSizeF pixels, QRectF box);
/// Renders `draw` into an image of the point size at the scale (at least
/// one pixel); none for a size that is not finite and positive.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<platform::Image> makeImage(double width, double height, double scale, bool flipped,
                                                       const std::function<void(QPainter &)> &draw);
/// A scale fit for rendering: finite and at least 1.0.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT double sanitizedScale(double scale);

} // namespace ondrix::attachmentdrawing
