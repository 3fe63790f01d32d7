#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dates/TimeZone.h"
#include <QFlags>
#include <optional>

namespace platform {

/// The units of a calendar. The bit values are the original platform's, so
/// stored unit sets keep their meaning.
enum class CalendarComponent : quint32 {
    era = 1u << 1,
    year = 1u << 2,
    month = 1u << 3,
    day = 1u << 4,
    hour = 1u << 5,
    minute = 1u << 6,
    second = 1u << 7,
    weekday = 1u << 9,
    weekdayOrdinal = 1u << 10,
    quarter = 1u << 11,
    weekOfMonth = 1u << 12,
    weekOfYear = 1u << 13,
    yearForWeekOfYear = 1u << 14,
    nanosecond = 1u << 15,
    timeZone = 1u << 21,
};
Q_DECLARE_FLAGS(CalendarComponents, CalendarComponent)
Q_DECLARE_OPERATORS_FOR_FLAGS(CalendarComponents)

/// Calendar fields, each present or not: a date broken down by a calendar,
/// the parts to build a date from, or the amounts to add to one.
/// Weekdays count from 1 (Sunday) to 7 (Saturday); months from 1.
struct ONDRIX_PLATFORM_EXPORT DateComponents {
    std::optional<int> era = std::nullopt;
    std::optional<int> year = std::nullopt;
    std::optional<int> month = std::nullopt;
    std::optional<int> day = std::nullopt;
    std::optional<int> hour = std::nullopt;
    std::optional<int> minute = std::nullopt;
    std::optional<int> second = std::nullopt;
    std::optional<int> nanosecond = std::nullopt;
    std::optional<int> weekday = std::nullopt;
    std::optional<int> weekdayOrdinal = std::nullopt;
    std::optional<int> quarter = std::nullopt;
    std::optional<int> weekOfMonth = std::nullopt;
    std::optional<int> weekOfYear = std::nullopt;
    std::optional<int> yearForWeekOfYear = std::nullopt;
    std::optional<TimeZone> timeZone = std::nullopt;

    [[nodiscard]] std::optional<int> value(CalendarComponent component) const;
    void setValue(std::optional<int> value, CalendarComponent component);

    friend bool operator==(const DateComponents &, const DateComponents &) = default;
};

} // namespace platform
