#pragma once
#include <QRectF>
#include <QString>
#include <optional>

namespace ondrix {

/// How an image's canvas is fitted into a requested size.
enum class ResizingBehavior { aspectFit, aspectFill, stretch, center };

/// "aspectFit", "aspectFill", "stretch", "center": the text image cache keys use.
[[nodiscard]] QString rawValue(ResizingBehavior behavior);
[[nodiscard]] std::optional<ResizingBehavior> resizingBehaviorFromRawValue(const QString &rawValue);

/// The rectangle the canvas rectangle is drawn into inside `target`: scaled
/// by the behaviour, centred in the target, then rounded outward to whole
/// points (a rectangle without area becomes the zero rectangle).
[[nodiscard]] QRectF resizedRect(ResizingBehavior behavior, const QRectF &canvas, const QRectF &target);

/// Origin rounded down, far edges rounded up; no area gives the zero rectangle.
[[nodiscard]] QRectF integralRect(const QRectF &rect);

} // namespace ondrix
