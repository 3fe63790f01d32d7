#pragma once
#include "OndrixVdirCalendarStoreExport.h"
// Properties of iCalendar components, behind ICalendarFile. Include only from
// .cpp files: it pulls in libical's header, which stays out of every public
// header. Every call runs under ICalendarFile::lock().
#include <QString>
#include <libical/ical.h>
#include <optional>
#include "Platform/CalendarStore/StoredAlarm.h"

namespace platform::ical {

ONDRIX_VDIR_CALENDAR_STORE_EXPORT QString fromUtf8(const char *text);
ONDRIX_VDIR_CALENDAR_STORE_EXPORT std::optional<QString> optionalTextProperty(icalcomponent *component, icalproperty_kind kind);
ONDRIX_VDIR_CALENDAR_STORE_EXPORT QString textProperty(icalcomponent *component, icalproperty_kind kind);
/// Replaces the text property of that kind; none removes it.
ONDRIX_VDIR_CALENDAR_STORE_EXPORT void setText(icalcomponent *component, icalproperty_kind kind, const std::optional<QString> &text);
ONDRIX_VDIR_CALENDAR_STORE_EXPORT icalproperty *xProperty(icalcomponent *component, const char *name);
/// Removes every property of that kind (of that X- name, when given).
ONDRIX_VDIR_CALENDAR_STORE_EXPORT void removeProperties(icalcomponent *component, icalproperty_kind kind, const char *xName = nullptr);

ONDRIX_VDIR_CALENDAR_STORE_EXPORT std::optional<StoredLocation> structuredLocationIn(icalcomponent *component);
ONDRIX_VDIR_CALENDAR_STORE_EXPORT void writeStructuredLocation(icalcomponent *component, const std::optional<StoredLocation> &location);

/// Counts a change others must notice: SEQUENCE one up (from 0 when absent).
ONDRIX_VDIR_CALENDAR_STORE_EXPORT void raiseSequence(icalcomponent *component);

} // namespace platform::ical
