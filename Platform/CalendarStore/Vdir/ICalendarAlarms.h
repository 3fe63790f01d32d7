#pragma once
#include "OndrixVdirCalendarStoreExport.h"
// Alarms of iCalendar items, behind ICalendarFile. Include only from .cpp
// files: it pulls in libical's header. Every call runs under
// ICalendarFile::lock().
#include <QList>
#include <QString>
#include <libical/ical.h>
#include <optional>
#include "Platform/CalendarStore/StoredAlarm.h"

namespace platform::ical {

/// Where an item's start and end lie, in seconds from the point its stored
/// relative alarms count from (an event's start, a to-do's due date), so
/// that a TRIGGER related to either reads as what it names. None: the item
/// has no such time, and the trigger counts from the point itself.
struct ONDRIX_VDIR_CALENDAR_STORE_EXPORT AlarmAnchor {
    std::optional<double> start;
    std::optional<double> end;
};

ONDRIX_VDIR_CALENDAR_STORE_EXPORT QList<StoredAlarm> readAlarms(icalcomponent *component, const AlarmAnchor &anchor);

/// Makes the item's alarms `alarms`, read against `anchor` (the item as it
/// is in the file). An alarm that is there already stays as it was, with
/// what the store does not model; only the others are removed or added. New
/// relative alarms count from the start, or from the end when
/// `newRelatedToEnd`.
ONDRIX_VDIR_CALENDAR_STORE_EXPORT void writeAlarms(icalcomponent *component, const QList<StoredAlarm> &alarms, const QString &description,
                 const AlarmAnchor &anchor, bool newRelatedToEnd);

} // namespace platform::ical
