#pragma once
#include "OndrixNoteTextExport.h"
#include <QRectF>
#include <QSizeF>

// The geometry the attachment representations share, without the graphics
// library.
namespace ondrix::attachmentdrawing {

/// A picture's pixel rectangle fitted into a box from its origin, keeping
/// its proportions, never larger than the pixel size.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QRectF fitted(QSizeF pixels, QRectF box);
/// The same, centred in the box.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QRectF fittedCentred(QSizeF pixels, QRectF box);
/// A scale fit for rendering: finite and at least 1.0.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT double sanitizedScale(double scale);

} // namespace ondrix::attachmentdrawing
