#pragma once
#include "OndrixWidgetKitExport.h"
#include <QImage>
#include <QSizeF>
#include "OndrixWidgetKit/Display/Runtime/Layout.h"
#include "OndrixWidgetKit/Display/Runtime/WidgetConfiguration.h"

namespace ondrix::widgetui {

/// One entry as the host shows it: the laid-out view and its picture.
struct ONDRIX_WIDGET_KIT_EXPORT RenderedWidget {
    LaidOutView tree;
    QImage image;
};

/// The corner radius widgets are shown with, in points.
constexpr qreal widgetCornerRadius = 20.0;

/// Builds the entry's view for the family (the family is set in a copy of
/// `environment`), lays it out in `size` points and paints it at `scale`.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT RenderedWidget renderEntry(const HostEntry &entry, WidgetFamily family, QSizeF size,
                                         EnvironmentValues environment, qreal scale);

} // namespace ondrix::widgetui
