#pragma once
#include "StyleKitExport.h"
#include <QRectF>
#include <QString>
#include <optional>

namespace ondrix {

/// How an image's canvas is fitted into a requested size.
enum class ResizingBehavior { aspectFit, aspectFill, stretch, center };

/// "aspectFit", "aspectFill", "stretch", "center": the text image cache keys use.
[[nodiscard]] STYLE_KIT_EXPORT QString rawValue(ResizingBehavior behavior);
[[nodiscard]] STYLE_KIT_EXPORT std::optional<ResizingBehavior> resizingBehaviorFromRawValue(const QString &rawValue);

/// The rectangle the canvas rectangle is drawn into inside `target`: scaled
/// by the behaviour, centred in the target, then rounded outward to whole
/// points (a rectangle without area becomes the zero rectangle).
[[nodiscard]] STYLE_KIT_EXPORT QRectF resizedRect(ResizingBehavior behavior, const QRectF &canvas, const QRectF &target);

/// Origin rounded down, far edges rounded up; no area gives the zero rectangle.
[[nodiscard]] STYLE_KIT_EXPORT QRectF integralRect(const QRectF &rect);

} // namespace ondrix
