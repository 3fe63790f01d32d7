/*
 * Turns the VALARM components of an event or to-do into StoredAlarm values and writes a changed
 * list back into the same component. Reading and writing share one reader, alarmFrom, so
 * writeAlarms can tell by plain equality which alarms the file already holds and leave those
 * untouched. Relative offsets are shifted by the AlarmAnchor while reading, so a list matches the
 * file only when it is compared under the anchor it was read with.
 */
#include "Platform/CalendarStore/Vdir/ICalendarAlarms.h"

#include <vector>
#include "Platform/CalendarStore/Vdir/ICalendarProperties.h"
#include "Platform/CalendarStore/Vdir/ICalendarTime.h"

namespace platform::ical {

namespace {

// A VALARM without a trigger is no alarm the store can show; it is left
// alone.
std::optional<StoredAlarm> alarmFrom(icalcomponent *valarm, const AlarmAnchor &anchor) {
    icalproperty *trigger = icalcomponent_get_first_property(valarm, ICAL_TRIGGER_PROPERTY);
    if (!trigger)
        return std::nullopt;
    StoredAlarm alarm;
    const icaltriggertype value = icalproperty_get_trigger(trigger);
    // A trigger carries either a time or a duration. A null time means the duration counts, even
    // when that is zero, which is an alarm at the anchor point itself.
    if (!icaltime_is_null_time(value.time)) {
        icaltimetype time = value.time;
        time.zone = nullptr;
        alarm.absoluteDate = Date::withTimeIntervalSince1970(
            static_cast<double>(icaltime_as_timet_with_zone(time, icaltimezone_get_utc_timezone())));
    } else {
        icalparameter *related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        const bool fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
        // For an event one hour long, RELATED=END with -PT10M gives -600 + 3600 = 3000, that is 50
        // minutes after the start. An anchor without that time adds 0.
        alarm.relativeOffset =
            icaldurationtype_as_int(value.duration) + (fromEnd ? anchor.end : anchor.start).value_or(0);
    }
    if (icalproperty *action = icalcomponent_get_first_property(valarm, ICAL_ACTION_PROPERTY);
        action && icalproperty_get_action(action) == ICAL_ACTION_AUDIO) {
        icalproperty *attach = icalcomponent_get_first_property(valarm, ICAL_ATTACH_PROPERTY);
        const QString sound = attach ? fromUtf8(icalproperty_get_value_as_string(attach)) : QString();
        // "Default" stands for an AUDIO alarm whose ATTACH is absent or empty. newAlarm tests for
        // the same word and then writes no ATTACH, so the two must change together or the alarm no
        // longer reads back equal.
        alarm.soundName = sound.isEmpty() ? QStringLiteral("Default") : sound;
    }
    if (icalproperty *proximity = xProperty(valarm, "X-APPLE-PROXIMITY")) {
        const QString text = fromUtf8(icalproperty_get_value_as_string(proximity)).toUpper();
        alarm.proximity = text == u"ARRIVE"   ? StoredAlarmProximity::enter
                          : text == u"DEPART" ? StoredAlarmProximity::leave
                                              : StoredAlarmProximity::none;
    }
    alarm.structuredLocation = structuredLocationIn(valarm);
    return alarm;
}

icalcomponent *newAlarm(const StoredAlarm &alarm, const QString &description, bool relatedToEnd) {
    icalcomponent *valarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icaltriggertype trigger{};
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_null_duration();
    // An offset is cut to whole seconds toward zero: -90.5 is written as -90.
    if (alarm.absoluteDate)
        trigger.time = timeIn(*alarm.absoluteDate, false, icaltimezone_get_utc_timezone());
    else
        trigger.duration = icaldurationtype_from_int(static_cast<int>(alarm.relativeOffset));
    icalproperty *triggerProperty = icalproperty_new_trigger(trigger);
    if (!alarm.absoluteDate && relatedToEnd)
        icalproperty_add_parameter(triggerProperty, icalparameter_new_related(ICAL_RELATED_END));
    icalcomponent_add_property(valarm, triggerProperty);
    if (!alarm.soundName.isEmpty()) {
        icalcomponent_add_property(valarm, icalproperty_new_action(ICAL_ACTION_AUDIO));
        if (alarm.soundName != u"Default") {
            icalattach *attach = icalattach_new_from_url(alarm.soundName.toUtf8().constData());
            icalcomponent_add_property(valarm, icalproperty_new_attach(attach));
            // The new property holds its own reference to the attachment, so the one from its
            // creation is given up here; keeping it would leak.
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
    return valarm;
}

} // namespace

QList<StoredAlarm> readAlarms(icalcomponent *component, const AlarmAnchor &anchor) {
    QList<StoredAlarm> alarms;
    for (icalcomponent *valarm = icalcomponent_get_first_component(component, ICAL_VALARM_COMPONENT); valarm;
         valarm = icalcomponent_get_next_component(component, ICAL_VALARM_COMPONENT)) {
        if (std::optional<StoredAlarm> alarm = alarmFrom(valarm, anchor))
            alarms.append(*alarm);
    }
    return alarms;
}

void writeAlarms(icalcomponent *component, const QList<StoredAlarm> &alarms, const QString &description,
                 const AlarmAnchor &anchor, bool newRelatedToEnd) {
    // One flag for each wanted alarm, so that it pairs with at most one VALARM. If the file holds
    // an alarm at -600 twice and the list names it once, the first stays and the second is
    // removed; the other way round, one is added.
    std::vector<bool> present(size_t(alarms.size()), false);
    // libical keeps the position of the walk inside the component, so removals wait until the walk
    // is over.
    std::vector<icalcomponent *> doomed;
    for (icalcomponent *valarm = icalcomponent_get_first_component(component, ICAL_VALARM_COMPONENT); valarm;
         valarm = icalcomponent_get_next_component(component, ICAL_VALARM_COMPONENT)) {
        const std::optional<StoredAlarm> existing = alarmFrom(valarm, anchor);
        if (!existing)
            continue;
        bool kept = false;
        for (qsizetype i = 0; i < alarms.size() && !kept; ++i) {
            if (!present[size_t(i)] && alarms[i] == *existing)
                present[size_t(i)] = kept = true;
        }
        if (!kept)
            doomed.push_back(valarm);
    }
    for (icalcomponent *valarm : doomed) {
        icalcomponent_remove_component(component, valarm);
        icalcomponent_free(valarm);
    }
    for (qsizetype i = 0; i < alarms.size(); ++i) {
        if (!present[size_t(i)])
            icalcomponent_add_component(component, newAlarm(alarms[i], description, newRelatedToEnd));
    }
}

} // namespace platform::ical
