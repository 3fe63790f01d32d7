#pragma once
#include "OndrixWidgetKitExport.h"

namespace ondrix::widgetui {

struct WidgetConfiguration;

/// The widget program's entry, the host of one widget:
///
///   (no command)                  a window with the widget in each of its families,
///                                 refreshed as its timeline says; clicks open links
///   --render FAMILY --out FILE    writes what the widget shows now in one family
///                                 ("small", "medium", "large") to a PNG image
///
/// Options: --filter N (the configuration's filter), --placeholder (render the
/// placeholder), --now DATE (ISO 8601, or a local "yyyy-MM-dd HH:mm"; the clock
/// runs on from there), --time-zone ZONE, --locale ID, --appearance light|dark,
/// --scale S (pixels per point of a rendered image).
///
/// `makeConfiguration` is called once the options are applied (time zone,
/// locale and clock), so the widget's provider sees them. Returns the
/// process's exit code.
ONDRIX_WIDGET_KIT_EXPORT int widgetMain(WidgetConfiguration (*makeConfiguration)(), int argc, char **argv);

} // namespace ondrix::widgetui
