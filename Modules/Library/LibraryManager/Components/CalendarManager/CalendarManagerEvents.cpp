// The event mirror's read side and its comparison with the calendar store.
#include <QSet>
#include <algorithm>
#include "Core/ChangeContext.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemEntries.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemManifest.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemQuery.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/StoredEventText.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "Models/CalendarManagerEvent.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CalendarStore/StoredCalendar.h"
#include "Platform/CalendarStore/StoredEvent.h"
#include "LibraryManager/Components/CalendarManager/CalendarLogText.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

using platform::CalendarEntityType;
using platform::Date;
using platform::StoredEvent;
using Event = CalendarManager::Event;

namespace {

/// The identifier of the recurring series an event belongs to; none for an
/// event that does not recur. An occurrence edited on its own carries
/// "/RID=" and its original start in the store's identifier; it still
/// belongs to its series.
std::optional<QString> seriesKey(const Event &event) {
    // Events outside a series get no key, which keeps them out of the pairing of moved
    // occurrences.
    if (!event.isRecurrent())
        return std::nullopt;
    // Everything from "[R]" on is cut off. Without that mark split() returns the whole identifier
    // as its first part, so first() has an element to return.
    const QString series = event.identifier().split(QStringLiteral("[R]")).first();
    // indexOf() gives -1 when "/RID=" is absent, and left(-1) returns the whole string. So
    // "S1/RID=500[R]7" and "S1[R]9" both give "S1".
    return series.left(series.indexOf(QStringLiteral("/RID=")));
}

// Events without a series key are dropped here, so the result may hold fewer events than were
// passed in.
QHash<QString, QList<Event>> groupedBySeries(const QList<Event> &events) {
    QHash<QString, QList<Event>> groups;
    for (const Event &event : events) {
        if (const std::optional<QString> key = seriesKey(event))
            groups[*key].append(event);
    }
    return groups;
}

/// Whether the user said they will not come.
bool isDeclined(const StoredEvent &event) {
    for (const platform::StoredParticipant &attendee : event.attendees) {
        // The first attendee marked as the current user decides. An event without such an
        // attendee, for example one with no attendees, counts as not declined.
        if (attendee.isCurrentUser)
            return attendee.participantStatus == platform::StoredParticipantStatus::declined;
    }
    return false;
}

} // namespace

QList<Event> CalendarManager::eventsOn(const orvex::Day &day, const std::optional<QList<Calendar>> &calendars) const {
    return eventsIn(orvex::DayRange::withDay(day), calendars);
}

// Turns days into moments using the time zone current at the call, so the same range can cover
// other moments after the user changes zone.
QList<Event> CalendarManager::eventsIn(const orvex::DayRange &range, const std::optional<QList<Calendar>> &calendars) const {
    const platform::TimeZone zone = platform::TimeZone::current();
    return eventsBetween(range.startDate(zone), range.endDate(zone), calendars, std::nullopt, 0);
}

// Reads the mirror, not the calendar store. Without access to events the answer is an empty list,
// which a caller cannot tell from a range without events.
QList<Event> CalendarManager::eventsBetween(Date start, Date end, const std::optional<QList<Calendar>> &calendars,
                                            const std::optional<QList<ManifestSortDescriptor>> &sortedBy,
                                            std::optional<qsizetype> limitedTo) const {
    if (!isAuthorizedToReturn(CalendarEntityType::event, QStringLiteral("events")))
        return {};
    // No calendar list means the enabled calendars, while an empty list is passed on as given.
    CalendarItemQuery query = CalendarItemQuery::range(start, end, calendars ? *calendars : enabledCalendars());
    query.arrangeBy(sortedBy, limitedTo);
    return fetchEvents(query);
}

// Open-ended counterpart of eventsBetween() with the same access check and the same default
// calendars; sorting and limit go into the query, not over the fetched list.
QList<Event> CalendarManager::eventsAfter(Date date, const std::optional<QList<Calendar>> &calendars,
                                          const std::optional<QList<ManifestSortDescriptor>> &sortedBy,
                                          std::optional<qsizetype> limitedTo) const {
    if (!isAuthorizedToReturn(CalendarEntityType::event, QStringLiteral("events")))
        return {};
    CalendarItemQuery query = CalendarItemQuery::following(date, calendars ? *calendars : enabledCalendars(), 0);
    query.arrangeBy(sortedBy, limitedTo);
    return fetchEvents(query);
}

// Looks back from the date where eventsAfter() looks forward; the two differ in the kind of query
// they build.
QList<Event> CalendarManager::eventsBefore(Date date, const std::optional<QList<Calendar>> &calendars,
                                           const std::optional<QList<ManifestSortDescriptor>> &sortedBy,
                                           std::optional<qsizetype> limitedTo) const {
    if (!isAuthorizedToReturn(CalendarEntityType::event, QStringLiteral("events")))
        return {};
    CalendarItemQuery query = CalendarItemQuery::preceding(date, calendars ? *calendars : enabledCalendars(), 0);
    query.arrangeBy(sortedBy, limitedTo);
    return fetchEvents(query);
}

// The manifest is read on its own queue, and sync() waits, so the captured result is filled before
// it is returned. A platform error is logged and ends as an empty list; callers get no other sign
// of it.
QList<Event> CalendarManager::fetchEvents(const CalendarItemQuery &query) const {
    QList<Event> result;
    m_eventManifestQueue->sync([&] {
        try {
            result = items(*m_eventManifest, query);
        } catch (const platform::Error &error) {
            ORVEX_LOG_ERROR(QStringLiteral("Failed to retrieve events for ") + query.description() +
                            QStringLiteral(" from CalendarManager manifest due to ") + error.description());
        }
    });
    return result;
}

QList<Event> CalendarManager::eventsWithIdentifiers(const QStringList &identifiers) const {
    QList<Event> result;
    // Goes through the same queue as fetchEvents(), so that reads by identifier and by range are
    // not made from the calling thread directly.
    m_eventManifestQueue->sync([&] {
        try {
            result = items(*m_eventManifest, identifiers);
        } catch (const platform::Error &error) {
            ORVEX_LOG_ERROR(QStringLiteral("Failed to retrieve events with identifiers ") + quotedList(identifiers) +
                            QStringLiteral(" from CalendarManager manifest due to ") + error.description());
        }
    });
    return result;
}

// Checks for suspension both now and when the work runs, since the manager may be suspended while
// the work waits in the queue.
void CalendarManager::syncEventsWithEventStore(Date start, Date end, bool synchronously, const ContextPointer &context) {
    if (isSuspended())
        return;
    // The context is settled before queueing, so the work uses the default that was in force at
    // the call.
    const ContextPointer usedContext = context ? context : defaultContext();
    // The queued work holds a weak pointer: it does not keep the manager alive, and does nothing
    // once the manager is gone.
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    auto work = [weakSelf, start, end, usedContext] {
        const auto self = weakSelf.lock();
        if (self && !self->isSuspended())
            self->checkForNewAndUpdatedEvents(start, end, usedContext);
    };
    // In the synchronous case the check has finished when this method returns; otherwise the
    // caller goes on at once.
    if (synchronously)
        m_verificationQueue->sync(work);
    else
        m_verificationQueue->async(work);
}

// Compares mirror and store for one range, writes the differences to the mirror, moves linked
// notes and then reports the change. Suspension is asked again between the steps so that a run can
// stop before it writes anything.
void CalendarManager::compareEventsWithEventStore(Date start, Date end, const ContextPointer &context) {
    if (!m_verificationQueue->isCurrent())
        orvex::fatalError(QStringLiteral("Must run on the calendar manager's verification queue"));
    // Without access the mirror query would return an empty list for want of permission, so no
    // comparison is made.
    if (!isAuthorized(CalendarEntityType::event))
        return;

    // Starts as all mirrored events of the range. Entries found in the store are taken out below,
    // and what remains has been deleted.
    QHash<QString, Event> manifestEvents;
    // Asks for the enabled calendars by default, matching the store query below; otherwise events
    // of a calendar known to one side would look inserted or deleted.
    for (const Event &event : eventsBetween(start, end, std::nullopt, std::nullopt, 0))
        manifestEvents.insert(event.identifier(), event);
    if (isSuspended())
        return;

    QList<StoredEvent> items;
    m_eventStoreQueue->sync([&] {
        // A return in here leaves just this block, which is why suspension is asked again after
        // it.
        if (isSuspended())
            return;
        const QList<platform::StoredCalendar> calendars = enabledEventKitCalendars(CalendarEntityType::event);
        const auto store = eventStore();
        if (!store)
            return;
        QStringList identifiers;
        for (const platform::StoredCalendar &calendar : calendars)
            identifiers.append(calendar.calendarIdentifier);
        platform::EventRangeQuery query;
        query.startDate = start;
        query.endDate = end;
        query.calendarIdentifiers = identifiers;
        items = store->events(query);
    });
    if (isSuspended())
        return;

    // The order decides which item wins when two carry one identifier or
    // link one note: the later one.
    std::stable_sort(items.begin(), items.end(), storedEventPrecedes);
    QHash<QString, Event> storeEvents;
    QHash<QString, Event> linkedSections;
    for (const StoredEvent &item : std::as_const(items)) {
        // These events are treated as absent, so a mirrored event the user has since declined ends
        // up among the deleted ones.
        if (item.status == platform::StoredEventStatus::canceled || isDeclined(item))
            continue;
        const Event event = eventWithStoredEvent(item);
        // Events without a usable identifier would all share this one key and replace one another.
        if (event.identifier() == missingEventIdentifier())
            continue;
        // insert() replaces an earlier value, which is what lets the later item win.
        storeEvents.insert(event.identifier(), event);
        for (const QString &sectionIdentifier : linkedSectionIdentifiers(item))
            linkedSections.insert(sectionIdentifier, event);
    }
    if (isSuspended())
        return;

    QList<Event> inserted;
    QList<std::pair<Event, Event>> updated;
    // With A, B and C mirrored and A, a changed B and D in the store, D is inserted, B is updated
    // and C is left over as deleted. The unchanged A appears in no list.
    for (auto entry = storeEvents.cbegin(); entry != storeEvents.cend(); ++entry) {
        const auto known = manifestEvents.constFind(entry.key());
        if (known == manifestEvents.cend()) {
            inserted.append(entry.value());
            continue;
        }
        // Copied before the erase, which makes the iterator invalid.
        const Event before = known.value();
        manifestEvents.erase(known);
        if (!(before == entry.value()))
            updated.append({before, entry.value()});
    }
    QList<Event> deleted = manifestEvents.values();
    // Taken before the pairing below. A moved occurrence leaves the deleted list, but its old
    // identifier stays here so that its old entry can still be replaced.
    const QStringList leftOverIdentifiers = manifestEvents.keys();

    // One occurrence of a series moved to another date has a new identifier;
    // alone in its series on both sides it is the same occurrence, updated.
    if (!inserted.isEmpty() && !deleted.isEmpty()) {
        // The groups are copies, so the loop can shorten both lists without disturbing its own
        // iteration.
        const QHash<QString, QList<Event>> insertedGroups = groupedBySeries(inserted);
        const QHash<QString, QList<Event>> deletedGroups = groupedBySeries(deleted);
        for (auto group = insertedGroups.cbegin(); group != insertedGroups.cend(); ++group) {
            // With two inserted or two deleted occurrences in a series there is no telling which
            // became which, so they stay insertions and deletions.
            if (group.value().size() != 1)
                continue;
            const auto counterpart = deletedGroups.constFind(group.key());
            if (counterpart == deletedGroups.cend() || counterpart.value().size() != 1)
                continue;
            const Event after = group.value().first();
            const Event before = counterpart.value().first();
            // The pair has two different identifiers, unlike the pairs found by the comparison
            // above.
            updated.append({before, after});
            inserted.removeOne(after);
            deleted.removeOne(before);
        }
    }
    // The last point at which a run can stop without a trace; from here on the mirror is written.
    if (isSuspended())
        return;

    replaceCalendarItemEntries(*m_eventManifestQueue, *m_eventManifest,
                               QSet<QString>(leftOverIdentifiers.cbegin(), leftOverIdentifiers.cend()), inserted,
                               updated, QStringLiteral("event"));

    // Deletions alone never move notes.
    if (!updated.isEmpty() || (!inserted.isEmpty() && !linkedSections.isEmpty()))
        updateSectionsForUpdatedEvents(start, end, updated, linkedSections);

    // An unchanged range ends quietly, so listeners are not called for every comparison.
    if (inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty())
        return;
    // Logged before the lists are moved into the change below, after which they no longer hold
    // their events.
    QList<Event> afterEvents;
    for (const auto &pair : std::as_const(updated))
        afterEvents.append(pair.second);
    ORVEX_LOG_TRACE(QStringLiteral("Inserted events: ") + quotedDescriptions(inserted) + QStringLiteral("\nUpdated events: ") +
                    quotedDescriptions(afterEvents) + QStringLiteral("\nDeleted events: ") + quotedDescriptions(deleted));
    ItemsChange<Event> change;
    change.inserted = std::move(inserted);
    change.updated = std::move(updated);
    change.deleted = std::move(deleted);
    change.context = context ? context : defaultContext();
    fireEventsChange(std::move(change));
}

// Listeners are called later on the main queue, not from the verification queue. The change is
// moved into the block, and is dropped if the manager no longer exists by then.
void CalendarManager::fireEventsChange(ItemsChange<Event> change) {
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    platform::DispatchQueue::main()->async([weakSelf, change = std::move(change)] {
        if (const auto self = weakSelf.lock())
            self->eventsChange.fire(change);
    });
}

} // namespace ondrix
