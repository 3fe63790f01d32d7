#include "Platform/CalendarStore/ICalendarFile.h"

#include <QHash>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <libical/ical.h>
#include <map>
#include <set>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace platform {

namespace {

void prepareLibical() {
    static const bool prepared = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)prepared;
}

QString fromUtf8(const char *text) {
    return text ? QString::fromUtf8(text) : QString();
}

icaltimezone *zoneWithIdentifier(const QString &identifier) {
    if (identifier.isEmpty())
        return nullptr;
    if (identifier == u"UTC" || identifier == u"Etc/UTC" || identifier == u"GMT" || identifier == u"Z")
        return icaltimezone_get_utc_timezone();
    // libical looks its zones up one by one; every time of every event
    // names one, so the answers are kept (under the libical lock).
    static QHash<QString, icaltimezone *> known;
    const auto found = known.constFind(identifier);
    if (found != known.constEnd())
        return found.value();
    icaltimezone *zone = icaltimezone_get_builtin_timezone(identifier.toUtf8().constData());
    if (known.size() < 4096)
        known.insert(identifier, zone);
    return zone;
}

// A TZID the file defines, else an IANA name, else libical's prefixed form,
// else a Windows zone name mapped through ICU's table. None: the time floats.
icaltimezone *resolveZone(icalcomponent *root, const char *tzid) {
    if (!tzid || !*tzid)
        return nullptr;
    if (root && icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT)
        if (icaltimezone *zone = icalcomponent_get_timezone(root, tzid))
            return zone;
    if (icaltimezone *zone = zoneWithIdentifier(QString::fromUtf8(tzid)))
        return zone;
    if (icaltimezone *zone = icaltimezone_get_builtin_timezone_from_tzid(tzid))
        return zone;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString iana;
    icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(tzid), nullptr, iana, status);
    if (U_SUCCESS(status) && !iana.isEmpty()) {
        std::string name;
        iana.toUTF8String(name);
        return zoneWithIdentifier(QString::fromStdString(name));
    }
    return nullptr;
}

// libical takes "20241345" as a date; we take only days that exist.
bool isSaneTime(const icaltimetype &time) {
    if (!icaltime_is_valid_time(time) || icaltime_is_null_time(time))
        return false;
    if (time.year < 1 || time.year > 9999 || time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > icaltime_days_in_month(time.month, time.year))
        return false;
    return time.is_date || (time.hour >= 0 && time.hour < 24 && time.minute >= 0 && time.minute < 60 &&
                            time.second >= 0 && time.second <= 60);
}

struct ZonedTime {
    icaltimetype time = icaltime_null_time();
    icaltimezone *zone = nullptr;   // null: floating (or a date)
    bool isValid() const { return !icaltime_is_null_time(time); }
};

ZonedTime zonedTime(icalcomponent *root, icalproperty *property, icaltimetype time) {
    ZonedTime result;
    result.time = time;
    if (time.is_date || icaltime_is_null_time(time))
        return result;
    if (icaltime_is_utc(time)) {
        result.zone = icaltimezone_get_utc_timezone();
        return result;
    }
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

icaltimezone *floatingZone(const ICalendarReadContext &context) {
    icaltimezone *zone = zoneWithIdentifier(context.floatingTimeZone);
    return zone ? zone : icaltimezone_get_utc_timezone();
}

Date dateOf(icaltimetype time, icaltimezone *zone, const ICalendarReadContext &context) {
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
    const auto seconds = static_cast<time_t>(std::floor(date.timeIntervalSince1970()));
    return icaltime_from_timet_with_zone(seconds, isDate ? 1 : 0, zone);
}

std::optional<QString> optionalTextProperty(icalcomponent *component, icalproperty_kind kind);

QString textProperty(icalcomponent *component, icalproperty_kind kind) {
    return optionalTextProperty(component, kind).value_or(QString());
}

std::optional<QString> optionalTextProperty(icalcomponent *component, icalproperty_kind kind) {
    icalproperty *property = icalcomponent_get_first_property(component, kind);
    if (!property)
        return std::nullopt;
    icalvalue *value = icalproperty_get_value(property);
    if (value && icalvalue_isa(value) == ICAL_TEXT_VALUE)
        return fromUtf8(icalvalue_get_text(value));
    return fromUtf8(icalproperty_get_value_as_string(property));
}

icalproperty *xProperty(icalcomponent *component, const char *name) {
    for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
        const char *xName = icalproperty_get_x_name(p);
        if (xName && qstricmp(xName, name) == 0)
            return p;
    }
    return nullptr;
}

void removeProperties(icalcomponent *component, icalproperty_kind kind, const char *xName = nullptr) {
    std::vector<icalproperty *> doomed;
    for (icalproperty *p = icalcomponent_get_first_property(component, kind); p;
         p = icalcomponent_get_next_property(component, kind)) {
        if (xName) {
            const char *name = icalproperty_get_x_name(p);
            if (!name || qstricmp(name, xName) != 0)
                continue;
        }
        doomed.push_back(p);
    }
    for (icalproperty *p : doomed) {
        icalcomponent_remove_property(component, p);
        icalproperty_free(p);
    }
}

std::optional<StoredLocation> structuredLocationIn(icalcomponent *component) {
    icalproperty *property = xProperty(component, "X-APPLE-STRUCTURED-LOCATION");
    if (!property)
        return std::nullopt;
    StoredLocation location;
    location.title = fromUtf8(icalproperty_get_parameter_as_string(property, "X-TITLE"));
    location.radius = fromUtf8(icalproperty_get_parameter_as_string(property, "X-APPLE-RADIUS")).toDouble();
    QString value = fromUtf8(icalproperty_get_value_as_string(property));
    if (value.startsWith(u"geo:", Qt::CaseInsensitive)) {
        const QStringList parts = value.mid(4).section(u';', 0, 0).split(u',');
        bool latitudeOk = false;
        bool longitudeOk = false;
        if (parts.size() >= 2) {
            const double latitude = parts[0].toDouble(&latitudeOk);
            const double longitude = parts[1].toDouble(&longitudeOk);
            if (latitudeOk && longitudeOk)
                location.geoLocation = GeoLocation{latitude, longitude};
        }
    }
    return location;
}

void writeStructuredLocation(icalcomponent *component, const std::optional<StoredLocation> &location) {
    removeProperties(component, ICAL_X_PROPERTY, "X-APPLE-STRUCTURED-LOCATION");
    if (!location)
        return;
    QString value = QStringLiteral("geo:");
    if (location->geoLocation)
        value += QString::number(location->geoLocation->latitude, 'g', 15) + u',' +
                 QString::number(location->geoLocation->longitude, 'g', 15);
    icalproperty *property = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(property, "X-APPLE-STRUCTURED-LOCATION");
    icalproperty_set_parameter_from_string(property, "VALUE", "URI");
    if (!location->title.isEmpty())
        icalproperty_set_parameter_from_string(property, "X-TITLE", location->title.toUtf8().constData());
    if (location->radius != 0)
        icalproperty_set_parameter_from_string(property, "X-APPLE-RADIUS",
                                               QByteArray::number(location->radius, 'g', 15).constData());
    icalcomponent_add_property(component, property);
}

QString plainAddress(const QString &url) {
    return url.startsWith(u"mailto:", Qt::CaseInsensitive) ? url.mid(7) : url;
}

StoredParticipant participantFrom(icalproperty *property, const ICalendarReadContext &context) {
    StoredParticipant participant;
    participant.url = fromUtf8(icalproperty_get_value_as_string(property));
    participant.name = fromUtf8(icalproperty_get_parameter_as_string(property, "CN"));
    const QString cutype = fromUtf8(icalproperty_get_parameter_as_string(property, "CUTYPE")).toUpper();
    if (cutype.isEmpty() || cutype == u"INDIVIDUAL")
        participant.participantType = StoredParticipantType::person;
    else if (cutype == u"ROOM")
        participant.participantType = StoredParticipantType::room;
    else if (cutype == u"RESOURCE")
        participant.participantType = StoredParticipantType::resource;
    else if (cutype == u"GROUP")
        participant.participantType = StoredParticipantType::group;
    const QString role = fromUtf8(icalproperty_get_parameter_as_string(property, "ROLE")).toUpper();
    if (role.isEmpty() || role == u"REQ-PARTICIPANT")
        participant.participantRole = StoredParticipantRole::required;
    else if (role == u"OPT-PARTICIPANT")
        participant.participantRole = StoredParticipantRole::optional;
    else if (role == u"CHAIR")
        participant.participantRole = StoredParticipantRole::chair;
    else if (role == u"NON-PARTICIPANT")
        participant.participantRole = StoredParticipantRole::nonParticipant;
    static const QHash<QString, StoredParticipantStatus> statuses = {
        {QStringLiteral("NEEDS-ACTION"), StoredParticipantStatus::pending},
        {QStringLiteral("ACCEPTED"), StoredParticipantStatus::accepted},
        {QStringLiteral("DECLINED"), StoredParticipantStatus::declined},
        {QStringLiteral("TENTATIVE"), StoredParticipantStatus::tentative},
        {QStringLiteral("DELEGATED"), StoredParticipantStatus::delegated},
        {QStringLiteral("COMPLETED"), StoredParticipantStatus::completed},
        {QStringLiteral("IN-PROCESS"), StoredParticipantStatus::inProcess},
    };
    const QString partstat = fromUtf8(icalproperty_get_parameter_as_string(property, "PARTSTAT")).toUpper();
    participant.participantStatus = partstat.isEmpty() ? StoredParticipantStatus::pending
                                                       : statuses.value(partstat, StoredParticipantStatus::unknown);
    const QString address = plainAddress(participant.url);
    participant.isCurrentUser =
        !address.isEmpty() && std::any_of(context.currentUserAddresses.begin(), context.currentUserAddresses.end(),
                                          [&](const QString &own) {
                                              return plainAddress(own).compare(address, Qt::CaseInsensitive) == 0;
                                          });
    return participant;
}

QList<StoredAlarm> alarmsIn(icalcomponent *component) {
    QList<StoredAlarm> alarms;
    for (icalcomponent *valarm = icalcomponent_get_first_component(component, ICAL_VALARM_COMPONENT); valarm;
         valarm = icalcomponent_get_next_component(component, ICAL_VALARM_COMPONENT)) {
        icalproperty *trigger = icalcomponent_get_first_property(valarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger)
            continue;
        StoredAlarm alarm;
        const icaltriggertype value = icalproperty_get_trigger(trigger);
        if (!icaltime_is_null_time(value.time)) {
            icaltimetype time = value.time;
            time.zone = nullptr;
            alarm.absoluteDate = Date::withTimeIntervalSince1970(
                static_cast<double>(icaltime_as_timet_with_zone(time, icaltimezone_get_utc_timezone())));
        } else {
            alarm.relativeOffset = icaldurationtype_as_int(value.duration);
        }
        if (icalproperty *action = icalcomponent_get_first_property(valarm, ICAL_ACTION_PROPERTY);
            action && icalproperty_get_action(action) == ICAL_ACTION_AUDIO) {
            icalproperty *attach = icalcomponent_get_first_property(valarm, ICAL_ATTACH_PROPERTY);
            const QString sound = attach ? fromUtf8(icalproperty_get_value_as_string(attach)) : QString();
            alarm.soundName = sound.isEmpty() ? QStringLiteral("Default") : sound;
        }
        if (icalproperty *proximity = xProperty(valarm, "X-APPLE-PROXIMITY")) {
            const QString text = fromUtf8(icalproperty_get_value_as_string(proximity)).toUpper();
            alarm.proximity = text == u"ARRIVE"   ? StoredAlarmProximity::enter
                              : text == u"DEPART" ? StoredAlarmProximity::leave
                                                  : StoredAlarmProximity::none;
        }
        alarm.structuredLocation = structuredLocationIn(valarm);
        alarms.append(alarm);
    }
    return alarms;
}

void writeAlarms(icalcomponent *component, const QList<StoredAlarm> &alarms, const QString &description) {
    std::vector<icalcomponent *> doomed;
    for (icalcomponent *valarm = icalcomponent_get_first_component(component, ICAL_VALARM_COMPONENT); valarm;
         valarm = icalcomponent_get_next_component(component, ICAL_VALARM_COMPONENT))
        doomed.push_back(valarm);
    for (icalcomponent *valarm : doomed) {
        icalcomponent_remove_component(component, valarm);
        icalcomponent_free(valarm);
    }
    for (const StoredAlarm &alarm : alarms) {
        icalcomponent *valarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icaltriggertype trigger{};
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_null_duration();
        if (alarm.absoluteDate)
            trigger.time = timeIn(*alarm.absoluteDate, false, icaltimezone_get_utc_timezone());
        else
            trigger.duration = icaldurationtype_from_int(static_cast<int>(alarm.relativeOffset));
        icalcomponent_add_property(valarm, icalproperty_new_trigger(trigger));
        if (!alarm.soundName.isEmpty()) {
            icalcomponent_add_property(valarm, icalproperty_new_action(ICAL_ACTION_AUDIO));
            if (alarm.soundName != u"Default") {
                icalattach *attach = icalattach_new_from_url(alarm.soundName.toUtf8().constData());
                icalcomponent_add_property(valarm, icalproperty_new_attach(attach));
                icalattach_unref(attach);
            }
        } else {
            icalcomponent_add_property(valarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
            icalcomponent_add_property(valarm, icalproperty_new_description(description.toUtf8().constData()));
        }
        if (alarm.proximity != StoredAlarmProximity::none) {
            icalproperty *proximity =
                icalproperty_new_x(alarm.proximity == StoredAlarmProximity::enter ? "ARRIVE" : "DEPART");
            icalproperty_set_x_name(proximity, "X-APPLE-PROXIMITY");
            icalcomponent_add_property(valarm, proximity);
        }
        writeStructuredLocation(valarm, alarm.structuredLocation);
        icalcomponent_add_component(component, valarm);
    }
}

void setText(icalcomponent *component, icalproperty_kind kind, const std::optional<QString> &text) {
    removeProperties(component, kind);
    if (!text)
        return;
    const QByteArray utf8 = text->toUtf8();
    icalproperty *property = nullptr;
    switch (kind) {
    case ICAL_SUMMARY_PROPERTY: property = icalproperty_new_summary(utf8.constData()); break;
    case ICAL_DESCRIPTION_PROPERTY: property = icalproperty_new_description(utf8.constData()); break;
    case ICAL_LOCATION_PROPERTY: property = icalproperty_new_location(utf8.constData()); break;
    case ICAL_URL_PROPERTY: property = icalproperty_new_url(utf8.constData()); break;
    default: return;
    }
    icalcomponent_add_property(component, property);
}

// Zones we write are named by their plain IANA name, as other programs
// name them, not by libical's own prefixed form.
QByteArray tzidOf(icaltimezone *zone) {
    const char *location = icaltimezone_get_location(zone);
    if (location && *location)
        return QByteArray(location);
    const char *tzid = icaltimezone_get_tzid(zone);
    return tzid ? QByteArray(tzid) : QByteArray();
}

void ensureZoneDefined(icalcomponent *root, icaltimezone *zone) {
    if (!zone || zone == icaltimezone_get_utc_timezone())
        return;
    const QByteArray tzid = tzidOf(zone);
    if (tzid.isEmpty() || icalcomponent_get_timezone(root, tzid.constData()))
        return;
    icalcomponent *definition = icaltimezone_get_component(zone);
    if (!definition)
        return;
    icalcomponent *copy = icalcomponent_new_clone(definition);
    removeProperties(copy, ICAL_TZID_PROPERTY);
    icalcomponent_add_property(copy, icalproperty_new_tzid(tzid.constData()));
    icalcomponent_add_component(root, copy);
}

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

// Writes `time` with its zone named as TZID (and defined in the file), in
// UTC with "Z", or floating; dates as DATE values.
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
    time.zone = nullptr;
    icalproperty *property = newTimeProperty(kind, time);
    if (zone) {
        ensureZoneDefined(root, zone);
        icalproperty_set_parameter_from_string(property, "TZID", tzidOf(zone).constData());
    }
    return property;
}

void setTime(icalcomponent *root, icalcomponent *component, icalproperty_kind kind, icaltimetype time,
             icaltimezone *zone) {
    removeProperties(component, kind);
    icalcomponent_add_property(component, timeProperty(root, kind, time, zone));
}

// The event's own zone: none for all-day and floating events.
icaltimezone *eventZone(const StoredEvent &event) {
    if (event.isAllDay || !event.timeZone)
        return nullptr;
    return zoneWithIdentifier(*event.timeZone);
}

icaltimetype eventTime(Date date, const StoredEvent &event, const ICalendarReadContext &context) {
    icaltimezone *zone = eventZone(event);
    return timeIn(date, event.isAllDay, zone ? zone : floatingZone(context));
}

Date nowDate() {
    return Date::now();
}

} // namespace

struct ICalendarFile::Impl {
    icalcomponent *root = nullptr;   // always a VCALENDAR

    // Series starts by UID and block of days, so that a calendar fetched
    // week by week expands each series once per block, not once per week.
    // Any change to the file drops them.
    static constexpr double expansionBlock = 64 * 86400.0;
    struct Series {
        bool isEvent = false;
        bool hasMaster = false;
        StoredEvent base;
        ZonedTime seriesStart;
        icaldurationtype allDayLength = icaldurationtype_null_duration();
        std::set<double> excluded;      // excluded and detached starts
        QList<StoredEvent> detached;
        std::map<qint64, std::vector<std::pair<Date, Date>>> blocks;
    };
    std::map<QString, Series> series;
    QString expansionZone;
    QString expansionCalendar;

    Series &cachedSeries(const QString &uid, const ICalendarReadContext &context) {
        if (expansionZone != context.floatingTimeZone || expansionCalendar != context.calendarIdentifier) {
            series.clear();
            expansionZone = context.floatingTimeZone;
            expansionCalendar = context.calendarIdentifier;
        }
        auto found = series.find(uid);
        if (found == series.end()) {
            if (series.size() > 1024)
                series.clear();
            found = series.emplace(uid, seriesOf(uid, context)).first;
        }
        return found->second;
    }

    Series seriesOf(const QString &uid, const ICalendarReadContext &context) const {
        Series result;
        const Item found = item(uid);
        result.isEvent = found.kind == ItemKind::event && (found.master || !found.overrides.empty());
        if (!result.isEvent)
            return result;
        for (icalcomponent *component : found.overrides) {
            StoredEvent event = eventFrom(component, context);
            event.occurrenceDate = recurrenceDate(component, context);
            event.hasRecurrenceRules = true;
            event.isDetached = true;
            if (event.occurrenceDate) {
                event.eventIdentifier +=
                    ICalendarFile::recurrenceText(*event.occurrenceDate, event.isAllDay, context.floatingTimeZone);
                result.excluded.insert(event.occurrenceDate->timeIntervalSinceReferenceDate());
            }
            result.detached.append(event);
        }
        if (!found.master)
            return result;
        result.hasMaster = true;
        result.base = eventFrom(found.master, context);
        result.seriesStart = propertyTime(root, found.master, ICAL_DTSTART_PROPERTY);
        const ZonedTime seriesEnd = propertyTime(root, found.master, ICAL_DTEND_PROPERTY);
        result.allDayLength = icaltime_subtract(
            seriesEnd.isValid() ? seriesEnd.time : icaltime_add(result.seriesStart.time, icaldurationtype_from_int(86400)),
            result.seriesStart.time);
        const std::set<double> excluded = excludedDates(found.master, context);
        result.excluded.insert(excluded.begin(), excluded.end());
        return result;
    }

    // Occurrence spans of the series from its rule and extra dates that may
    // overlap [windowStart, windowEnd), less excluded and detached ones.
    std::vector<std::pair<Date, Date>> spansOf(icalcomponent *master, const Series &series, Date windowStart,
                                               Date windowEnd, const ICalendarReadContext &context) const {
        std::vector<std::pair<Date, Date>> spans;
        const double length =
            series.base.endDate.timeIntervalSinceReferenceDate() - series.base.startDate.timeIntervalSinceReferenceDate();
        for (const icaltimetype &time : seriesStarts(master, series.seriesStart, windowStart, windowEnd, context)) {
            const Date occurrence = dateOf(time, series.seriesStart.zone, context);
            if (series.excluded.count(occurrence.timeIntervalSinceReferenceDate()))
                continue;
            const Date occurrenceEnd = series.base.isAllDay
                                           ? dateOf(icaltime_add(time, series.allDayLength), nullptr, context)
                                           : Date::withTimeInterval(length, occurrence);
            spans.emplace_back(occurrence, std::max(occurrence, occurrenceEnd));
        }
        return spans;
    }

    ~Impl() {
        if (root)
            icalcomponent_free(root);
    }

    struct Item {
        icalcomponent *master = nullptr;
        std::vector<icalcomponent *> overrides;
        ItemKind kind = ItemKind::event;
    };

    Item item(const QString &uid) const {
        Item result;
        const QByteArray utf8 = uid.toUtf8();
        for (icalcomponent_kind kind : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT}) {
            for (icalcomponent *c = icalcomponent_get_first_component(root, kind); c;
                 c = icalcomponent_get_next_component(root, kind)) {
                const char *itemUid = icalcomponent_get_uid(c);
                if (!itemUid || utf8 != itemUid)
                    continue;
                result.kind = kind == ICAL_VTODO_COMPONENT ? ItemKind::reminder : ItemKind::event;
                if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                    result.overrides.push_back(c);
                else if (!result.master)
                    result.master = c;
            }
        }
        return result;
    }

    StoredEvent eventFrom(icalcomponent *component, const ICalendarReadContext &context) const {
        StoredEvent event;
        const QString uid = fromUtf8(icalcomponent_get_uid(component));
        event.calendarIdentifier = context.calendarIdentifier;
        event.calendarItemExternalIdentifier = uid;
        event.eventIdentifier = context.calendarIdentifier + u':' + uid;
        event.calendarItemIdentifier = event.eventIdentifier;
        event.title = textProperty(component, ICAL_SUMMARY_PROPERTY);
        event.notes = optionalTextProperty(component, ICAL_DESCRIPTION_PROPERTY);
        event.url = optionalTextProperty(component, ICAL_URL_PROPERTY);
        event.location = optionalTextProperty(component, ICAL_LOCATION_PROPERTY);
        event.structuredLocation = structuredLocationIn(component);

        const ZonedTime start = propertyTime(root, component, ICAL_DTSTART_PROPERTY);
        event.isAllDay = start.time.is_date;
        if (start.zone)
            event.timeZone = start.zone == icaltimezone_get_utc_timezone()
                                 ? QStringLiteral("UTC")
                                 : fromUtf8(icaltimezone_get_location(start.zone));
        if (event.timeZone && event.timeZone->isEmpty())
            event.timeZone = fromUtf8(icaltimezone_get_tzid(start.zone));
        event.startDate = dateOf(start, context);
        const ZonedTime end = propertyTime(root, component, ICAL_DTEND_PROPERTY);
        if (end.isValid()) {
            event.endDate = dateOf(end, context);
        } else if (icalproperty *duration = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
            event.endDate = dateOf(icaltime_add(start.time, icalproperty_get_duration(duration)), start.zone, context);
        } else if (event.isAllDay) {
            event.endDate = dateOf(icaltime_add(start.time, icaldurationtype_from_int(86400)), nullptr, context);
        } else {
            event.endDate = event.startDate;
        }
        if (event.endDate < event.startDate)
            event.endDate = event.startDate;

        switch (icalcomponent_get_status(component)) {
        case ICAL_STATUS_CONFIRMED: event.status = StoredEventStatus::confirmed; break;
        case ICAL_STATUS_TENTATIVE: event.status = StoredEventStatus::tentative; break;
        case ICAL_STATUS_CANCELLED: event.status = StoredEventStatus::canceled; break;
        default: event.status = StoredEventStatus::none; break;
        }
        if (icalproperty *transp = icalcomponent_get_first_property(component, ICAL_TRANSP_PROPERTY))
            event.availability = icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT
                                     ? StoredEventAvailability::free
                                     : StoredEventAvailability::busy;
        if (icalproperty *organizer = icalcomponent_get_first_property(component, ICAL_ORGANIZER_PROPERTY))
            event.organizer = participantFrom(organizer, context);
        for (icalproperty *attendee = icalcomponent_get_first_property(component, ICAL_ATTENDEE_PROPERTY); attendee;
             attendee = icalcomponent_get_next_property(component, ICAL_ATTENDEE_PROPERTY))
            event.attendees.append(participantFrom(attendee, context));
        event.alarms = alarmsIn(component);
        if (const ZonedTime created = propertyTime(root, component, ICAL_CREATED_PROPERTY); created.isValid())
            event.creationDate = dateOf(created, context);
        if (const ZonedTime modified = propertyTime(root, component, ICAL_LASTMODIFIED_PROPERTY); modified.isValid())
            event.lastModifiedDate = dateOf(modified, context);
        event.hasRecurrenceRules = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY) ||
                                   icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY);
        return event;
    }

    // The starts of the series that may overlap [windowStart, windowEnd):
    // the rule's, the extra dates', less the excluded ones. Bounded by the
    // occurrence cap and a step budget, whatever the rule says.
    std::vector<icaltimetype> seriesStarts(icalcomponent *master, const ZonedTime &start, Date windowStart,
                                           Date windowEnd, const ICalendarReadContext &context) const {
        std::vector<icaltimetype> starts;
        icaltimezone *zone = start.zone ? start.zone : floatingZone(context);
        if (icalproperty *rruleProperty = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY)) {
            icalrecurrencetype rule = icalproperty_get_rrule(rruleProperty);
            if (rule.freq != ICAL_NO_RECURRENCE) {
                const bool counted = rule.count > 0;
                if (!counted) {
                    // An end the rule does not give is the window's end, so no
                    // search runs on past it looking for a match.
                    icaltimetype windowEndTime = timeIn(windowEnd, start.time.is_date, zone);
                    windowEndTime.zone = start.time.zone;
                    if (start.time.is_date)
                        windowEndTime = icaltime_add(windowEndTime, icaldurationtype_from_int(86400));
                    if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, windowEndTime) > 0) {
                        rule.until = windowEndTime;
                        if (!start.time.is_date && start.zone)
                            rule.until = icaltime_convert_to_zone(windowEndTime, icaltimezone_get_utc_timezone());
                    }
                }
                if (icalrecur_iterator *iterator = icalrecur_iterator_new(rule, start.time)) {
                    // A rule without a count may start its search at the
                    // window, however long ago the series began.
                    if (!counted && windowStart > dateOf(start.time, start.zone, context)) {
                        icaltimetype from = timeIn(windowStart, start.time.is_date, zone);
                        from.zone = start.time.zone;
                        icalrecur_iterator_set_start(iterator, from);
                    }
                    int steps = 0;
                    for (icaltimetype next = icalrecur_iterator_next(iterator);
                         !icaltime_is_null_time(next) && steps < context.maximumRecurrenceSteps;
                         next = icalrecur_iterator_next(iterator), ++steps) {
                        if (dateOf(next, start.zone, context) >= windowEnd)
                            break;
                        starts.push_back(next);
                    }
                    icalrecur_iterator_free(iterator);
                }
            }
        }
        for (icalproperty *rdate = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); rdate;
             rdate = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(rdate);
            icaltimetype time = icaltime_is_null_time(value.time) ? value.period.start : value.time;
            if (!isSaneTime(time))
                continue;
            const ZonedTime zoned = zonedTime(root, rdate, time);
            // Kept in the series' own zone so every start compares alike.
            icaltimetype inSeriesZone = timeIn(dateOf(zoned, context), start.time.is_date, zone);
            inSeriesZone.zone = start.time.zone;
            starts.push_back(inSeriesZone);
        }
        return starts;
    }

    std::set<double> excludedDates(icalcomponent *master, const ICalendarReadContext &context) const {
        std::set<double> excluded;
        for (icalproperty *exdate = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); exdate;
             exdate = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype time = icalproperty_get_exdate(exdate);
            if (!isSaneTime(time))
                continue;
            excluded.insert(dateOf(zonedTime(root, exdate, time), context).timeIntervalSinceReferenceDate());
        }
        return excluded;
    }

    std::optional<Date> recurrenceDate(icalcomponent *component, const ICalendarReadContext &context) const {
        const ZonedTime time = propertyTime(root, component, ICAL_RECURRENCEID_PROPERTY);
        if (!time.isValid())
            return std::nullopt;
        return dateOf(time, context);
    }
};

ICalendarFile::ICalendarFile() : d(std::make_unique<Impl>()) {}

ICalendarFile::~ICalendarFile() {
    std::lock_guard guard(lock());
    d.reset();
}

std::recursive_mutex &ICalendarFile::lock() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::unique_ptr<ICalendarFile> ICalendarFile::makeEmpty() {
    std::lock_guard guard(lock());
    prepareLibical();
    std::unique_ptr<ICalendarFile> file(new ICalendarFile);
    file->d->root = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(file->d->root, icalproperty_new_version("2.0"));
    icalcomponent_add_property(file->d->root, icalproperty_new_prodid("-//Ondrix//Calendar Store//EN"));
    return file;
}

std::unique_ptr<ICalendarFile> ICalendarFile::parse(const QByteArray &data, QString *errorText) {
    std::lock_guard guard(lock());
    prepareLibical();
    const auto fail = [errorText](const QString &reason) {
        if (errorText)
            *errorText = reason;
        return std::unique_ptr<ICalendarFile>();
    };
    if (data.contains('\0'))
        return fail(QStringLiteral("holds a NUL byte"));
    if (!data.contains("BEGIN:"))
        return fail(QStringLiteral("is not iCalendar"));
    icalcomponent *parsed = icalparser_parse_string(data.constData());
    if (!parsed)
        return fail(QStringLiteral("is not iCalendar"));
    std::unique_ptr<ICalendarFile> file(new ICalendarFile);
    if (icalcomponent_isa(parsed) == ICAL_VCALENDAR_COMPONENT) {
        file->d->root = parsed;
    } else if (icalcomponent_isa(parsed) == ICAL_VEVENT_COMPONENT ||
               icalcomponent_isa(parsed) == ICAL_VTODO_COMPONENT) {
        file->d->root = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
        icalcomponent_add_component(file->d->root, parsed);
    } else {
        icalcomponent_free(parsed);
        return fail(QStringLiteral("holds no calendar"));
    }
    file->m_hasParseErrors = icalcomponent_count_errors(file->d->root) > 0;
    // Items without UID or start cannot be named or placed: the file is
    // unusable rather than half read.
    bool hasItem = false;
    for (icalcomponent_kind kind : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT}) {
        for (icalcomponent *c = icalcomponent_get_first_component(file->d->root, kind); c;
             c = icalcomponent_get_next_component(file->d->root, kind)) {
            const char *uid = icalcomponent_get_uid(c);
            if (!uid || !*uid)
                return fail(QStringLiteral("holds an item without UID"));
            if (kind == ICAL_VEVENT_COMPONENT && !propertyTime(file->d->root, c, ICAL_DTSTART_PROPERTY).isValid())
                return fail(QStringLiteral("holds an event without a valid start"));
            hasItem = true;
        }
    }
    if (!hasItem)
        return fail(QStringLiteral("holds no event or to-do"));
    return file;
}

QStringList ICalendarFile::uids() const {
    std::lock_guard guard(lock());
    QStringList uids;
    for (icalcomponent_kind kind : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT}) {
        for (icalcomponent *c = icalcomponent_get_first_component(d->root, kind); c;
             c = icalcomponent_get_next_component(d->root, kind)) {
            const QString uid = fromUtf8(icalcomponent_get_uid(c));
            if (!uid.isEmpty() && !uids.contains(uid))
                uids.append(uid);
        }
    }
    return uids;
}

std::optional<ICalendarFile::ItemKind> ICalendarFile::kind(const QString &uid) const {
    std::lock_guard guard(lock());
    const Impl::Item item = d->item(uid);
    if (!item.master && item.overrides.empty())
        return std::nullopt;
    return item.kind;
}

QString ICalendarFile::recurrenceText(Date occurrenceDate, bool isAllDay, const QString &floatingTimeZone) {
    std::lock_guard guard(lock());
    prepareLibical();
    icaltimezone *zone = isAllDay ? zoneWithIdentifier(floatingTimeZone) : icaltimezone_get_utc_timezone();
    const icaltimetype time = timeIn(occurrenceDate, isAllDay, zone ? zone : icaltimezone_get_utc_timezone());
    return QStringLiteral("/RID=") + fromUtf8(icaltime_as_ical_string(time));
}

QList<StoredEvent> ICalendarFile::events(const QString &uid, Date start, Date end,
                                         const ICalendarReadContext &context) const {
    std::lock_guard guard(lock());
    Impl::Series &series = d->cachedSeries(uid, context);
    QList<StoredEvent> result;
    if (!series.isEvent)
        return result;
    const auto overlaps = [&](const StoredEvent &event) {
        if (event.startDate >= end)
            return false;
        return event.endDate > start || (event.endDate == event.startDate && event.startDate >= start);
    };
    if (!series.hasMaster || !series.base.hasRecurrenceRules) {
        if (series.hasMaster && overlaps(series.base))
            result.append(series.base);
        for (const StoredEvent &event : series.detached)
            if (overlaps(event))
                result.append(event);
        return result;
    }
    const Impl::Item item = d->item(uid);
    const double length =
        series.base.endDate.timeIntervalSinceReferenceDate() - series.base.startDate.timeIntervalSinceReferenceDate();
    const Date searchStart = Date::withTimeInterval(-length, start);
    std::vector<std::pair<Date, Date>> spans;
    const auto firstBlock = qint64(std::floor(searchStart.timeIntervalSinceReferenceDate() / Impl::expansionBlock));
    const auto lastBlock = qint64(std::floor(end.timeIntervalSinceReferenceDate() / Impl::expansionBlock));
    if (lastBlock - firstBlock >= 64) {   // a window too wide to keep in blocks
        spans = d->spansOf(item.master, series, searchStart, end, context);
    } else {
        for (qint64 block = firstBlock; block <= lastBlock; ++block) {
            auto found = series.blocks.find(block);
            if (found == series.blocks.end()) {
                if (series.blocks.size() > 256)
                    series.blocks.clear();
                const Date blockStart = Date::withTimeIntervalSinceReferenceDate(double(block) * Impl::expansionBlock);
                found = series.blocks
                            .emplace(block, d->spansOf(item.master, series, blockStart,
                                                       Date::withTimeInterval(Impl::expansionBlock, blockStart), context))
                            .first;
            }
            spans.insert(spans.end(), found->second.begin(), found->second.end());
        }
    }
    std::set<double> seen;
    for (const auto &[occurrenceStart, occurrenceEnd] : spans) {
        const double key = occurrenceStart.timeIntervalSinceReferenceDate();
        if (!seen.insert(key).second)
            continue;
        StoredEvent event = series.base;
        event.startDate = occurrenceStart;
        event.endDate = occurrenceEnd;
        event.occurrenceDate = occurrenceStart;
        if (overlaps(event)) {
            result.append(event);
            if (result.size() >= context.maximumOccurrences)
                break;
        }
    }
    for (const StoredEvent &event : series.detached)
        if (overlaps(event))
            result.append(event);
    std::stable_sort(result.begin(), result.end(),
                     [](const StoredEvent &a, const StoredEvent &b) { return a.startDate < b.startDate; });
    return result;
}

std::optional<StoredEvent> ICalendarFile::event(const QString &uid, const QString &recurrenceText,
                                                const ICalendarReadContext &context) const {
    std::lock_guard guard(lock());
    const Impl::Item item = d->item(uid);
    if (item.kind != ItemKind::event)
        return std::nullopt;
    if (!recurrenceText.isEmpty()) {
        for (icalcomponent *component : item.overrides) {
            StoredEvent event = d->eventFrom(component, context);
            event.occurrenceDate = d->recurrenceDate(component, context);
            if (!event.occurrenceDate ||
                ICalendarFile::recurrenceText(*event.occurrenceDate, event.isAllDay, context.floatingTimeZone) !=
                    recurrenceText)
                continue;
            event.hasRecurrenceRules = true;
            event.isDetached = true;
            event.eventIdentifier += recurrenceText;
            return event;
        }
        return std::nullopt;
    }
    if (!item.master)
        return std::nullopt;
    StoredEvent event = d->cachedSeries(uid, context).base;
    if (event.hasRecurrenceRules)
        event.occurrenceDate = event.startDate;
    return event;
}

std::optional<StoredReminder> ICalendarFile::reminder(const QString &uid, const ICalendarReadContext &context) const {
    std::lock_guard guard(lock());
    const Impl::Item item = d->item(uid);
    if (item.kind != ItemKind::reminder || !item.master)
        return std::nullopt;
    icalcomponent *component = item.master;
    StoredReminder reminder;
    reminder.calendarIdentifier = context.calendarIdentifier;
    reminder.calendarItemExternalIdentifier = uid;
    reminder.calendarItemIdentifier = context.calendarIdentifier + u':' + uid;
    reminder.title = textProperty(component, ICAL_SUMMARY_PROPERTY);
    reminder.notes = optionalTextProperty(component, ICAL_DESCRIPTION_PROPERTY);
    reminder.url = optionalTextProperty(component, ICAL_URL_PROPERTY);
    reminder.location = optionalTextProperty(component, ICAL_LOCATION_PROPERTY);
    const auto components = [&](icalproperty_kind kind) -> std::optional<DateComponents> {
        const ZonedTime time = propertyTime(d->root, component, kind);
        if (!time.isValid())
            return std::nullopt;
        DateComponents result;
        result.year = time.time.year;
        result.month = time.time.month;
        result.day = time.time.day;
        if (!time.time.is_date) {
            result.hour = time.time.hour;
            result.minute = time.time.minute;
            result.second = time.time.second;
            if (time.zone == icaltimezone_get_utc_timezone())
                result.timeZone = TimeZone::gmt();
            else if (time.zone)
                result.timeZone = TimeZone::withIdentifier(fromUtf8(icaltimezone_get_location(time.zone)));
        }
        return result;
    };
    reminder.startDateComponents = components(ICAL_DTSTART_PROPERTY);
    reminder.dueDateComponents = components(ICAL_DUE_PROPERTY);
    if (reminder.dueDateComponents && reminder.dueDateComponents->timeZone)
        reminder.timeZone = reminder.dueDateComponents->timeZone->identifier();
    else if (reminder.startDateComponents && reminder.startDateComponents->timeZone)
        reminder.timeZone = reminder.startDateComponents->timeZone->identifier();
    if (const ZonedTime completed = propertyTime(d->root, component, ICAL_COMPLETED_PROPERTY); completed.isValid()) {
        reminder.completionDate = dateOf(completed, context);
    } else if (icalcomponent_get_status(component) == ICAL_STATUS_COMPLETED) {
        // Completed without saying when: the last change is the best guess.
        const ZonedTime modified = propertyTime(d->root, component, ICAL_LASTMODIFIED_PROPERTY);
        const ZonedTime stamp = propertyTime(d->root, component, ICAL_DTSTAMP_PROPERTY);
        reminder.completionDate = modified.isValid() ? dateOf(modified, context)
                                  : stamp.isValid()  ? dateOf(stamp, context)
                                                     : Date();
    }
    // A PRIORITY outside the scale another tool wrote says nothing.
    if (icalproperty *priority = icalcomponent_get_first_property(component, ICAL_PRIORITY_PROPERTY)) {
        const int value = icalproperty_get_priority(priority);
        reminder.priority = value >= 0 && value <= 9 ? value : 0;
    }
    reminder.hasRecurrenceRules = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY) != nullptr;
    reminder.alarms = alarmsIn(component);
    if (const ZonedTime created = propertyTime(d->root, component, ICAL_CREATED_PROPERTY); created.isValid())
        reminder.creationDate = dateOf(created, context);
    if (const ZonedTime modified = propertyTime(d->root, component, ICAL_LASTMODIFIED_PROPERTY); modified.isValid())
        reminder.lastModifiedDate = dateOf(modified, context);
    return reminder;
}

namespace {

void stamp(icalcomponent *component, Date now, bool isNew) {
    const icaltimetype time = timeIn(now, false, icaltimezone_get_utc_timezone());
    removeProperties(component, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(component, icalproperty_new_dtstamp(time));
    removeProperties(component, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(component, icalproperty_new_lastmodified(time));
    if (isNew && !icalcomponent_get_first_property(component, ICAL_CREATED_PROPERTY))
        icalcomponent_add_property(component, icalproperty_new_created(time));
}

} // namespace

void ICalendarFile::saveEvent(const StoredEvent &event, const ICalendarReadContext &context, Date now) {
    std::lock_guard guard(lock());
    d->series.clear();
    const Impl::Item item = d->item(event.calendarItemExternalIdentifier);
    icalcomponent *target = nullptr;
    StoredEvent before;
    bool isNew = false;
    if (item.master && d->eventFrom(item.master, context).hasRecurrenceRules &&
        (event.occurrenceDate || event.isDetached)) {
        const ZonedTime seriesStart = propertyTime(d->root, item.master, ICAL_DTSTART_PROPERTY);
        const Date original = event.occurrenceDate.value_or(event.startDate);
        for (icalcomponent *component : item.overrides)
            if (d->recurrenceDate(component, context) == original)
                target = component;
        if (!target) {
            // A new detached occurrence starts as a copy of the series
            // without its rules, at the occurrence's own time.
            target = icalcomponent_new_clone(item.master);
            for (icalproperty_kind kind : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY,
                                           ICAL_EXRULE_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DURATION_PROPERTY})
                removeProperties(target, kind);
            const StoredEvent series = d->eventFrom(item.master, context);
            icaltimezone *zone = seriesStart.zone ? seriesStart.zone : floatingZone(context);
            const icaltimetype originalTime = timeIn(original, seriesStart.time.is_date, zone);
            setTime(d->root, target, ICAL_RECURRENCEID_PROPERTY, originalTime,
                    seriesStart.time.is_date ? nullptr : seriesStart.zone);
            setTime(d->root, target, ICAL_DTSTART_PROPERTY, originalTime,
                    seriesStart.time.is_date ? nullptr : seriesStart.zone);
            const Date originalEnd = Date::withTimeInterval(
                series.endDate.timeIntervalSinceReferenceDate() - series.startDate.timeIntervalSinceReferenceDate(),
                original);
            setTime(d->root, target, ICAL_DTEND_PROPERTY, timeIn(originalEnd, seriesStart.time.is_date, zone),
                    seriesStart.time.is_date ? nullptr : seriesStart.zone);
            icalcomponent_add_component(d->root, target);
        }
        before = d->eventFrom(target, context);
    } else if (item.master) {
        target = item.master;
        before = d->eventFrom(target, context);
    } else {
        target = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_set_uid(target, event.calendarItemExternalIdentifier.toUtf8().constData());
        icalcomponent_add_component(d->root, target);
        before.title = QStringLiteral("\x01");   // differs from every title, so it is written
        before.startDate = Date::distantPast();
        isNew = true;
    }

    // Only what changed is written, so parameters and forms we do not model
    // stay as they were.
    if (before.title != event.title)
        setText(target, ICAL_SUMMARY_PROPERTY, event.title);
    if (before.notes != event.notes)
        setText(target, ICAL_DESCRIPTION_PROPERTY, event.notes);
    if (before.url != event.url)
        setText(target, ICAL_URL_PROPERTY, event.url);
    if (before.location != event.location)
        setText(target, ICAL_LOCATION_PROPERTY, event.location);
    if (before.structuredLocation != event.structuredLocation)
        writeStructuredLocation(target, event.structuredLocation);
    const bool timesChanged = isNew || before.startDate != event.startDate || before.endDate != event.endDate ||
                              before.isAllDay != event.isAllDay || before.timeZone != event.timeZone;
    if (timesChanged) {
        icaltimezone *zone = eventZone(event);
        setTime(d->root, target, ICAL_DTSTART_PROPERTY, eventTime(event.startDate, event, context), zone);
        removeProperties(target, ICAL_DURATION_PROPERTY);
        Date end = event.endDate;
        if (event.isAllDay && end <= event.startDate)
            end = Date::withTimeInterval(86400, event.startDate);
        setTime(d->root, target, ICAL_DTEND_PROPERTY, eventTime(end, event, context), zone);
    }
    if (before.status != event.status) {
        removeProperties(target, ICAL_STATUS_PROPERTY);
        const icalproperty_status status = event.status == StoredEventStatus::confirmed   ? ICAL_STATUS_CONFIRMED
                                           : event.status == StoredEventStatus::tentative ? ICAL_STATUS_TENTATIVE
                                           : event.status == StoredEventStatus::canceled  ? ICAL_STATUS_CANCELLED
                                                                                          : ICAL_STATUS_NONE;
        if (status != ICAL_STATUS_NONE)
            icalcomponent_add_property(target, icalproperty_new_status(status));
    }
    if (before.availability != event.availability) {
        removeProperties(target, ICAL_TRANSP_PROPERTY);
        icalcomponent_add_property(target, icalproperty_new_transp(event.availability == StoredEventAvailability::free
                                                                       ? ICAL_TRANSP_TRANSPARENT
                                                                       : ICAL_TRANSP_OPAQUE));
    }
    if (isNew || before.alarms != event.alarms)
        writeAlarms(target, event.alarms, event.title);
    stamp(target, now, isNew);
}

bool ICalendarFile::removeEvent(const StoredEvent &event, const ICalendarReadContext &context) {
    std::lock_guard guard(lock());
    d->series.clear();
    const Impl::Item item = d->item(event.calendarItemExternalIdentifier);
    const bool recurs = item.master && d->eventFrom(item.master, context).hasRecurrenceRules;
    if (!recurs || !(event.occurrenceDate || event.isDetached)) {
        removeItem(event.calendarItemExternalIdentifier);
        return true;
    }
    const Date original = event.occurrenceDate.value_or(event.startDate);
    for (icalcomponent *component : item.overrides) {
        if (d->recurrenceDate(component, context) == original) {
            icalcomponent_remove_component(d->root, component);
            icalcomponent_free(component);
        }
    }
    const ZonedTime seriesStart = propertyTime(d->root, item.master, ICAL_DTSTART_PROPERTY);
    icaltimezone *zone = seriesStart.zone ? seriesStart.zone : floatingZone(context);
    icalcomponent_add_property(item.master, timeProperty(d->root, ICAL_EXDATE_PROPERTY,
                                                         timeIn(original, seriesStart.time.is_date, zone),
                                                         seriesStart.time.is_date ? nullptr : seriesStart.zone));
    stamp(item.master, nowDate(), false);
    return false;
}

void ICalendarFile::saveReminder(const StoredReminder &reminder, const ICalendarReadContext &context, Date now) {
    std::lock_guard guard(lock());
    d->series.clear();
    const Impl::Item item = d->item(reminder.calendarItemExternalIdentifier);
    icalcomponent *target = item.master;
    std::optional<StoredReminder> before;
    bool isNew = false;
    if (target) {
        before = this->reminder(reminder.calendarItemExternalIdentifier, context);
    } else {
        target = icalcomponent_new(ICAL_VTODO_COMPONENT);
        icalcomponent_set_uid(target, reminder.calendarItemExternalIdentifier.toUtf8().constData());
        icalcomponent_add_component(d->root, target);
        isNew = true;
    }
    if (!before || before->title != reminder.title)
        setText(target, ICAL_SUMMARY_PROPERTY, reminder.title);
    if (!before || before->notes != reminder.notes)
        setText(target, ICAL_DESCRIPTION_PROPERTY, reminder.notes);
    if (!before || before->url != reminder.url)
        setText(target, ICAL_URL_PROPERTY, reminder.url);
    if (!before || before->location != reminder.location)
        setText(target, ICAL_LOCATION_PROPERTY, reminder.location);
    const auto writeComponents = [&](icalproperty_kind kind, const std::optional<DateComponents> &components) {
        removeProperties(target, kind);
        if (!components || !components->year || !components->month || !components->day)
            return;
        icaltimetype time = icaltime_null_time();
        time.year = *components->year;
        time.month = *components->month;
        time.day = *components->day;
        icaltimezone *zone = nullptr;
        if (!components->hour) {
            time.is_date = 1;
        } else {
            time.hour = *components->hour;
            time.minute = components->minute.value_or(0);
            time.second = components->second.value_or(0);
            if (components->timeZone)
                zone = components->timeZone->identifier() == u"GMT" ? icaltimezone_get_utc_timezone()
                                                                    : zoneWithIdentifier(components->timeZone->identifier());
        }
        if (!isSaneTime(time))
            return;
        icalcomponent_add_property(target, timeProperty(d->root, kind, time, zone));
    };
    if (!before || before->startDateComponents != reminder.startDateComponents)
        writeComponents(ICAL_DTSTART_PROPERTY, reminder.startDateComponents);
    if (!before || before->dueDateComponents != reminder.dueDateComponents)
        writeComponents(ICAL_DUE_PROPERTY, reminder.dueDateComponents);
    if (!before || before->completionDate != reminder.completionDate) {
        removeProperties(target, ICAL_COMPLETED_PROPERTY);
        removeProperties(target, ICAL_STATUS_PROPERTY);
        if (reminder.completionDate) {
            icalcomponent_add_property(target, icalproperty_new_completed(timeIn(
                                                   *reminder.completionDate, false, icaltimezone_get_utc_timezone())));
            icalcomponent_add_property(target, icalproperty_new_status(ICAL_STATUS_COMPLETED));
        } else {
            icalcomponent_add_property(target, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
        }
    }
    if (!before || before->priority != reminder.priority) {
        removeProperties(target, ICAL_PRIORITY_PROPERTY);
        if (reminder.priority > 0)
            icalcomponent_add_property(target, icalproperty_new_priority(std::clamp(reminder.priority, 0, 9)));
    }
    if (!before || before->alarms != reminder.alarms)
        writeAlarms(target, reminder.alarms, reminder.title);
    stamp(target, now, isNew);
}

void ICalendarFile::removeItem(const QString &uid) {
    std::lock_guard guard(lock());
    d->series.clear();
    const Impl::Item item = d->item(uid);
    std::vector<icalcomponent *> doomed = item.overrides;
    if (item.master)
        doomed.push_back(item.master);
    for (icalcomponent *component : doomed) {
        icalcomponent_remove_component(d->root, component);
        icalcomponent_free(component);
    }
}

QByteArray ICalendarFile::serialized() const {
    std::lock_guard guard(lock());
    char *text = icalcomponent_as_ical_string_r(d->root);
    QByteArray result(text ? text : "");
    icalmemory_free_buffer(text);
    return result;
}

} // namespace platform
