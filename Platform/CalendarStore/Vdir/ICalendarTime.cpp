/*
 * Translates between the times of an iCalendar file and the program's Date, and between zone names
 * and libical zones. Reading goes from propertyTime, which refuses impossible days, through
 * zonedTime and resolveZone to dateOf, which yields an instant. Writing goes from timeIn to
 * timeProperty or setTime, which also puts the zone's definition into the file. A null zone means
 * a floating time throughout, and floatingZone decides where such a time is anchored.
 */
#include "Platform/CalendarStore/Vdir/ICalendarTime.h"

#include <QHash>
#include <cmath>
#include <string>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include "Platform/CalendarStore/Vdir/ICalendarProperties.h"

namespace platform::ical {

icaltimezone *zoneWithIdentifier(const QString &identifier) {
    if (identifier.isEmpty())
        return nullptr;
    // These spellings share libical's one UTC zone, which the rest of the code recognises by
    // comparing pointers.
    if (identifier == u"UTC" || identifier == u"Etc/UTC" || identifier == u"GMT" || identifier == u"Z")
        return icaltimezone_get_utc_timezone();
    // libical looks its zones up one by one; every time of every event
    // names one, so the answers are kept (under the libical lock).
    static QHash<QString, icaltimezone *> known;
    // Null answers are kept too, so an unknown name is not looked up again and again; a hit must
    // therefore be told by the iterator, not by the value.
    const auto found = known.constFind(identifier);
    if (found != known.constEnd())
        return found.value();
    icaltimezone *zone = icaltimezone_get_builtin_timezone(identifier.toUtf8().constData());
    // Zone names come out of files, so the table has a limit. Past it, lookups still work but are
    // no longer remembered.
    if (known.size() < 4096)
        known.insert(identifier, zone);
    return zone;
}

namespace {

// With no region given, ICU answers with the default zone of a Windows name: "W. Europe Standard
// Time" gives "Europe/Berlin". An unknown name gives an empty string.
QString ianaForWindowsName(const char *tzid) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString iana;
    icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(tzid), nullptr, iana, status);
    if (U_FAILURE(status) || iana.isEmpty())
        return {};
    std::string name;
    iana.toUTF8String(name);
    return QString::fromStdString(name);
}

// True only if the file's definition is this very zone object. A built-in zone with the same TZID
// does not count.
bool definesZone(icalcomponent *root, icaltimezone *zone) {
    const char *tzid = icaltimezone_get_tzid(zone);
    return root && tzid && icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT &&
           icalcomponent_get_timezone(root, tzid) == zone;
}

// Zones we write are named by their plain IANA name, as other programs name
// them, not by libical's own prefixed form; a zone the file defines itself
// keeps the name it has there.
QByteArray tzidOf(icalcomponent *root, icaltimezone *zone) {
    const char *tzid = icaltimezone_get_tzid(zone);
    if (definesZone(root, zone))
        return QByteArray(tzid);
    const char *location = icaltimezone_get_location(zone);
    if (location && *location)
        return QByteArray(location);
    return tzid ? QByteArray(tzid) : QByteArray();
}

void ensureZoneDefined(icalcomponent *root, icaltimezone *zone) {
    if (!zone || zone == icaltimezone_get_utc_timezone() || definesZone(root, zone))
        return;
    const QByteArray tzid = tzidOf(root, zone);
    // A definition the file already has under this name is kept; a second one with the same TZID
    // would be ambiguous.
    if (tzid.isEmpty() || icalcomponent_get_timezone(root, tzid.constData()))
        return;
    icalcomponent *definition = icaltimezone_get_component(zone);
    if (!definition)
        return;
    // The definition belongs to the zone, so a copy is changed. Its TZID must be the name that
    // timeProperty writes into the TZID parameter, or the two would not match.
    icalcomponent *copy = icalcomponent_new_clone(definition);
    removeProperties(copy, ICAL_TZID_PROPERTY);
    icalcomponent_add_property(copy, icalproperty_new_tzid(tzid.constData()));
    icalcomponent_add_component(root, copy);
}

// A kind needs a case here before timeProperty or setTime can write it.
icalproperty *newTimeProperty(icalproperty_kind kind, icaltimetype time) {
    switch (kind) {
    case ICAL_DTSTART_PROPERTY: return icalproperty_new_dtstart(time);
    case ICAL_DTEND_PROPERTY: return icalproperty_new_dtend(time);
    case ICAL_DUE_PROPERTY: return icalproperty_new_due(time);
    case ICAL_RECURRENCEID_PROPERTY: return icalproperty_new_recurrenceid(time);
    case ICAL_EXDATE_PROPERTY: return icalproperty_new_exdate(time);
    case ICAL_COMPLETED_PROPERTY: return icalproperty_new_completed(time);
    default: return nullptr;
    }
}

} // namespace

icaltimezone *resolveZone(icalcomponent *root, const char *tzid) {
    if (!tzid || !*tzid)
        return nullptr;
    // The file's own definition comes first, since a file may give a familiar name rules of its
    // own.
    if (root && icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT)
        if (icaltimezone *zone = icalcomponent_get_timezone(root, tzid))
            return zone;
    if (icaltimezone *zone = zoneWithIdentifier(QString::fromUtf8(tzid)))
        return zone;
    if (icaltimezone *zone = icaltimezone_get_builtin_timezone_from_tzid(tzid))
        return zone;
    if (const QString iana = ianaForWindowsName(tzid); !iana.isEmpty())
        return zoneWithIdentifier(iana);
    return nullptr;
}

QString zoneIdentifier(icaltimezone *zone) {
    if (!zone)
        return {};
    if (zone == icaltimezone_get_utc_timezone())
        return QStringLiteral("UTC");
    if (const QString location = fromUtf8(icaltimezone_get_location(zone)); !location.isEmpty())
        return location;
    // A zone the file defines under a name of its own, as mail programs
    // write them ("W. Europe Standard Time"): the IANA zone of that name.
    const char *tzid = icaltimezone_get_tzid(zone);
    if (!tzid || !*tzid)
        return {};
    // The TZID is already a name zoneWithIdentifier knows, so it is returned as it stands.
    if (zoneWithIdentifier(QString::fromUtf8(tzid)))
        return QString::fromUtf8(tzid);
    if (icaltimezone *builtin = icaltimezone_get_builtin_timezone_from_tzid(tzid))
        if (const QString location = fromUtf8(icaltimezone_get_location(builtin)); !location.isEmpty())
            return location;
    if (const QString iana = ianaForWindowsName(tzid); !iana.isEmpty())
        return iana;
    return QString::fromUtf8(tzid);
}

bool isSaneTime(const icaltimetype &time) {
    if (!icaltime_is_valid_time(time) || icaltime_is_null_time(time))
        return false;
    // The month is checked before the day because the length of the month depends on it.
    // 2023-02-29 is refused: that February has 28 days.
    if (time.year < 1 || time.year > 9999 || time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > icaltime_days_in_month(time.month, time.year))
        return false;
    // Second 60 is let through for leap seconds.
    return time.is_date || (time.hour >= 0 && time.hour < 24 && time.minute >= 0 && time.minute < 60 &&
                            time.second >= 0 && time.second <= 60);
}

ZonedTime zonedTime(icalcomponent *root, icalproperty *property, icaltimetype time) {
    ZonedTime result;
    result.time = time;
    if (time.is_date || icaltime_is_null_time(time))
        return result;
    if (icaltime_is_utc(time)) {
        result.zone = icaltimezone_get_utc_timezone();
        return result;
    }
    // With no TZID, or one that resolveZone cannot place, the zone is null and the time floats.
    result.zone = resolveZone(root, icalproperty_get_parameter_as_string(property, "TZID"));
    result.time.zone = result.zone;
    return result;
}

ZonedTime propertyTime(icalcomponent *root, icalcomponent *component, icalproperty_kind kind) {
    icalproperty *property = icalcomponent_get_first_property(component, kind);
    if (!property)
        return {};
    icalvalue *value = icalproperty_get_value(property);
    if (!value)
        return {};
    // A property can carry a value of another type than its kind suggests; only dates and
    // date-times are read on.
    const icalvalue_kind valueKind = icalvalue_isa(value);
    if (valueKind != ICAL_DATETIME_VALUE && valueKind != ICAL_DATE_VALUE)
        return {};
    icaltimetype time = icalvalue_get_datetime(value);
    if (valueKind == ICAL_DATE_VALUE)
        time.is_date = 1;
    if (!isSaneTime(time))
        return {};
    return zonedTime(root, property, time);
}

// Gives UTC when the configured name is empty or unknown, so dateOf has a zone to work with.
icaltimezone *floatingZone(const ICalendarReadContext &context) {
    icaltimezone *zone = zoneWithIdentifier(context.floatingTimeZone);
    return zone ? zone : icaltimezone_get_utc_timezone();
}

Date dateOf(icaltimetype time, icaltimezone *zone, const ICalendarReadContext &context) {
    // A date stands for midnight at its start. With no zone given, that is midnight in the
    // floating zone: 2024-07-01 in Europe/Berlin becomes 2024-06-30 22:00 UTC.
    if (time.is_date) {
        time.is_date = 0;
        time.hour = time.minute = time.second = 0;
    }
    time.zone = nullptr;
    const time_t seconds = icaltime_as_timet_with_zone(time, zone ? zone : floatingZone(context));
    return Date::withTimeIntervalSince1970(static_cast<double>(seconds));
}

Date dateOf(const ZonedTime &time, const ICalendarReadContext &context) {
    return dateOf(time.time, time.zone, context);
}

icaltimetype timeIn(Date date, bool isDate, icaltimezone *zone) {
    // Rounds down rather than towards zero, so half a second before 1970 becomes -1 and not 0.
    const auto seconds = static_cast<time_t>(std::floor(date.timeIntervalSince1970()));
    return icaltime_from_timet_with_zone(seconds, isDate ? 1 : 0, zone);
}

// The clock time must already be expressed in `zone`; nothing is converted here, the zone only
// decides how the value is labelled.
icalproperty *timeProperty(icalcomponent *root, icalproperty_kind kind, icaltimetype time, icaltimezone *zone) {
    if (time.is_date) {
        time.zone = nullptr;
        time.hour = time.minute = time.second = 0;
        icalproperty *property = newTimeProperty(kind, time);
        icalproperty_set_parameter_from_string(property, "VALUE", "DATE");
        return property;
    }
    if (zone == icaltimezone_get_utc_timezone()) {
        time.zone = zone;
        return newTimeProperty(kind, time);
    }
    // With no zone on the value itself libical writes it without "Z"; the TZID parameter alone
    // names the zone, and a null zone leaves the time floating.
    time.zone = nullptr;
    icalproperty *property = newTimeProperty(kind, time);
    if (zone) {
        ensureZoneDefined(root, zone);
        icalproperty_set_parameter_from_string(property, "TZID", tzidOf(root, zone).constData());
    }
    return property;
}

void setTime(icalcomponent *root, icalcomponent *component, icalproperty_kind kind, icaltimetype time,
             icaltimezone *zone) {
    // Clears every property of the kind, so for one that may repeat, such as EXDATE, the new time
    // replaces the whole set.
    removeProperties(component, kind);
    icalcomponent_add_property(component, timeProperty(root, kind, time, zone));
}

} // namespace platform::ical
