#pragma once
#include <QString>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The kinds of widget the model knows; each picks the kind string of a
/// widget configuration. The extension builds only `upcoming`.
enum class WidgetKind { upcoming, note, project };

/// "upcoming", "note", "project".
[[nodiscard]] QString rawValue(WidgetKind kind);
[[nodiscard]] std::optional<WidgetKind> fromRawValue(std::type_identity<WidgetKind>, const QString &rawValue);

/// "com.tarvelo.ondrix.widget." followed by the raw value.
[[nodiscard]] QString kindString(WidgetKind kind);

} // namespace ondrix
