// The calendar cache of the calendar manager and its synchronisation with
// the calendar store.
#include <QStringList>
#include <algorithm>
#include <set>
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/CalendarCache.h"
#include "LibraryManager/Components/CalendarManager/CalendarPreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Core/ChangeContext.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CalendarStore/StoredCalendar.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "LibraryManager/Components/CalendarManager/CalendarLogText.h"

namespace ondrix {

using platform::CalendarEntityType;
using platform::DispatchQueue;
using platform::StoredCalendar;
using Calendar = CalendarManager::Calendar;

namespace {

// Turns a broken threading rule into an immediate fatal error. The text in what completes the
// message, as in "Must run on the calendar manager's calendar queue".
void requireQueue(const DispatchQueue &queue, const char *what) {
    if (!queue.isCurrent())
        orvex::fatalError(QStringLiteral("Must run on the calendar manager's ") + QString::fromLatin1(what));
}

} // namespace

// Listeners are called later on the main queue, not in the caller's stack, so this may be called
// while the calendar queue is held. A missing context is replaced before the hop, so the default
// is the one in force when the change happened.
void CalendarManager::fireCalendarsChange(CalendarsChange change) {
    if (!change.context)
        change.context = defaultContext();
    // A weak pointer keeps a waiting notice from prolonging the manager's life; if the manager is
    // gone by then, the notice is dropped.
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    DispatchQueue::main()->async([weakSelf, change] {
        if (const auto self = weakSelf.lock())
            self->calendarsChange.fire(change);
    });
}

// The list is copied out inside the calendar queue, which guards the cache. The filters below then
// work on that copy outside the queue.
QList<Calendar> CalendarManager::calendars() const {
    return m_calendarQueue->sync([this] { return m_calendarCache->calendars(); });
}

QList<Calendar> CalendarManager::enabledCalendars() const {
    QList<Calendar> result = calendars();
    result.removeIf([](const Calendar &calendar) { return !calendar.isEnabled(); });
    return result;
}

// Narrows the enabled calendars, so a calendar the user has switched off is missing here even if
// it can hold events.
QList<Calendar> CalendarManager::eventCalendars() const {
    QList<Calendar> result = enabledCalendars();
    result.removeIf([](const Calendar &calendar) { return !calendar.canContainEvents(); });
    return result;
}

QList<Calendar> CalendarManager::reminderCalendars() const {
    QList<Calendar> result = enabledCalendars();
    result.removeIf([](const Calendar &calendar) { return !calendar.canContainReminders(); });
    return result;
}

std::optional<Calendar> CalendarManager::calendar(const std::optional<QString> &calendarIdentifier) const {
    if (!calendarIdentifier)
        return std::nullopt;
    return m_calendarQueue->sync([&] { return cachedCalendar(*calendarIdentifier); });
}

// Touches the cache without entering or checking the queue, so call it only from work already
// running on the calendar queue, as calendar() and defaultCalendar() do through sync.
std::optional<Calendar> CalendarManager::cachedCalendar(const QString &identifier) const {
    return m_calendarCache->calendar(identifier);
}

// Brings one calendar just read from the store into the cache. An identifier already cached is
// updated, an unknown one is inserted; either way the file is saved before the change is
// announced.
void CalendarManager::refreshCalendarInCache(const Calendar &fresh) {
    requireQueue(*m_calendarQueue, "calendar queue");
    if (const std::optional<Calendar> cached = cachedCalendar(fresh.identifier())) {
        // When the cache reports no change, nothing is saved or announced, so repeated lookups of
        // an unchanged calendar cause no file writes or notices.
        const auto [updated, changed] = m_calendarCache->update(*cached, fresh);
        if (!changed)
            return;
        // A copy the log line's closure can take: it may not name a binding.
        const Calendar stored = updated;
        saveCalendarCache();
        ORVEX_LOG_TRACE(QStringLiteral("Updated calendar: ") + stored.description());
        // The lists stand in the order inserted, updated, deleted. The null context is filled in
        // by fireCalendarsChange().
        fireCalendarsChange({{}, {stored}, {}, nullptr});
        return;
    }
    m_calendarCache->insert(fresh);
    saveCalendarCache();
    ORVEX_LOG_TRACE(QStringLiteral("Inserted calendar: ") + fresh.description());
    fireCalendarsChange({{fresh}, {}, {}, nullptr});
}

// Only the identifier of the given calendar is used to find the entry, so a stale copy still
// switches the right one. The lookup, the change and the save share one stay on the calendar
// queue, so no other work on it comes between them.
void CalendarManager::setEnabledState(const Calendar &calendar, bool isEnabled, const ContextPointer &context) {
    m_calendarQueue->sync([&] {
        if (!cachedCalendar(calendar.identifier())) {
            ORVEX_LOG_ERROR(QStringLiteral("Could not find ") + calendar.description() +
                            QStringLiteral(" among the cached calendars ") + m_calendarCache->description());
            return;
        }
        // No result means there is nothing to save or announce. Otherwise the result is the
        // calendar as now cached, and that is what listeners receive, not the caller's copy.
        const std::optional<Calendar> changed = m_calendarCache->setIsEnabled(calendar.identifier(), isEnabled);
        if (!changed)
            return;
        saveCalendarCache();
        fireCalendarsChange({{}, {*changed}, {}, context});
    });
}

void CalendarManager::saveCalendarCache() {
    requireQueue(*m_calendarQueue, "calendar queue");
    m_calendarCache->save(calendarCachePath());
}

void CalendarManager::loadCalendarCache() {
    // Read before the calendar queue is entered: the file may be slow.
    const QList<Calendar> loaded = CalendarCache::read(calendarCachePath());
    // Fills the cache entry by entry in one stay on the queue, without saving or announcing
    // anything.
    m_calendarQueue->sync([&] {
        for (const Calendar &calendar : loaded)
            m_calendarCache->insert(calendar);
    });
}

// Runs on the event-store queue and enters the calendar queue through enabledCalendars(), the
// permitted direction of waiting. A store calendar that is not cached yet counts as not enabled
// and is left out.
QList<StoredCalendar> CalendarManager::enabledEventKitCalendars(CalendarEntityType entityType) {
    requireQueue(*m_eventStoreQueue, "event-store queue");
    const auto store = eventStore();
    if (!store)
        return {};
    QList<StoredCalendar> result = store->calendars(entityType);
    std::set<QString> enabled;
    for (const Calendar &calendar : enabledCalendars())
        enabled.insert(calendar.identifier());
    result.removeIf([&](const StoredCalendar &calendar) { return !enabled.contains(calendar.calendarIdentifier); });
    return result;
}

// Looks for the exact identifier first and falls back to title and type only if the caller allows
// it. Without a store or any authorisation there is no result.
std::optional<StoredCalendar> CalendarManager::eventKitCalendar(const Calendar &calendar, bool allowFuzzyMatching) {
    requireQueue(*m_eventStoreQueue, "event-store queue");
    const auto store = eventStore();
    if (!store)
        return std::nullopt;
    // Access to either kind is enough to go on; only the lack of both ends the lookup.
    if (!isAuthorized(CalendarEntityType::event) && !isAuthorized(CalendarEntityType::reminder)) {
        ORVEX_LOG_ERROR(QStringLiteral("Calendar access not authorized, not returning calendar"));
        return std::nullopt;
    }
    // An exact match also refreshes the cache, so a calendar renamed in the store is updated by
    // being looked up. A fuzzy match leaves the cache alone, as its identifier differs from the
    // one asked for.
    if (const std::optional<StoredCalendar> found = store->calendar(calendar.identifier())) {
        const Calendar fresh(*found);
        m_calendarQueue->sync([&] { refreshCalendarInCache(fresh); });
        return found;
    }
    if (!allowFuzzyMatching)
        return std::nullopt;
    // The choice rests on whether its reminders may change, as it always has.
    const CalendarEntityType kind =
        calendar.allowsReminderModification() ? CalendarEntityType::reminder : CalendarEntityType::event;
    return matchingEventKitCalendar(calendar, store->calendars(kind));
}

std::optional<StoredCalendar> CalendarManager::matchingEventKitCalendar(const Calendar &calendar,
                                                                        QList<StoredCalendar> candidates) {
    // After the filter the titles are identical, so this order amounts to ascending identifiers
    // and makes the fallback independent of the order in which the store lists its calendars.
    std::sort(candidates.begin(), candidates.end(), storedCalendarPrecedes);
    candidates.removeIf([&](const StoredCalendar &candidate) {
        return candidate.title != calendar.title() || candidate.type != calendar.type();
    });
    if (candidates.isEmpty())
        return std::nullopt;
    // With matches A1 from source S1 and B2 from source S2, a calendar from S2 gets B2. One with
    // no source, or with a source S9 that neither has, gets A1, the first. A single match is taken
    // whatever its source.
    if (candidates.size() >= 2 && calendar.sourceIdentifier()) {
        for (const StoredCalendar &candidate : std::as_const(candidates)) {
            if (candidate.source.sourceIdentifier == *calendar.sourceIdentifier())
                return candidate;
        }
    }
    return candidates.first();
}

// Tries the user's preferred calendar in the cache, then the store's own default. Authorisation
// for the requested kind is checked before either.
std::optional<Calendar> CalendarManager::defaultCalendar(CalendarEntityType entityType) {
    const bool events = entityType == CalendarEntityType::event;
    if (!isAuthorized(entityType)) {
        ORVEX_LOG_ERROR(events ? QStringLiteral("Calendar access not authorized for events, not returning calendar")
                               : QStringLiteral("Calendar access not authorized for reminders, not returning calendar"));
        return std::nullopt;
    }
    const QVariant preferred =
        Preferences::value(events ? CalendarPreferenceKey::preferredEventCalendar : CalendarPreferenceKey::preferredReminderList);
    // A preference that is not a string, or that names a calendar no longer cached, falls through
    // to the store's default.
    if (preferred.typeId() == QMetaType::QString) {
        const QString identifier = preferred.toString();
        if (auto cached = m_calendarQueue->sync([&] { return cachedCalendar(identifier); }))
            return cached;
    }
    // The cache lookup above has already left the calendar queue. Here the event-store queue is
    // entered first and the calendar queue inside it; the opposite nesting could deadlock. The
    // return type is spelled out because the lambda returns both nullopt and a Calendar.
    return m_eventStoreQueue->sync([&]() -> std::optional<Calendar> {
        const auto store = eventStore();
        if (!store)
            return std::nullopt;
        const std::optional<StoredCalendar> found =
            events ? store->defaultCalendarForNewEvents() : store->defaultCalendarForNewReminders();
        if (!found)
            return std::nullopt;
        const Calendar fresh(*found);
        m_calendarQueue->sync([&] { refreshCalendarInCache(fresh); });
        return fresh;
    });
}

std::optional<Calendar> CalendarManager::defaultEventCalendar() { return defaultCalendar(CalendarEntityType::event); }
std::optional<Calendar> CalendarManager::defaultReminderCalendar() {
    return defaultCalendar(CalendarEntityType::reminder);
}

// Suspension is tested now and again when the queued work starts, as it may begin in between. The
// context is settled now, so a later change of the default does not alter what this sync reports.
void CalendarManager::syncCalendarsWithEventStore(const ContextPointer &context) {
    if (isSuspended())
        return;
    const ContextPointer given = context ? context : defaultContext();
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    m_verificationQueue->async([weakSelf, given] {
        const auto self = weakSelf.lock();
        if (self && !self->isSuspended())
            self->checkForNewAndUpdatedCalendars(given);
    });
}

// Compares the whole store with the cache in one pass on the verification queue. Suspension is
// tested again between the steps, because each wait on another queue gives it time to begin.
void CalendarManager::checkForNewAndUpdatedCalendars(const ContextPointer &context) {
    requireQueue(*m_verificationQueue, "verification queue");
    const bool events = isAuthorized(CalendarEntityType::event);
    const bool reminders = isAuthorized(CalendarEntityType::reminder);
    if (!events && !reminders)
        return;
    const auto store = eventStore();
    if (!store || isSuspended())
        return;
    // The store's calendars are read before the calendar queue is entered:
    // lookups on the event-store queue wait for the calendar queue, so the
    // calendar queue must never wait for the event-store queue.
    QList<StoredCalendar> eventCalendarsOfStore;
    // Each list stays empty when its kind is not authorised, so access to one kind alone still
    // gives a usable pass.
    QList<StoredCalendar> reminderCalendarsOfStore;
    if (events)
        eventCalendarsOfStore = m_eventStoreQueue->sync([&] { return store->calendars(CalendarEntityType::event); });
    if (isSuspended())
        return;
    if (reminders)
        reminderCalendarsOfStore = m_eventStoreQueue->sync([&] { return store->calendars(CalendarEntityType::reminder); });

    CalendarsChange change;
    change.context = context;
    const bool changed = m_calendarQueue->sync([&] {
        if (isSuspended())
            return false;
        QHash<QString, Calendar> fresh;
        for (const StoredCalendar &stored : std::as_const(eventCalendarsOfStore))
            fresh.insert(stored.calendarIdentifier, Calendar(stored));
        // A calendar that holds both kinds appears in both lists, and its first entry is kept.
        // With A and B listed for events and B and C for reminders, fresh holds A, B and C once
        // each.
        for (const StoredCalendar &stored : std::as_const(reminderCalendarsOfStore)) {
            if (!fresh.contains(stored.calendarIdentifier))
                fresh.insert(stored.calendarIdentifier, Calendar(stored));
        }
        CalendarCache::Difference difference = m_calendarCache->replaceWith(fresh);
        change.inserted = std::move(difference.inserted);
        change.updated = std::move(difference.updated);
        change.deleted = std::move(difference.deleted);
        const bool anything = !change.inserted.isEmpty() || !change.updated.isEmpty() || !change.deleted.isEmpty();
        if (isSuspended() || !anything)
            return false;
        saveCalendarCache();
        return true;
    });
    // The change is logged and announced after the calendar queue is released, and only if the
    // cache differed and was saved.
    if (!changed)
        return;
    ORVEX_LOG_TRACE(QStringLiteral("Inserted calendars: ") + quotedDescriptions(change.inserted) +
                    QStringLiteral("\nUpdated calendars: ") + quotedDescriptions(change.updated) +
                    QStringLiteral("\nDeleted calendars: ") + quotedDescriptions(change.deleted));
    fireCalendarsChange(std::move(change));
}

} // namespace ondrix
