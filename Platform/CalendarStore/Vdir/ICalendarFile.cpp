/*
 * Holds one iCalendar file as a libical tree, answers events, occurrences and reminders from it,
 * and writes changes back into the same tree until it is serialized. Lookups go through an index
 * by UID, and recurring events through a cache of series that is filled block by block. A save
 * first reads the item as the file has it and then writes just the fields that differ. The index
 * holds pointers into the tree, so a change drops index and cache before and after its work. One
 * recursive mutex, shared by all files, guards all of this, since public methods call each other
 * while holding it.
 */
#include "Platform/CalendarStore/Vdir/ICalendarFile.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include "Platform/CalendarStore/Vdir/ICalendarAlarms.h"
#include "Platform/CalendarStore/Vdir/ICalendarProperties.h"
#include "Platform/CalendarStore/Vdir/ICalendarTime.h"

namespace platform {

namespace {

// Turns off libical's habit of aborting on errors, so that bad input comes back as a null result
// or an error count. The static makes it happen once, on the first call from any entry point that
// may come first.
void prepareLibical() {
    static const bool prepared = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)prepared;
}

// Drops the seven characters of "mailto:" in any letter case, so that addresses compare equal with
// and without the scheme. Other schemes stay as they are.
QString plainAddress(const QString &url) {
    return url.startsWith(u"mailto:", Qt::CaseInsensitive) ? url.mid(7) : url;
}

StoredParticipant participantFrom(icalproperty *property, const ICalendarReadContext &context) {
    StoredParticipant participant;
    participant.url = ical::fromUtf8(icalproperty_get_value_as_string(property));
    participant.name = ical::fromUtf8(icalproperty_get_parameter_as_string(property, "CN"));
    // An absent CUTYPE, ROLE or PARTSTAT takes the default of iCalendar: a person, required, still
    // to answer. A value that is present but not listed here leaves the field at unknown, so the
    // two cases stay apart.
    const QString cutype = ical::fromUtf8(icalproperty_get_parameter_as_string(property, "CUTYPE")).toUpper();
    if (cutype.isEmpty() || cutype == u"INDIVIDUAL")
        participant.participantType = StoredParticipantType::person;
    else if (cutype == u"ROOM")
        participant.participantType = StoredParticipantType::room;
    else if (cutype == u"RESOURCE")
        participant.participantType = StoredParticipantType::resource;
    else if (cutype == u"GROUP")
        participant.participantType = StoredParticipantType::group;
    const QString role = ical::fromUtf8(icalproperty_get_parameter_as_string(property, "ROLE")).toUpper();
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
    const QString partstat = ical::fromUtf8(icalproperty_get_parameter_as_string(property, "PARTSTAT")).toUpper();
    participant.participantStatus = partstat.isEmpty() ? StoredParticipantStatus::pending
                                                       : statuses.value(partstat, StoredParticipantStatus::unknown);
    const QString address = plainAddress(participant.url);
    // An attendee without an address matches nobody, even if the user's own list has an empty
    // entry.
    participant.isCurrentUser =
        !address.isEmpty() && std::any_of(context.currentUserAddresses.begin(), context.currentUserAddresses.end(),
                                          [&](const QString &own) {
                                              return plainAddress(own).compare(address, Qt::CaseInsensitive) == 0;
                                          });
    return participant;
}

// The zone to write an item's times in: the zone its property has now when
// that is the zone asked for, so a zone the file defines under a name of its
// own stays with its definition; else the zone of that name. None: floating.
icaltimezone *zoneForWriting(icalcomponent *root, icalcomponent *component, icalproperty_kind kind,
                             const QString &identifier) {
    if (identifier.isEmpty())
        return nullptr;
    if (const auto current = ical::propertyTime(root, component, kind);
        current.zone && ical::zoneIdentifier(current.zone) == identifier)
        return current.zone;
    return ical::resolveZone(root, identifier.toUtf8().constData());
}

Date nowDate() {
    return Date::now();
}

} // namespace

struct ICalendarFile::Impl {
    // Owned by this object and freed with it, together with the components added below it.
    icalcomponent *root = nullptr;   // always a VCALENDAR

    // Series starts by UID and block of days, so that a calendar fetched
    // week by week expands each series once per block, not once per week.
    // Any change to the file drops them.
    static constexpr double expansionBlock = 64 * 86400.0;
    // All that is known of one UID apart from the window asked for. Only the blocks are filled
    // later, by events(). A UID that is unknown or names a reminder is kept too, with isEvent
    // false, so asking again costs no new reading.
    struct Series {
        bool isEvent = false;
        bool hasMaster = false;
        // The master as an event. Each generated occurrence is a copy of it with other dates.
        StoredEvent base;
        ical::ZonedTime seriesStart;
        // The length in calendar days, used for all-day series in place of elapsed seconds,
        // because a day may last 23 or 25 hours where clocks change.
        icaldurationtype allDayLength = icaldurationtype_null_duration();
        // Keyed by seconds since the reference date and looked up by exact equality, so both sides
        // have to go through dateOf under the same context.
        std::set<double> excluded;      // excluded and detached starts
        QList<StoredEvent> detached;
        // Spans by block number, which is the reference-date seconds divided by expansionBlock and
        // rounded down.
        std::map<qint64, std::vector<std::pair<Date, Date>>> blocks;
    };
    std::unordered_map<QString, Series> series;
    // The floating zone and calendar the cached series were read with; see cachedSeries.
    QString expansionZone;
    QString expansionCalendar;

    // Answers the series of a UID, reading it on first use. The reference stays valid until the
    // next call that may clear the cache, so do not hold it across another cachedSeries or
    // forgetReadings.
    Series &cachedSeries(const QString &uid, const ICalendarReadContext &context) {
        // Cached dates depend on the floating zone and cached identifiers on the calendar, so a
        // new value of either makes the whole cache stale.
        if (expansionZone != context.floatingTimeZone || expansionCalendar != context.calendarIdentifier) {
            series.clear();
            expansionZone = context.floatingTimeZone;
            expansionCalendar = context.calendarIdentifier;
        }
        auto found = series.find(uid);
        if (found == series.end()) {
            // Bounds the cache, as UIDs the file does not hold are cached too. With 200 items it
            // is emptied once it exceeds 1024 entries, with 5000 items once it exceeds 5000, so a
            // full pass over a large file does not throw away its own work.
            if (series.size() > std::max<size_t>(1024, size_t(items().size())))
                series.clear();
            found = series.emplace(uid, seriesOf(uid, context)).first;
        }
        return found->second;
    }

    // Reads what the file says about a UID without expanding any rule. Overrides come first, as
    // their original starts must be in the excluded set before spansOf runs.
    Series seriesOf(const QString &uid, const ICalendarReadContext &context) const {
        Series result;
        const Item found = item(uid);
        result.isEvent = found.kind == ItemKind::event && (found.master || !found.overrides.empty());
        if (!result.isEvent)
            return result;
        for (icalcomponent *component : found.overrides) {
            StoredEvent event = eventFrom(component, context);
            // The original start comes from RECURRENCE-ID and stays the same when the occurrence
            // is moved; it is what ties the override to the slot of the rule it replaces.
            event.occurrenceDate = recurrenceDate(component, context);
            event.hasRecurrenceRules = true;
            event.isDetached = true;
            if (event.occurrenceDate) {
                event.eventIdentifier +=
                    ICalendarFile::recurrenceText(*event.occurrenceDate, event.isAllDay, context.floatingTimeZone);
                // The rule still produces the original start, so it is excluded here; otherwise a
                // moved occurrence would show at both its old and its new time. An override
                // without a readable RECURRENCE-ID replaces nothing but is still listed.
                result.excluded.insert(event.occurrenceDate->timeIntervalSinceReferenceDate());
            }
            result.detached.append(event);
        }
        // A file may hold just overrides, for instance when someone is invited to a single
        // occurrence. Then there is no base to expand and the detached events are all there is.
        if (!found.master)
            return result;
        result.hasMaster = true;
        result.base = eventFrom(found.master, context);
        result.seriesStart = ical::propertyTime(root, found.master, ICAL_DTSTART_PROPERTY);
        const ical::ZonedTime seriesEnd = ical::propertyTime(root, found.master, ICAL_DTEND_PROPERTY);
        // Subtracts dates, not moments: a DTSTART of 1 March and a DTEND of 4 March give three
        // days. Without a valid DTEND the length is one day.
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
            // Starts come as fields in the zone of the series. They become moments here, so the
            // exclusion test and the spans are independent of how each was written.
            const Date occurrence = ical::dateOf(time, series.seriesStart.zone, context);
            if (series.excluded.count(occurrence.timeIntervalSinceReferenceDate()))
                continue;
            // Timed occurrences keep their elapsed length, while all-day ones add whole days to
            // the date. Adding 86400 seconds to midnight on a 23-hour day would end at 01:00 of
            // the next day instead of at midnight.
            const Date occurrenceEnd = series.base.isAllDay
                                           ? ical::dateOf(icaltime_add(time, series.allDayLength), nullptr, context)
                                           : Date::withTimeInterval(length, occurrence);
            spans.emplace_back(occurrence, std::max(occurrence, occurrenceEnd));
        }
        return spans;
    }

    ~Impl() {
        if (root)
            icalcomponent_free(root);
    }

    // The components that share one UID: the master, without RECURRENCE-ID, and the overrides of
    // single occurrences. The pointers belong to the tree and become stale when the component is
    // removed. An unknown UID gives the default value, which has neither and whose kind is event.
    struct Item {
        icalcomponent *master = nullptr;
        std::vector<icalcomponent *> overrides;
        ItemKind kind = ItemKind::event;
    };

    // The items by UID and the UIDs in the order the file first names them,
    // made in one walk over the file on first use after a change, so that
    // no lookup walks the whole file again: a file of many items is read in
    // time linear in its length.
    mutable std::optional<QHash<QString, Item>> itemIndex;
    // Filled together with itemIndex, so read it after a call to items().
    mutable QStringList itemOrder;

    // Builds the index on first use, though const; the lock its callers hold is what makes that
    // possible. Components without a UID are left out.
    const QHash<QString, Item> &items() const {
        if (itemIndex)
            return *itemIndex;
        itemIndex.emplace();
        itemOrder.clear();
        // Events are walked before to-dos, so itemOrder lists the UIDs of events first, whatever
        // their places in the file.
        for (icalcomponent_kind kind : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT}) {
            for (icalcomponent *c = icalcomponent_get_first_component(root, kind); c;
                 c = icalcomponent_get_next_component(root, kind)) {
                const QString uid = ical::fromUtf8(icalcomponent_get_uid(c));
                if (uid.isEmpty())
                    continue;
                auto found = itemIndex->find(uid);
                if (found == itemIndex->end()) {
                    found = itemIndex->insert(uid, Item{});
                    itemOrder.append(uid);
                }
                Item &entry = found.value();
                entry.kind = kind == ICAL_VTODO_COMPONENT ? ItemKind::reminder : ItemKind::event;
                // Of several components with one UID and no RECURRENCE-ID the first becomes the
                // master; later ones are not indexed.
                if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                    entry.overrides.push_back(c);
                else if (!entry.master)
                    entry.master = c;
            }
        }
        return *itemIndex;
    }

    Item item(const QString &uid) const {
        return items().value(uid);
    }

    // Drops what was read from the file: every change calls it before and
    // after it touches the components.
    void forgetReadings() {
        series.clear();
        itemIndex.reset();
        itemOrder.clear();
    }

    // An event's start and end: DTEND, else DTSTART plus DURATION, else a
    // day for a date, else no length; never an end before the start.
    std::pair<Date, Date> timesOf(icalcomponent *component, const ical::ZonedTime &start,
                                  const ICalendarReadContext &context) const {
        const Date startDate = ical::dateOf(start, context);
        Date endDate = startDate;
        // DTEND wins over DURATION. A DURATION is added to the fields in the start's zone: 09:00
        // with PT1H30M ends at 10:30.
        if (const auto end = ical::propertyTime(root, component, ICAL_DTEND_PROPERTY); end.isValid())
            endDate = ical::dateOf(end, context);
        else if (icalproperty *duration = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY))
            endDate = ical::dateOf(icaltime_add(start.time, icalproperty_get_duration(duration)), start.zone, context);
        else if (start.time.is_date)
            endDate = ical::dateOf(icaltime_add(start.time, icaldurationtype_from_int(86400)), nullptr, context);
        // An end before the start, from a bad DTEND or a negative DURATION, becomes an event of no
        // length at its start.
        return {startDate, std::max(startDate, endDate)};
    }

    // Extra dates alone make a series too, so an item with RDATE and no RRULE takes the same path
    // through expansion, saving and removal.
    static bool recurs(icalcomponent *master) {
        return icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY) ||
               icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY);
    }

    // Reads one component as an event by itself, master or override alike. It leaves
    // occurrenceDate and isDetached unset; the callers that know the component's place in a series
    // fill them in and extend the identifier.
    StoredEvent eventFrom(icalcomponent *component, const ICalendarReadContext &context) const {
        StoredEvent event;
        const QString uid = ical::fromUtf8(icalcomponent_get_uid(component));
        event.calendarIdentifier = context.calendarIdentifier;
        event.calendarItemExternalIdentifier = uid;
        // Calendar "work" and UID "abc" give "work:abc". Overrides get the same text here and are
        // told apart by the suffix from recurrenceText.
        event.eventIdentifier = context.calendarIdentifier + u':' + uid;
        event.calendarItemIdentifier = event.eventIdentifier;
        event.title = ical::textProperty(component, ICAL_SUMMARY_PROPERTY);
        event.notes = ical::optionalTextProperty(component, ICAL_DESCRIPTION_PROPERTY);
        event.url = ical::optionalTextProperty(component, ICAL_URL_PROPERTY);
        event.location = ical::optionalTextProperty(component, ICAL_LOCATION_PROPERTY);
        event.structuredLocation = ical::structuredLocationIn(component);

        const ical::ZonedTime start = ical::propertyTime(root, component, ICAL_DTSTART_PROPERTY);
        event.isAllDay = start.time.is_date;
        if (start.zone)
            event.timeZone = ical::zoneIdentifier(start.zone);
        std::tie(event.startDate, event.endDate) = timesOf(component, start, context);

        switch (icalcomponent_get_status(component)) {
        case ICAL_STATUS_CONFIRMED: event.status = StoredEventStatus::confirmed; break;
        case ICAL_STATUS_TENTATIVE: event.status = StoredEventStatus::tentative; break;
        case ICAL_STATUS_CANCELLED: event.status = StoredEventStatus::canceled; break;
        default: event.status = StoredEventStatus::none; break;
        }
        // Without TRANSP the event keeps the default of its struct, which is busy, as iCalendar
        // has it.
        if (icalproperty *transp = icalcomponent_get_first_property(component, ICAL_TRANSP_PROPERTY))
            event.availability = icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT
                                     ? StoredEventAvailability::free
                                     : StoredEventAvailability::busy;
        if (icalproperty *organizer = icalcomponent_get_first_property(component, ICAL_ORGANIZER_PROPERTY))
            event.organizer = participantFrom(organizer, context);
        for (icalproperty *attendee = icalcomponent_get_first_property(component, ICAL_ATTENDEE_PROPERTY); attendee;
             attendee = icalcomponent_get_next_property(component, ICAL_ATTENDEE_PROPERTY))
            event.attendees.append(participantFrom(attendee, context));
        // Has to come after the times are set, because the anchor for alarms related to the end is
        // the length of the event.
        event.alarms = ical::readAlarms(component, alarmAnchor(event));
        if (const auto created = ical::propertyTime(root, component, ICAL_CREATED_PROPERTY); created.isValid())
            event.creationDate = ical::dateOf(created, context);
        if (const auto modified = ical::propertyTime(root, component, ICAL_LASTMODIFIED_PROPERTY); modified.isValid())
            event.lastModifiedDate = ical::dateOf(modified, context);
        event.hasRecurrenceRules = recurs(component);
        return event;
    }

    // A to-do's relative alarms count from its due date; one without a due
    // date has nothing for them to count from but the trigger itself.
    ical::AlarmAnchor toDoAlarmAnchor(icalcomponent *component, const ICalendarReadContext &context) const {
        const ical::ZonedTime due = ical::propertyTime(root, component, ICAL_DUE_PROPERTY);
        if (!due.isValid())
            return {};
        ical::AlarmAnchor anchor;
        anchor.end = 0.0;
        // A start at 08:00 and a due time at 10:00 give -7200. A trigger of -PT15M related to the
        // start then reads as -8100, which is 08:00 less 15 minutes counted from the due time.
        if (const auto start = ical::propertyTime(root, component, ICAL_DTSTART_PROPERTY); start.isValid())
            anchor.start = ical::dateOf(start, context).timeIntervalSinceReferenceDate() -
                           ical::dateOf(due, context).timeIntervalSinceReferenceDate();
        return anchor;
    }

    // An event's relative alarms count from its start.
    static ical::AlarmAnchor alarmAnchor(const StoredEvent &event) {
        // The start is the zero point and the end lies the event's length after it.
        return ical::AlarmAnchor{0.0, event.endDate.timeIntervalSinceReferenceDate() -
                                    event.startDate.timeIntervalSinceReferenceDate()};
    }

    // The starts of the series that may overlap [windowStart, windowEnd):
    // the rule's or else the series' own, and the extra dates'. Bounded by
    // the occurrence cap and a step budget, whatever the rule says.
    std::vector<icaltimetype> seriesStarts(icalcomponent *master, const ical::ZonedTime &start, Date windowStart,
                                           Date windowEnd, const ICalendarReadContext &context) const {
        std::vector<icaltimetype> starts;
        // Floating and all-day series have no zone of their own, so the window is turned into
        // fields in the same floating zone their dates are read in.
        icaltimezone *zone = start.zone ? start.zone : ical::floatingZone(context);
        bool ruled = false;
        if (icalproperty *rruleProperty = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY)) {
            icalrecurrencetype rule = icalproperty_get_rrule(rruleProperty);
            if (rule.freq != ICAL_NO_RECURRENCE) {
                ruled = true;
                // A COUNT has to be counted from the first occurrence on, so such a rule can
                // neither get another end nor start its search late. It stops by itself.
                const bool counted = rule.count > 0;
                if (!counted) {
                    // An end the rule does not give is the window's end, so no
                    // search runs on past it looking for a match.
                    icaltimetype windowEndTime = ical::timeIn(windowEnd, start.time.is_date, zone);
                    windowEndTime.zone = start.time.zone;
                    // A date drops the time of day, so a window ending at 10:00 on 5 May would
                    // become 5 May. The extra day leaves room, and the exact test against
                    // windowEnd in the loop below cuts what is too much.
                    if (start.time.is_date)
                        windowEndTime = icaltime_add(windowEndTime, icaldurationtype_from_int(86400));
                    // An end the rule gives itself stays when it is the earlier one.
                    if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, windowEndTime) > 0) {
                        rule.until = windowEndTime;
                        // UNTIL is given in UTC when the start has a zone, so the window's end is
                        // put in that form as well.
                        if (!start.time.is_date && start.zone)
                            rule.until = icaltime_convert_to_zone(windowEndTime, icaltimezone_get_utc_timezone());
                    }
                }
                if (icalrecur_iterator *iterator = icalrecur_iterator_new(rule, start.time)) {
                    // A rule without a count may start its search at the
                    // window, however long ago the series began.
                    if (!counted && windowStart > ical::dateOf(start.time, start.zone, context)) {
                        icaltimetype from = ical::timeIn(windowStart, start.time.is_date, zone);
                        from.zone = start.time.zone;
                        icalrecur_iterator_set_start(iterator, from);
                    }
                    int steps = 0;
                    // Skipped starts count against the step budget as well: a rule with a COUNT
                    // spends steps on occurrences before the window.
                    for (icaltimetype next = icalrecur_iterator_next(iterator);
                         !icaltime_is_null_time(next) && steps < context.maximumRecurrenceSteps;
                         next = icalrecur_iterator_next(iterator), ++steps) {
                        // Starts come in rising order, so the first one at or past the end closes
                        // the search. The end itself is not part of the window.
                        if (ical::dateOf(next, start.zone, context) >= windowEnd)
                            break;
                        starts.push_back(next);
                    }
                    icalrecur_iterator_free(iterator);
                }
            }
        }
        // A series of extra dates alone begins with its own start; a rule
        // answers for its start itself (the standard's examples leave out
        // a start the rule does not match).
        if (const Date first = ical::dateOf(start.time, start.zone, context);
            !ruled && first >= windowStart && first < windowEnd)
            starts.push_back(start.time);
        // Extra dates are added without a look at the window, and a counted rule gives its early
        // starts too. The result is therefore a superset; events() drops repeats and what does not
        // overlap.
        for (icalproperty *rdate = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); rdate;
             rdate = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(rdate);
            // An RDATE may be a plain time or a period; a period leaves the time null and gives
            // its start.
            icaltimetype time = icaltime_is_null_time(value.time) ? value.period.start : value.time;
            if (!ical::isSaneTime(time))
                continue;
            const ical::ZonedTime zoned = ical::zonedTime(root, rdate, time);
            // Kept in the series' own zone so every start compares alike.
            icaltimetype inSeriesZone = ical::timeIn(ical::dateOf(zoned, context), start.time.is_date, zone);
            inSeriesZone.zone = start.time.zone;
            starts.push_back(inSeriesZone);
        }
        return starts;
    }

    // The EXDATE starts as seconds since the reference date, the same key spansOf looks up. Values
    // with fields out of range are passed over.
    std::set<double> excludedDates(icalcomponent *master, const ICalendarReadContext &context) const {
        std::set<double> excluded;
        for (icalproperty *exdate = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); exdate;
             exdate = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype time = icalproperty_get_exdate(exdate);
            if (!ical::isSaneTime(time))
                continue;
            excluded.insert(ical::dateOf(ical::zonedTime(root, exdate, time), context).timeIntervalSinceReferenceDate());
        }
        return excluded;
    }

    // The original start an override stands for, or none when RECURRENCE-ID is missing or
    // unreadable.
    std::optional<Date> recurrenceDate(icalcomponent *component, const ICalendarReadContext &context) const {
        const ical::ZonedTime time = ical::propertyTime(root, component, ICAL_RECURRENCEID_PROPERTY);
        if (!time.isValid())
            return std::nullopt;
        return ical::dateOf(time, context);
    }
};

ICalendarFile::ICalendarFile() : d(std::make_unique<Impl>()) {}

ICalendarFile::~ICalendarFile() {
    std::lock_guard guard(lock());
    // The tree is freed here, while the guard still holds the lock. Left to the member's own
    // destruction it would happen after the lock was released.
    d.reset();
}

// Recursive, because locked methods call other locked ones: removeEvent calls removeItem,
// saveReminder calls reminder, and a failed parse destroys its file while holding it.
std::recursive_mutex &ICalendarFile::lock() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::unique_ptr<ICalendarFile> ICalendarFile::makeEmpty() {
    std::lock_guard guard(lock());
    prepareLibical();
    std::unique_ptr<ICalendarFile> file(new ICalendarFile);
    file->d->root = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    // VERSION and PRODID are the two properties a VCALENDAR must have.
    icalcomponent_add_property(file->d->root, icalproperty_new_version("2.0"));
    icalcomponent_add_property(file->d->root, icalproperty_new_prodid("-//Ondrix//Calendar Store//EN"));
    return file;
}

// Reads a file from its bytes, or answers null with the reason in errorText, which may be null.
// From the moment the tree belongs to `file`, an early return frees it.
std::unique_ptr<ICalendarFile> ICalendarFile::parse(const QByteArray &data, QString *errorText) {
    std::lock_guard guard(lock());
    prepareLibical();
    const auto fail = [errorText](const QString &reason) {
        if (errorText)
            *errorText = reason;
        return std::unique_ptr<ICalendarFile>();
    };
    // The parser takes a C string and would stop at the NUL, so the rest of the file would go
    // missing unnoticed and be lost on the next save.
    if (data.contains('\0'))
        return fail(QStringLiteral("holds a NUL byte"));
    if (!data.contains("BEGIN:"))
        return fail(QStringLiteral("is not iCalendar"));
    icalcomponent *parsed = icalparser_parse_string(data.constData());
    if (!parsed)
        return fail(QStringLiteral("is not iCalendar"));
    std::unique_ptr<ICalendarFile> file(new ICalendarFile);
    if (icalcomponent_isa(parsed) == ICAL_VCALENDAR_COMPONENT) {
        // A bare event or to-do is wrapped in a new VCALENDAR, so that root is a calendar from
        // here on. Other roots are freed and refused.
        file->d->root = parsed;
    } else if (icalcomponent_isa(parsed) == ICAL_VEVENT_COMPONENT ||
               icalcomponent_isa(parsed) == ICAL_VTODO_COMPONENT) {
        file->d->root = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
        icalcomponent_add_component(file->d->root, parsed);
    } else {
        icalcomponent_free(parsed);
        return fail(QStringLiteral("holds no calendar"));
    }
    // Lines libical could not read do not refuse the file; they are just noted for the caller.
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
            // Only events need a start. A to-do may have none.
            if (kind == ICAL_VEVENT_COMPONENT && !ical::propertyTime(file->d->root, c, ICAL_DTSTART_PROPERTY).isValid())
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
    (void)d->items();
    return d->itemOrder;
}

std::optional<ICalendarFile::ItemKind> ICalendarFile::kind(const QString &uid) const {
    std::lock_guard guard(lock());
    const Impl::Item item = d->item(uid);
    // An unknown UID gives an item without components, whose kind would read as event, so
    // emptiness is tested first.
    if (!item.master && item.overrides.empty())
        return std::nullopt;
    return item.kind;
}

// The suffix that names a detached occurrence. It depends on the original start alone, so it
// survives a move, and event() finds the override by comparing this text.
QString ICalendarFile::recurrenceText(Date occurrenceDate, bool isAllDay, const QString &floatingTimeZone) {
    std::lock_guard guard(lock());
    prepareLibical();
    // An all-day start is turned into a date in the floating zone it was read in. Midnight of 5
    // March in a zone one hour ahead of UTC is 23:00 on 4 March in UTC, which would name the wrong
    // day.
    icaltimezone *zone = isAllDay ? ical::zoneWithIdentifier(floatingTimeZone) : icaltimezone_get_utc_timezone();
    const icaltimetype time = ical::timeIn(occurrenceDate, isAllDay, zone ? zone : icaltimezone_get_utc_timezone());
    return QStringLiteral("/RID=") + ical::fromUtf8(icaltime_as_ical_string(time));
}

// Answers what overlaps [start, end), sorted by start. A series comes from cached blocks of spans,
// then repeats and misses are dropped and the detached occurrences added. The cap of the context
// applies to the generated occurrences, before the detached ones are added.
QList<StoredEvent> ICalendarFile::events(const QString &uid, Date start, Date end,
                                         const ICalendarReadContext &context) const {
    std::lock_guard guard(lock());
    Impl::Series &series = d->cachedSeries(uid, context);
    QList<StoredEvent> result;
    if (!series.isEvent)
        return result;
    // For a window from 10:00 to 11:00, an event from 09:00 to 10:00 is out and one starting at
    // 11:00 is out, but an event without length at 10:00 is in. The second test is there for that
    // last case.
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
    // An occurrence may begin before the window and reach into it. With a length of three hours
    // and a window from midnight, starts from 21:00 on have to be looked at.
    const Date searchStart = Date::withTimeInterval(-length, start);
    std::vector<std::pair<Date, Date>> spans;
    // Rounded down, not toward zero, so times before the reference date get their own blocks: day
    // -10 lies in block -1. A search from day 70 to day 130 uses blocks 1 and 2, as 70/64 and
    // 130/64 round down to these.
    const auto firstBlock = qint64(std::floor(searchStart.timeIntervalSinceReferenceDate() / Impl::expansionBlock));
    const auto lastBlock = qint64(std::floor(end.timeIntervalSinceReferenceDate() / Impl::expansionBlock));
    // 64 blocks of 64 days are 4096 days, about eleven years. Such a window is expanded in one go
    // and not cached.
    if (lastBlock - firstBlock >= 64) {   // a window too wide to keep in blocks
        spans = d->spansOf(item.master, series, searchStart, end, context);
    } else {
        for (qint64 block = firstBlock; block <= lastBlock; ++block) {
            auto found = series.blocks.find(block);
            if (found == series.blocks.end()) {
                // Keeps a series that is browsed far and wide from growing without bound. The
                // block about to be made is added after the clearing.
                if (series.blocks.size() > 256)
                    series.blocks.clear();
                // A block is expanded whole, not just the part the window needs, so that the next
                // window inside it finds it complete.
                const Date blockStart = Date::withTimeIntervalSinceReferenceDate(double(block) * Impl::expansionBlock);
                found = series.blocks
                            .emplace(block, d->spansOf(item.master, series, blockStart,
                                                       Date::withTimeInterval(Impl::expansionBlock, blockStart), context))
                            .first;
            }
            spans.insert(spans.end(), found->second.begin(), found->second.end());
        }
    }
    // The same start can come up more than once: an extra date may repeat one of the rule, and
    // extra dates come back from every block expanded. The first one counts.
    std::set<double> seen;
    for (const auto &[occurrenceStart, occurrenceEnd] : spans) {
        const double key = occurrenceStart.timeIntervalSinceReferenceDate();
        if (!seen.insert(key).second)
            continue;
        StoredEvent event = series.base;
        event.startDate = occurrenceStart;
        event.endDate = occurrenceEnd;
        event.occurrenceDate = occurrenceStart;
        // Blocks reach beyond the window on both sides, so each occurrence is tested again against
        // the window itself.
        if (overlaps(event)) {
            result.append(event);
            if (result.size() >= context.maximumOccurrences)
                break;
        }
    }
    for (const StoredEvent &event : series.detached)
        if (overlaps(event))
            result.append(event);
    // Extra dates follow the rule's starts and detached events come last, so the list is not in
    // order yet. Events with equal starts keep the order they were added in.
    std::stable_sort(result.begin(), result.end(),
                     [](const StoredEvent &a, const StoredEvent &b) { return a.startDate < b.startDate; });
    return result;
}

// Without a recurrenceText it answers the item itself, for a series its first occurrence. With one
// it answers the override of that name, and none for an occurrence that was never edited on its
// own.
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
    // For a series this marks the event as an occurrence, and saveEvent and removeEvent go by that
    // mark: passed on as it is, it means the first occurrence and not the whole series.
    if (event.hasRecurrenceRules)
        event.occurrenceDate = event.startDate;
    return event;
}

// The outer limits of the times written in the components, without expanding a rule; the flag
// tells when a rule or extra dates make more. A master on 1 May from 09:00 to 10:00 with an
// override on 8 May from 14:00 to 15:00 gives 1 May 09:00 to 8 May 15:00.
std::optional<ICalendarFile::EventSpan> ICalendarFile::eventSpan(const QString &uid,
                                                                const ICalendarReadContext &context) const {
    std::lock_guard guard(lock());
    const Impl::Item item = d->item(uid);
    if (item.kind != ItemKind::event || (!item.master && item.overrides.empty()))
        return std::nullopt;
    // Starts turned inside out, so that the first component sets both limits.
    EventSpan span{Date::distantFuture(), Date::distantPast(), item.master && Impl::recurs(item.master)};
    std::vector<icalcomponent *> components = item.overrides;
    if (item.master)
        components.push_back(item.master);
    for (icalcomponent *component : components) {
        const auto [start, end] =
            d->timesOf(component, ical::propertyTime(d->root, component, ICAL_DTSTART_PROPERTY), context);
        span.start = std::min(span.start, start);
        span.end = std::max(span.end, end);
    }
    return span;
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
    reminder.title = ical::textProperty(component, ICAL_SUMMARY_PROPERTY);
    reminder.notes = ical::optionalTextProperty(component, ICAL_DESCRIPTION_PROPERTY);
    reminder.url = ical::optionalTextProperty(component, ICAL_URL_PROPERTY);
    reminder.location = ical::optionalTextProperty(component, ICAL_LOCATION_PROPERTY);
    // Takes the fields as they are written, without converting them to a moment. A date leaves
    // hour, minute and second empty, and a floating time leaves the zone empty; writeComponents in
    // saveReminder relies on the same rules.
    const auto components = [&](icalproperty_kind kind) -> std::optional<DateComponents> {
        const ical::ZonedTime time = ical::propertyTime(d->root, component, kind);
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
            // UTC is named GMT here, and saveReminder turns GMT back into UTC, so such a time
            // keeps its form when it is saved.
            if (time.zone == icaltimezone_get_utc_timezone())
                result.timeZone = TimeZone::gmt();
            else if (time.zone)
                result.timeZone = TimeZone::withIdentifier(ical::zoneIdentifier(time.zone));
        }
        return result;
    };
    reminder.startDateComponents = components(ICAL_DTSTART_PROPERTY);
    reminder.dueDateComponents = components(ICAL_DUE_PROPERTY);
    // The due date's zone speaks for the whole reminder; the start's is used when the due date has
    // none.
    if (reminder.dueDateComponents && reminder.dueDateComponents->timeZone)
        reminder.timeZone = reminder.dueDateComponents->timeZone->identifier();
    else if (reminder.startDateComponents && reminder.startDateComponents->timeZone)
        reminder.timeZone = reminder.startDateComponents->timeZone->identifier();
    if (const auto completed = ical::propertyTime(d->root, component, ICAL_COMPLETED_PROPERTY); completed.isValid()) {
        reminder.completionDate = ical::dateOf(completed, context);
    } else if (icalcomponent_get_status(component) == ICAL_STATUS_COMPLETED) {
        // Completed without saying when: the last change is the best guess.
        const ical::ZonedTime modified = ical::propertyTime(d->root, component, ICAL_LASTMODIFIED_PROPERTY);
        const ical::ZonedTime stamp = ical::propertyTime(d->root, component, ICAL_DTSTAMP_PROPERTY);
        // Date() is used when the file gives no date at all. It has to be some value, since
        // isCompleted() only asks whether a completion date is set.
        reminder.completionDate = modified.isValid() ? ical::dateOf(modified, context)
                                  : stamp.isValid()  ? ical::dateOf(stamp, context)
                                                     : Date();
    }
    // A PRIORITY outside the scale another tool wrote says nothing.
    if (icalproperty *priority = icalcomponent_get_first_property(component, ICAL_PRIORITY_PROPERTY)) {
        const int value = icalproperty_get_priority(priority);
        reminder.priority = value >= 0 && value <= 9 ? value : 0;
    }
    reminder.hasRecurrenceRules = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY) != nullptr;
    reminder.alarms = ical::readAlarms(component, d->toDoAlarmAnchor(component, context));
    if (const auto created = ical::propertyTime(d->root, component, ICAL_CREATED_PROPERTY); created.isValid())
        reminder.creationDate = ical::dateOf(created, context);
    if (const auto modified = ical::propertyTime(d->root, component, ICAL_LASTMODIFIED_PROPERTY); modified.isValid())
        reminder.lastModifiedDate = ical::dateOf(modified, context);
    return reminder;
}

namespace {

// Marks a component as changed now: DTSTAMP and LAST-MODIFIED get the same moment in UTC. CREATED
// is written for a new item alone and is not replaced.
void stamp(icalcomponent *component, Date now, bool isNew) {
    const icaltimetype time = ical::timeIn(now, false, icaltimezone_get_utc_timezone());
    ical::removeProperties(component, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(component, icalproperty_new_dtstamp(time));
    ical::removeProperties(component, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(component, icalproperty_new_lastmodified(time));
    if (isNew && !icalcomponent_get_first_property(component, ICAL_CREATED_PROPERTY))
        icalcomponent_add_property(component, icalproperty_new_created(time));
}

} // namespace

// Writes an event as a new item, over its master, or as an override of one occurrence. A series is
// changed as a whole only when occurrenceDate is empty and isDetached is false; otherwise just
// that occurrence is. UID and occurrenceDate choose the target, and the rest is compared with it.
void ICalendarFile::saveEvent(const StoredEvent &event, const ICalendarReadContext &context, Date now) {
    std::lock_guard guard(lock());
    d->forgetReadings();
    const Impl::Item item = d->item(event.calendarItemExternalIdentifier);
    icalcomponent *target = nullptr;
    StoredEvent before;
    bool isNew = false;
    if (item.master && d->eventFrom(item.master, context).hasRecurrenceRules &&
        (event.occurrenceDate || event.isDetached)) {
        const ical::ZonedTime seriesStart = ical::propertyTime(d->root, item.master, ICAL_DTSTART_PROPERTY);
        // The original start names the slot in the series, so a moved occurrence needs its
        // occurrenceDate. The start date serves only when that is missing.
        const Date original = event.occurrenceDate.value_or(event.startDate);
        for (icalcomponent *component : item.overrides)
            if (d->recurrenceDate(component, context) == original)
                target = component;
        if (!target) {
            // A new detached occurrence starts as a copy of the series
            // without its rules, at the occurrence's own time.
            target = icalcomponent_new_clone(item.master);
            // With its rules the copy would be a series of its own. Its end goes as well, because
            // it belongs to the first occurrence; a new one is worked out below.
            for (icalproperty_kind kind : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY,
                                           ICAL_EXRULE_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DURATION_PROPERTY})
                ical::removeProperties(target, kind);
            const StoredEvent series = d->eventFrom(item.master, context);
            icaltimezone *zone = seriesStart.zone ? seriesStart.zone : ical::floatingZone(context);
            const icaltimetype originalTime = ical::timeIn(original, seriesStart.time.is_date, zone);
            // RECURRENCE-ID takes the form of the series' DTSTART, a date or a time in the same
            // zone, so that readers can match it to the occurrence the rule makes.
            ical::setTime(d->root, target, ICAL_RECURRENCEID_PROPERTY, originalTime,
                    seriesStart.time.is_date ? nullptr : seriesStart.zone);
            ical::setTime(d->root, target, ICAL_DTSTART_PROPERTY, originalTime,
                    seriesStart.time.is_date ? nullptr : seriesStart.zone);
            // For a series of one hour and an original start of 12 May 09:00 this is 10:00 on that
            // day.
            const Date originalEnd = Date::withTimeInterval(
                series.endDate.timeIntervalSinceReferenceDate() - series.startDate.timeIntervalSinceReferenceDate(),
                original);
            ical::setTime(d->root, target, ICAL_DTEND_PROPERTY, ical::timeIn(originalEnd, seriesStart.time.is_date, zone),
                    seriesStart.time.is_date ? nullptr : seriesStart.zone);
            icalcomponent_add_component(d->root, target);
        }
        // Read back from the copy after its times were set, so the comparison below sees the
        // occurrence as it was before the edit. A move then counts as a change, and an unchanged
        // title does not.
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
        ical::setText(target, ICAL_SUMMARY_PROPERTY, event.title);
    if (before.notes != event.notes)
        ical::setText(target, ICAL_DESCRIPTION_PROPERTY, event.notes);
    if (before.url != event.url)
        ical::setText(target, ICAL_URL_PROPERTY, event.url);
    if (before.location != event.location)
        ical::setText(target, ICAL_LOCATION_PROPERTY, event.location);
    if (before.structuredLocation != event.structuredLocation)
        ical::writeStructuredLocation(target, event.structuredLocation);
    // Start, end, all-day form and zone are written together when any of them changes, so DTSTART
    // and DTEND stay of one kind.
    const bool timesChanged = isNew || before.startDate != event.startDate || before.endDate != event.endDate ||
                              before.isAllDay != event.isAllDay || before.timeZone != event.timeZone;
    if (timesChanged) {
        icaltimezone *zone = event.isAllDay || !event.timeZone
                                 ? nullptr
                                 : zoneForWriting(d->root, target, ICAL_DTSTART_PROPERTY, *event.timeZone);
        // A floating time is written without a zone, but its fields still have to be worked out in
        // one. It is the floating zone used for reading, so the same clock time comes back.
        icaltimezone *fieldsZone = zone ? zone : ical::floatingZone(context);
        ical::setTime(d->root, target, ICAL_DTSTART_PROPERTY, ical::timeIn(event.startDate, event.isAllDay, fieldsZone),
                      zone);
        // An event may have DTEND or DURATION but not both, and DTEND is what is written here.
        ical::removeProperties(target, ICAL_DURATION_PROPERTY);
        Date end = event.endDate;
        // The DTEND of an all-day event is the first day after it, so an end that is not later
        // than the start is moved on by 86400 seconds.
        if (event.isAllDay && end <= event.startDate)
            end = Date::withTimeInterval(86400, event.startDate);
        ical::setTime(d->root, target, ICAL_DTEND_PROPERTY, ical::timeIn(end, event.isAllDay, fieldsZone), zone);
        // Other programs take a moved event for news only when its
        // sequence goes up.
        if (!isNew)
            ical::raiseSequence(target);
    }
    if (before.status != event.status) {
        // The old STATUS goes first, and for none nothing takes its place.
        ical::removeProperties(target, ICAL_STATUS_PROPERTY);
        const icalproperty_status status = event.status == StoredEventStatus::confirmed   ? ICAL_STATUS_CONFIRMED
                                           : event.status == StoredEventStatus::tentative ? ICAL_STATUS_TENTATIVE
                                           : event.status == StoredEventStatus::canceled  ? ICAL_STATUS_CANCELLED
                                                                                          : ICAL_STATUS_NONE;
        if (status != ICAL_STATUS_NONE)
            icalcomponent_add_property(target, icalproperty_new_status(status));
    }
    // A new event starts out busy in `before`, so a busy one gets no TRANSP and still reads back
    // as busy.
    if (before.availability != event.availability) {
        ical::removeProperties(target, ICAL_TRANSP_PROPERTY);
        icalcomponent_add_property(target, icalproperty_new_transp(event.availability == StoredEventAvailability::free
                                                                       ? ICAL_TRANSP_TRANSPARENT
                                                                       : ICAL_TRANSP_OPAQUE));
    }
    // The anchor comes from `before`, although DTEND may be changed by now: the caller's alarms
    // were read under the old length, and only that length makes the ones in the file compare
    // equal.
    if (isNew || before.alarms != event.alarms)
        ical::writeAlarms(target, event.alarms, event.title, Impl::alarmAnchor(before), false);
    stamp(target, now, isNew);
    d->forgetReadings();
}

// Removes one occurrence of a series, or else the whole item. The answer is true when the item is
// gone and false when the series lives on with an exception. It tells the two apart just as
// saveEvent does.
bool ICalendarFile::removeEvent(const StoredEvent &event, const ICalendarReadContext &context) {
    std::lock_guard guard(lock());
    d->forgetReadings();
    const Impl::Item item = d->item(event.calendarItemExternalIdentifier);
    const bool recurs = item.master && d->eventFrom(item.master, context).hasRecurrenceRules;
    if (!recurs || !(event.occurrenceDate || event.isDetached)) {
        removeItem(event.calendarItemExternalIdentifier);
        return true;
    }
    const Date original = event.occurrenceDate.value_or(event.startDate);
    for (icalcomponent *component : item.overrides) {
        // Taking away the override alone would bring the rule's own occurrence back at that time;
        // the EXDATE below is what keeps it away.
        if (d->recurrenceDate(component, context) == original) {
            icalcomponent_remove_component(d->root, component);
            icalcomponent_free(component);
        }
    }
    const ical::ZonedTime seriesStart = ical::propertyTime(d->root, item.master, ICAL_DTSTART_PROPERTY);
    icaltimezone *zone = seriesStart.zone ? seriesStart.zone : ical::floatingZone(context);
    // The exception has the form of DTSTART: a date for an all-day series, otherwise a time in the
    // series' zone. It names the original start, not the time the occurrence was moved to.
    icalcomponent_add_property(item.master, ical::timeProperty(d->root, ICAL_EXDATE_PROPERTY,
                                                         ical::timeIn(original, seriesStart.time.is_date, zone),
                                                         seriesStart.time.is_date ? nullptr : seriesStart.zone));
    ical::raiseSequence(item.master);
    stamp(item.master, nowDate(), false);
    // The index still points to the overrides freed above, so it has to go before anyone looks up
    // an item again.
    d->forgetReadings();
    return false;
}

// Writes a reminder over the item of its UID, or as a new to-do. Without a `before` each field
// counts as changed.
void ICalendarFile::saveReminder(const StoredReminder &reminder, const ICalendarReadContext &context, Date now) {
    std::lock_guard guard(lock());
    d->forgetReadings();
    const Impl::Item item = d->item(reminder.calendarItemExternalIdentifier);
    icalcomponent *target = item.master;
    std::optional<StoredReminder> before;
    bool isNew = false;
    ical::AlarmAnchor alarmAnchor;
    if (target) {
        before = this->reminder(reminder.calendarItemExternalIdentifier, context);
        // Taken before DUE and DTSTART are rewritten, since the alarms are compared further down
        // as they stood against the old dates.
        alarmAnchor = d->toDoAlarmAnchor(target, context);
    } else {
        target = icalcomponent_new(ICAL_VTODO_COMPONENT);
        icalcomponent_set_uid(target, reminder.calendarItemExternalIdentifier.toUtf8().constData());
        icalcomponent_add_component(d->root, target);
        isNew = true;
    }
    if (!before || before->title != reminder.title)
        ical::setText(target, ICAL_SUMMARY_PROPERTY, reminder.title);
    if (!before || before->notes != reminder.notes)
        ical::setText(target, ICAL_DESCRIPTION_PROPERTY, reminder.notes);
    if (!before || before->url != reminder.url)
        ical::setText(target, ICAL_URL_PROPERTY, reminder.url);
    if (!before || before->location != reminder.location)
        ical::setText(target, ICAL_LOCATION_PROPERTY, reminder.location);
    const auto writeComponents = [&](icalproperty_kind kind, const std::optional<DateComponents> &components) {
        icaltimezone *zone = nullptr;
        // The zone is looked up before the old property is removed, because zoneForWriting reads
        // the zone in use from that very property. Without an hour a zone has no meaning and is
        // left out.
        if (components && components->hour && components->timeZone)
            zone = components->timeZone->identifier() == u"GMT"
                       ? icaltimezone_get_utc_timezone()
                       : zoneForWriting(d->root, target, kind, components->timeZone->identifier());
        ical::removeProperties(target, kind);
        // A date without year, month or day cannot be written, so the property just goes, as it
        // does for none.
        if (!components || !components->year || !components->month || !components->day)
            return;
        icaltimetype time = icaltime_null_time();
        time.year = *components->year;
        time.month = *components->month;
        time.day = *components->day;
        // No hour means a whole day, even if minutes are given. With an hour, missing minutes and
        // seconds become 0.
        if (!components->hour) {
            time.is_date = 1;
            zone = nullptr;
        } else {
            time.hour = *components->hour;
            time.minute = components->minute.value_or(0);
            time.second = components->second.value_or(0);
        }
        if (!ical::isSaneTime(time))
            return;
        icalcomponent_add_property(target, ical::timeProperty(d->root, kind, time, zone));
    };
    const bool startChanged = !before || before->startDateComponents != reminder.startDateComponents;
    const bool dueChanged = !before || before->dueDateComponents != reminder.dueDateComponents;
    if (startChanged)
        writeComponents(ICAL_DTSTART_PROPERTY, reminder.startDateComponents);
    if (dueChanged)
        writeComponents(ICAL_DUE_PROPERTY, reminder.dueDateComponents);
    // A new to-do gets no SEQUENCE; for one already there, a changed start or due date is news to
    // other programs.
    if (!isNew && (startChanged || dueChanged))
        ical::raiseSequence(target);
    // Completion is said three ways; they change together, so no program
    // shows a to-do done in one and open in another.
    if (!before || before->completionDate != reminder.completionDate) {
        ical::removeProperties(target, ICAL_COMPLETED_PROPERTY);
        ical::removeProperties(target, ICAL_STATUS_PROPERTY);
        if (reminder.completionDate) {
            icalcomponent_add_property(target, icalproperty_new_completed(ical::timeIn(
                                                   *reminder.completionDate, false, icaltimezone_get_utc_timezone())));
            icalcomponent_add_property(target, icalproperty_new_status(ICAL_STATUS_COMPLETED));
            // A percentage is brought to 100 only where the file has one already, so none is added
            // to items that never used it. Reopening removes it, as the earlier figure is not
            // known.
            if (icalcomponent_get_first_property(target, ICAL_PERCENTCOMPLETE_PROPERTY)) {
                ical::removeProperties(target, ICAL_PERCENTCOMPLETE_PROPERTY);
                icalcomponent_add_property(target, icalproperty_new_percentcomplete(100));
            }
        } else {
            ical::removeProperties(target, ICAL_PERCENTCOMPLETE_PROPERTY);
            icalcomponent_add_property(target, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
        }
    }
    if (!before || before->priority != reminder.priority) {
        ical::removeProperties(target, ICAL_PRIORITY_PROPERTY);
        // Priority 0 means none and is said by leaving the property out. A number above the scale
        // is brought to its end, so 12 is written as 9.
        if (reminder.priority > 0)
            icalcomponent_add_property(target, icalproperty_new_priority(std::clamp(reminder.priority, 0, 9)));
    }
    if (!before || before->alarms != reminder.alarms) {
        // RELATED=END needs a due date to count from. With one, the trigger reads back unchanged,
        // as the due date is the zero point of the anchor. Without one, the plain trigger is
        // written, and it is read without any shift.
        const bool hasDue = reminder.dueDateComponents && reminder.dueDateComponents->year &&
                            reminder.dueDateComponents->month && reminder.dueDateComponents->day;
        // Counted from the due date, as the store reads them; a trigger
        // related to the start would count from DTSTART.
        ical::writeAlarms(target, reminder.alarms, reminder.title, alarmAnchor, hasDue);
    }
    stamp(target, now, isNew);
    d->forgetReadings();
}

// Removes the master and the overrides of a UID; an unknown UID changes nothing. Removing a
// component from the tree does not free it, so each is freed by hand.
void ICalendarFile::removeItem(const QString &uid) {
    std::lock_guard guard(lock());
    d->forgetReadings();
    const Impl::Item item = d->item(uid);
    std::vector<icalcomponent *> doomed = item.overrides;
    if (item.master)
        doomed.push_back(item.master);
    for (icalcomponent *component : doomed) {
        icalcomponent_remove_component(d->root, component);
        icalcomponent_free(component);
    }
    d->forgetReadings();
}

QByteArray ICalendarFile::serialized() const {
    std::lock_guard guard(lock());
    // This form of the call hands over a buffer of its own, which is copied into the result and
    // then freed. A null text gives an empty array.
    char *text = icalcomponent_as_ical_string_r(d->root);
    QByteArray result(text ? text : "");
    icalmemory_free_buffer(text);
    return result;
}

} // namespace platform
