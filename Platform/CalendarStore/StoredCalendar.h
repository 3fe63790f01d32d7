#pragma once
#include "OndrixCalendarStoreExport.h"
#include <QString>
#include "Platform/CalendarStore/CalendarStoreTypes.h"

namespace platform {

/// Where calendars come from: one configured root folder.
struct ONDRIX_CALENDAR_STORE_EXPORT StoredSource {
    QString sourceIdentifier;
    QString title;

    friend bool operator==(const StoredSource &, const StoredSource &) = default;
};

/// One calendar or reminder list of the store.
struct ONDRIX_CALENDAR_STORE_EXPORT StoredCalendar {
    QString calendarIdentifier;
    QString title;
    StoredCalendarType type = StoredCalendarType::local;
    /// "#RRGGBB", or empty when the collection names none.
    QString color;
    StoredSource source;
    CalendarEntityMasks allowedEntityTypes = CalendarEntityMask::event;
    bool allowsContentModifications = true;

    friend bool operator==(const StoredCalendar &, const StoredCalendar &) = default;
};

} // namespace platform
