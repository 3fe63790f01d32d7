#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dates/Date.h"

namespace platform {

/// A span of time from `start`, `duration` seconds long (the end is excluded
/// when the span stands for a calendar unit: a day runs up to the next day's start).
struct ONDRIX_PLATFORM_EXPORT DateInterval {
    Date start;
    TimeInterval duration = 0.0;

    [[nodiscard]] constexpr Date end() const { return start.addingTimeInterval(duration); }
    [[nodiscard]] constexpr bool contains(Date date) const { return date >= start && date < end(); }

    friend constexpr bool operator==(const DateInterval &, const DateInterval &) = default;
};

} // namespace platform
