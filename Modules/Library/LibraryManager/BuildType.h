#pragma once
#include "OndrixLibraryExport.h"
#include <QtGlobal>
#include <optional>
#include <type_traits>

namespace ondrix {

/// How a deliverable was built.
enum class BuildType : qint16 { debug = 0, release = 1 };

[[nodiscard]] ONDRIX_LIBRARY_EXPORT qint16 rawValue(BuildType type);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<BuildType> fromRawValue(std::type_identity<BuildType>, qint16 rawValue);

/// The framework's own build type.
inline constexpr BuildType foundationBuildType = BuildType::release;

} // namespace ondrix
