#pragma once
#include "OndrixWidgetKitExport.h"
#include <QString>
#include <optional>
#include "OndrixWidgetKit/Display/Runtime/View.h"

namespace ondrix::widgetui {

/// A symbol of the small set of system symbols the runtime draws itself, as
/// a template image (it takes its view's foreground colour); none for a name
/// it does not know. Known: "bookmark.fill".
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT std::optional<ViewImage> systemSymbol(const QString &name);

} // namespace ondrix::widgetui
