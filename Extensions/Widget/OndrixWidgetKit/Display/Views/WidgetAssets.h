#pragma once
#include "OndrixWidgetKitExport.h"
#include "OndrixWidgetKit/Display/Runtime/View.h"

// The widget's own assets: colours and images it names, made once per process.
namespace ondrix::widgetassets {

/// The colour asset "NoteBackground", with a light and a dark variant.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT const widgetui::ViewColor &noteBackground();
/// The image asset "OndrixMacIcon", the application's icon.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT const widgetui::ViewImage &applicationIcon();
/// The artwork's accent colour as a view colour.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT const widgetui::ViewColor &styleKitAccentColor();

} // namespace ondrix::widgetassets
