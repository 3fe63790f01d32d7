#pragma once
#include "OndrixWidgetKit/Display/Runtime/View.h"

// The widget's own assets: colours and images it names, made once per process.
namespace ondrix::widgetassets {

/// The colour asset "NoteBackground", with a light and a dark variant.
[[nodiscard]] const widgetui::ViewColor &noteBackground();
/// The image asset "OndrixMacIcon", the application's icon.
[[nodiscard]] const widgetui::ViewImage &applicationIcon();
/// The artwork's accent colour as a view colour.
[[nodiscard]] const widgetui::ViewColor &styleKitAccentColor();

} // namespace ondrix::widgetassets
