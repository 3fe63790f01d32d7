#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The operating-system family of a device.
enum class DevicePlatform { macOS, iOS, tvOS, watchOS, web, android, other };

/// The case name: "macOS", "iOS", …
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(DevicePlatform platform);
/// Exactly the case names, case-sensitively.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<DevicePlatform> fromRawValue(std::type_identity<DevicePlatform>, const QString &rawValue);

} // namespace ondrix
