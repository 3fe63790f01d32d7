#pragma once
#include "OndrixWidgetKitExport.h"
#include <QSizeF>
#include <QString>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The sizes a widget comes in.
enum class WidgetFamily { systemSmall, systemMedium, systemLarge };

/// "small", "medium", "large": the names the host's command line takes.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QString rawValue(WidgetFamily family);
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT std::optional<WidgetFamily> fromRawValue(std::type_identity<WidgetFamily>, const QString &rawValue);

/// The size in points the host gives a widget of the family.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QSizeF displaySize(WidgetFamily family);

/// What the host tells a provider about the widget it asks for.
struct ONDRIX_WIDGET_KIT_EXPORT TimelineProviderContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    QSizeF displaySize;
    bool isPreview = false;
};

} // namespace ondrix
