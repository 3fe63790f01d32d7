#pragma once
#include "OndrixCalendarStoreExport.h"
#include <QString>
#include <optional>
#include "Platform/CalendarStore/CalendarStoreTypes.h"
#include "Platform/Dates/Date.h"

namespace platform {

struct ONDRIX_CALENDAR_STORE_EXPORT GeoLocation {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const GeoLocation &, const GeoLocation &) = default;
};

/// A named place, optionally with coordinates and a radius in metres.
struct ONDRIX_CALENDAR_STORE_EXPORT StoredLocation {
    QString title;
    std::optional<GeoLocation> geoLocation;
    double radius = 0;

    friend bool operator==(const StoredLocation &, const StoredLocation &) = default;
};

/// An alarm: at an absolute date, or at an offset (seconds, negative before)
/// from the item's start (events) or due date (reminders).
struct ONDRIX_CALENDAR_STORE_EXPORT StoredAlarm {
    std::optional<Date> absoluteDate;
    double relativeOffset = 0;
    StoredAlarmProximity proximity = StoredAlarmProximity::none;
    std::optional<StoredLocation> structuredLocation;
    /// The sound to play; empty for a plain display alarm.
    QString soundName;

    friend bool operator==(const StoredAlarm &, const StoredAlarm &) = default;
};

} // namespace platform
