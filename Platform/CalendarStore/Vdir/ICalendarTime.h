#pragma once
#include "OndrixVdirCalendarStoreExport.h"
// Times and zones of iCalendar files, behind ICalendarFile. Include only from
// .cpp files: it pulls in libical's header, which stays out of every public
// header. Every call runs under ICalendarFile::lock(): libical keeps zones in
// globals.
#include <QByteArray>
#include <QString>
#include <libical/ical.h>
#include "Platform/CalendarStore/Vdir/ICalendarFile.h"
#include "Platform/Dates/Date.h"

namespace platform::ical {

/// A time as a file gives it, with the zone its TZID names.
struct ONDRIX_VDIR_CALENDAR_STORE_EXPORT ZonedTime {
    icaltimetype time = icaltime_null_time();
    icaltimezone *zone = nullptr;   // null: floating (or a date)
    [[nodiscard]] bool isValid() const { return !icaltime_is_null_time(time); }
};

/// libical's built-in zone for an IANA name (or UTC); null for any other.
ONDRIX_VDIR_CALENDAR_STORE_EXPORT icaltimezone *zoneWithIdentifier(const QString &identifier);
/// A TZID the file defines, else an IANA name, else libical's prefixed form,
/// else a Windows zone name mapped through ICU's table. Null: the time floats.
ONDRIX_VDIR_CALENDAR_STORE_EXPORT icaltimezone *resolveZone(icalcomponent *root, const char *tzid);
/// The IANA name a zone stands for: "UTC", the zone's location, or what its
/// TZID maps to; the TZID itself when it maps to no IANA zone.
ONDRIX_VDIR_CALENDAR_STORE_EXPORT QString zoneIdentifier(icaltimezone *zone);

/// libical takes "20241345" as a date; we take only days that exist.
ONDRIX_VDIR_CALENDAR_STORE_EXPORT bool isSaneTime(const icaltimetype &time);
ONDRIX_VDIR_CALENDAR_STORE_EXPORT ZonedTime zonedTime(icalcomponent *root, icalproperty *property, icaltimetype time);
/// The first property of that kind as a sane date or date-time; invalid
/// when missing or not a time.
ONDRIX_VDIR_CALENDAR_STORE_EXPORT ZonedTime propertyTime(icalcomponent *root, icalcomponent *component, icalproperty_kind kind);

ONDRIX_VDIR_CALENDAR_STORE_EXPORT icaltimezone *floatingZone(const ICalendarReadContext &context);
ONDRIX_VDIR_CALENDAR_STORE_EXPORT Date dateOf(icaltimetype time, icaltimezone *zone, const ICalendarReadContext &context);
ONDRIX_VDIR_CALENDAR_STORE_EXPORT Date dateOf(const ZonedTime &time, const ICalendarReadContext &context);
ONDRIX_VDIR_CALENDAR_STORE_EXPORT icaltimetype timeIn(Date date, bool isDate, icaltimezone *zone);

/// Writes `time` with its zone named as TZID (and defined in the file), in
/// UTC with "Z", or floating; dates as DATE values.
ONDRIX_VDIR_CALENDAR_STORE_EXPORT icalproperty *timeProperty(icalcomponent *root, icalproperty_kind kind, icaltimetype time, icaltimezone *zone);
ONDRIX_VDIR_CALENDAR_STORE_EXPORT void setTime(icalcomponent *root, icalcomponent *component, icalproperty_kind kind, icaltimetype time,
             icaltimezone *zone);

} // namespace platform::ical
