#pragma once
#include "OndrixWidgetKitExport.h"
#include <QString>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The kinds of widget the model knows; each picks the kind string of a
/// widget configuration. The extension builds only `upcoming`.
enum class WidgetKind { upcoming, note, project };

/// "upcoming", "note", "project".
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QString rawValue(WidgetKind kind);
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT std::optional<WidgetKind> fromRawValue(std::type_identity<WidgetKind>, const QString &rawValue);

/// "com.tarvelo.ondrix.widget." followed by the raw value.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT QString kindString(WidgetKind kind);

} // namespace ondrix
