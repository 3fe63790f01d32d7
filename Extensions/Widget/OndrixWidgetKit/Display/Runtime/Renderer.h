#pragma once
#include "OndrixWidgetKitExport.h"
#include <QImage>
#include <QSizeF>

class QPainter;

namespace ondrix::widgetui {

class EnvironmentValues;
struct LaidOutView;

/// Paints a laid-out tree; the painter's unit is the point. Images are drawn
/// at `scale` pixels per point.
ONDRIX_WIDGET_KIT_EXPORT void render(const LaidOutView &root, QPainter &painter, const EnvironmentValues &environment, qreal scale);

/// The tree painted into a transparent image of `size` points at `scale`
/// pixels per point (its device pixel ratio), inside a rounded rectangle of
/// `cornerRadius` points as widgets are shown.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QImage renderImage(const LaidOutView &root, QSizeF size, const EnvironmentValues &environment,
                                 qreal scale, qreal cornerRadius);

} // namespace ondrix::widgetui
