#pragma once
#include "OndrixWidgetKitExport.h"
#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>

// Every piece of the shared artwork the widget uses, in one place: the
// views take Qt images and colours, the artwork speaks its own image and
// colour types, and this is where the two meet.
namespace ondrix::widgetartwork {

/// The artwork's accent colour.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QColor accentColor();

/// Whether the artwork has a named image.
/// The widget uses "simpleDotOutline", "simpleDot", "simpleCheckboxDot" and "markAsDone".
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT bool hasNamedImage(const QString &name);

/// A named image drawn into `size` points at `scale` pixels per point, its
/// 34 × 34 canvas filling the size (aspect fill, cropped to the size), and
/// tinted: every drawn pixel takes `tint` (source-atop). Exactly `size`
/// points large.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QImage namedImage(const QString &name, QSizeF size, const QColor &tint, qreal scale);

/// The calendar-link image for a day of the month: 30 × 30 points at
/// `scale`, drawn anew at every call.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QImage imageOfCalendarLink(double dayInMonth, qreal scale);

/// A new image of the same size in which every drawn pixel takes `tint`,
/// composed source-atop.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QImage coloredVariant(const QImage &image, const QColor &tint);

} // namespace ondrix::widgetartwork
