#pragma once
#include "OndrixWidgetKitExport.h"
#include <QFont>
#include "OndrixWidgetKit/Display/Runtime/ViewStyle.h"

namespace ondrix::widgetui {

/// The font this machine draws a font request with. The system font is the
/// desktop's general font; a family that is not installed falls back to a
/// close relative ("Avenir Next" to Lato), else to the system font. Sizes
/// are in points, one point being one unscaled pixel; hinting is off so a
/// text keeps its proportions at every scale.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QFont resolvedFont(const FontSpec &spec);

} // namespace ondrix::widgetui
