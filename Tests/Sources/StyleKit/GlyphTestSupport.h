#pragma once
#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

#include "StyleKit/StyleKit.h"

namespace glyphtest {

/// Renders the draw method reached by `messageName` with `arguments` on its
/// canvas at `scale` pixels per point, over `background` (transparent when
/// not given). Canvas coordinates are y-up.
QImage renderMethod(const ondrix::StyleKit::MethodInfo &method, const ondrix::MessageArguments &arguments,
                    double scale, std::optional<QColor> background = std::nullopt);
/// The pixel under the canvas point (x, y) of an image rendered at `scale`
/// for a canvas `canvasHeight` high.
QColor pixelAt(const QImage &image, double x, double y, double scale, double canvasHeight);
/// Default arguments for a method: 1 for numbers, "12" for texts, the accent
/// colour, true.
ondrix::MessageArguments defaultArguments(const ondrix::StyleKit::MethodInfo &method);
const ondrix::StyleKit::MethodInfo *methodNamed(const QString &name);
/// Parses a whitespace-separated argument list against the method's kinds:
/// numbers ("nan", "inf" allowed), palette colour names or "clear", quoted texts, true/false.
std::optional<ondrix::MessageArguments> parseArguments(const ondrix::StyleKit::MethodInfo &method, const QStringList &tokens);
/// The box of pixels with alpha above `threshold`, in canvas coordinates, or empty.
QRectF inkBounds(const QImage &image, double scale, double canvasHeight, int threshold = 0);
QString sourcePath(const QString &relative);

} // namespace glyphtest
