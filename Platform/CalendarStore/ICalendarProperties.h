#pragma once
// Properties of iCalendar components, behind ICalendarFile. Include only from
// .cpp files: it pulls in libical's header, which stays out of every public
// header. Every call runs under ICalendarFile::lock().
#include <QString>
#include <libical/ical.h>
#include <optional>
#include "Platform/CalendarStore/StoredAlarm.h"

namespace platform::ical {

QString fromUtf8(const char *text);
std::optional<QString> optionalTextProperty(icalcomponent *component, icalproperty_kind kind);
QString textProperty(icalcomponent *component, icalproperty_kind kind);
/// Replaces the text property of that kind; none removes it.
void setText(icalcomponent *component, icalproperty_kind kind, const std::optional<QString> &text);
icalproperty *xProperty(icalcomponent *component, const char *name);
/// Removes every property of that kind (of that X- name, when given).
void removeProperties(icalcomponent *component, icalproperty_kind kind, const char *xName = nullptr);

std::optional<StoredLocation> structuredLocationIn(icalcomponent *component);
void writeStructuredLocation(icalcomponent *component, const std::optional<StoredLocation> &location);

/// Counts a change others must notice: SEQUENCE one up (from 0 when absent).
void raiseSequence(icalcomponent *component);

} // namespace platform::ical
