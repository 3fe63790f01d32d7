/*
 * Converts alarms and their places between the calendar store's structs and value types that hold
 * one kind of trigger at a time. Reading goes through withStoredAlarm, which picks a kind and
 * hands over to the matching factory; writing goes through ekAlarm, which fills a fresh store
 * struct from the fields that kind uses. The round trip is lossy: the stored sound is not read,
 * and a place alarm loses its relative offset.
 */
#include "LibraryManager/Components/CalendarManager/CalendarManagerAlarm.h"

#include "Core/FoundationBundle.h"
#include "LibraryManager/Components/CalendarManager/CalendarPreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

using Alarm = CalendarManagerAlarm;
using StructuredLocation = CalendarManagerStructuredLocation;

namespace {

constexpr double defaultAlarmOffset = -300;

} // namespace

platform::StoredLocation StructuredLocation::ekStructuredLocation() const {
    platform::StoredLocation location;
    location.title = title;
    location.geoLocation = geoLocation;
    location.radius = radius;
    return location;
}

StructuredLocation StructuredLocation::withStoredLocation(const platform::StoredLocation &location) {
    StructuredLocation result;
    // The substituted title becomes ordinary data, so writing this place back stores the localised
    // text instead of an empty title.
    result.title = location.title.isEmpty()
                       ? orvex::localized(QStringLiteral("calendarManager.unknownLocationTitle"), foundationBundle())
                       : location.title;
    result.geoLocation = location.geoLocation;
    result.radius = location.radius;
    return result;
}

Alarm Alarm::absolute(platform::Date date) {
    Alarm alarm;
    alarm.m_kind = Kind::absolute;
    alarm.m_date = date;
    return alarm;
}

Alarm Alarm::relative(double timeInterval) {
    Alarm alarm;
    alarm.m_kind = Kind::relative;
    alarm.m_timeInterval = timeInterval;
    return alarm;
}

Alarm Alarm::entering(const StructuredLocation &location, const std::optional<platform::Date> &date) {
    Alarm alarm;
    alarm.m_kind = Kind::entering;
    alarm.m_location = location;
    alarm.m_date = date;
    return alarm;
}

Alarm Alarm::leaving(const StructuredLocation &location, const std::optional<platform::Date> &date) {
    // Shares the field setup with entering; only the kind tells the two apart.
    Alarm alarm = entering(location, date);
    alarm.m_kind = Kind::leaving;
    return alarm;
}

QString Alarm::defaultSoundName() { return QStringLiteral("Basso"); }

Alarm Alarm::defaultAlarm() {
    // The fallback applies only when no value is present: a stored 0 stays 0 and gives an alarm at
    // the start.
    return relative(Preferences::doubleValue(CalendarPreferenceKey::preferredEventAlarm).value_or(defaultAlarmOffset));
}

Alarm Alarm::withStoredAlarm(const platform::StoredAlarm &alarm) {
    // A place with neither proximity falls through and is dropped: with no date and an offset of
    // -600, the result is relative(-600).
    if (alarm.structuredLocation) {
        const StructuredLocation location = StructuredLocation::withStoredLocation(*alarm.structuredLocation);
        if (alarm.proximity == platform::StoredAlarmProximity::enter)
            return entering(location, alarm.absoluteDate);
        if (alarm.proximity == platform::StoredAlarmProximity::leave)
            return leaving(location, alarm.absoluteDate);
    }
    // The date wins over the offset, which is then ignored.
    if (alarm.absoluteDate)
        return absolute(*alarm.absoluteDate);
    return relative(alarm.relativeOffset);
}

platform::StoredAlarm Alarm::ekAlarm() const {
    platform::StoredAlarm alarm;
    switch (m_kind) {
    case Kind::absolute: alarm.absoluteDate = m_date; break;
    case Kind::relative: alarm.relativeOffset = m_timeInterval; break;
    case Kind::entering:
    case Kind::leaving:
        alarm.absoluteDate = m_date;
        alarm.relativeOffset = 0;
        alarm.proximity =
            m_kind == Kind::entering ? platform::StoredAlarmProximity::enter : platform::StoredAlarmProximity::leave;
        // Place alarms from the factories have a location; the check guards the dereference.
        if (m_location)
            alarm.structuredLocation = m_location->ekStructuredLocation();
        break;
    }
    alarm.soundName = defaultSoundName();
    return alarm;
}

bool operator==(const Alarm &a, const Alarm &b) {
    // An absolute and a relative alarm differ even if both would fire at the same moment.
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case Alarm::Kind::absolute: return a.m_date == b.m_date;
    // Exact comparison of doubles, with no tolerance: -300 and -300.5 differ.
    case Alarm::Kind::relative: return a.m_timeInterval == b.m_timeInterval;
    case Alarm::Kind::entering:
    case Alarm::Kind::leaving: return false;
    }
    return false;
}

} // namespace ondrix
