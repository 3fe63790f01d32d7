#pragma once
#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>

// Every piece of the shared artwork the widget uses, in one place. The
// artwork's images are not drawn yet: until they are, each function gives
// a transparent image of the size the artwork would give (the views lay out
// and tint exactly as they will), and the accent colour is the artwork's
// value written out here. Each function is to call the artwork itself.
namespace ondrix::widgetartwork {

/// The artwork's accent colour (to come from StyleKit::accentColor).
[[nodiscard]] QColor accentColor();

/// Whether the artwork has a named image (StyleKitImage from its raw value).
/// The widget uses "simpleDotOutline", "simpleDot", "simpleCheckboxDot" and "markAsDone".
[[nodiscard]] bool hasNamedImage(const QString &name);

/// A named image drawn into `size` points at `scale` pixels per point, its
/// 34 × 34 canvas filling the size (aspect fill, cropped to the size), and
/// tinted: every drawn pixel takes `tint` (source-atop). Exactly `size`
/// points large. (To come from StyleKitImage::image(size, colored, aspectFill).)
[[nodiscard]] QImage namedImage(const QString &name, QSizeF size, const QColor &tint, qreal scale);

/// The calendar-link image for a day of the month: 30 × 30 points at
/// `scale`, drawn anew at every call. (To come from StyleKit::imageOfCalendarLink.)
[[nodiscard]] QImage imageOfCalendarLink(double dayInMonth, qreal scale);

/// A new image of the same size in which every drawn pixel takes `tint`,
/// composed source-atop. (The artwork's image tinting; to be shared with it.)
[[nodiscard]] QImage coloredVariant(const QImage &image, const QColor &tint);

} // namespace ondrix::widgetartwork
