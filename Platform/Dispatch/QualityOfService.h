#pragma once
#include "OndrixPlatformExport.h"
#include <optional>

namespace platform {

/// How urgent work is, for queues and operations. The raw values are fixed:
/// callers store and compare them (user-initiated is 25).
enum class QualityOfService {
    userInteractive = 0x21,
    userInitiated = 0x19,
    utility = 0x11,
    background = 0x09,
    default_ = -1,   // "default": unspecified, between user-initiated and utility
};

[[nodiscard]] ONDRIX_PLATFORM_EXPORT int rawValue(QualityOfService qualityOfService);
template <typename T> ONDRIX_PLATFORM_EXPORT std::optional<T> fromRawValue(int rawValue);
template <> ONDRIX_PLATFORM_EXPORT std::optional<QualityOfService> fromRawValue<QualityOfService>(int rawValue);

/// Orders the classes from least (0) to most urgent (4); `default_` sits in
/// the middle.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT int urgencyRank(QualityOfService qualityOfService);

} // namespace platform
