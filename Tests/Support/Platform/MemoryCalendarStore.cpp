#include "Support/Platform/MemoryCalendarStore.h"

#include <algorithm>
#include "Platform/CalendarStore/Vdir/ICalendarFile.h"
#include "Platform/Dates/Calendar.h"
#include "Platform/Dates/TimeZone.h"

namespace platform {

namespace {

CalendarEntityMask maskOf(CalendarEntityType entityType) {
    return entityType == CalendarEntityType::event ? CalendarEntityMask::event : CalendarEntityMask::reminder;
}

QString seriesKey(const QString &identifier) {
    const qsizetype rid = identifier.indexOf(QStringLiteral("/RID="));
    return rid < 0 ? identifier : identifier.left(rid);
}

bool overlaps(const StoredEvent &event, Date start, Date end) {
    if (event.startDate >= end)
        return false;
    return event.endDate > start || (event.endDate == event.startDate && event.startDate >= start);
}

} // namespace

MemoryCalendarStore::MemoryCalendarStore(std::shared_ptr<CalendarAccess> access)
    : m_access(access ? std::move(access) : std::make_shared<CalendarAccess>()) {}

QString MemoryCalendarStore::nextUid() {
    return QStringLiteral("UID-%1").arg(++m_counter);
}

QString MemoryCalendarStore::recurrenceText(const StoredEvent &event, Date occurrence) {
    return ICalendarFile::recurrenceText(occurrence, event.isAllDay, QStringLiteral("UTC"));
}

StoredCalendar MemoryCalendarStore::addCalendar(StoredCalendar calendar) {
    std::lock_guard lock(m_mutex);
    if (calendar.calendarIdentifier.isEmpty())
        calendar.calendarIdentifier = QStringLiteral("CALENDAR-%1").arg(++m_counter);
    m_calendars.append(calendar);
    return calendar;
}

void MemoryCalendarStore::removeCalendar(const QString &calendarIdentifier) {
    std::lock_guard lock(m_mutex);
    m_calendars.removeIf([&](const StoredCalendar &c) { return c.calendarIdentifier == calendarIdentifier; });
}

StoredEvent MemoryCalendarStore::addRecurringEvent(StoredEvent event, const QList<Date> &occurrenceStarts) {
    std::lock_guard lock(m_mutex);
    event.calendarItemExternalIdentifier = nextUid();
    event.eventIdentifier = event.calendarIdentifier + u':' + event.calendarItemExternalIdentifier;
    event.calendarItemIdentifier = event.eventIdentifier;
    event.hasRecurrenceRules = true;
    Series series;
    series.master = event;
    series.occurrences.assign(occurrenceStarts.begin(), occurrenceStarts.end());
    m_events[event.eventIdentifier] = series;
    return event;
}

CalendarAuthorizationStatus MemoryCalendarStore::authorizationStatus(CalendarEntityType entityType) const {
    return m_access->status(entityType);
}

void MemoryCalendarStore::requestAccess(CalendarEntityType entityType, AccessCompletion completion) {
    m_access->requestAccess(entityType, [completion = std::move(completion)](bool granted) { completion(granted, nullptr); });
}

QList<StoredSource> MemoryCalendarStore::sources() const {
    std::lock_guard lock(m_mutex);
    QList<StoredSource> result;
    for (const StoredCalendar &calendar : m_calendars)
        if (!result.contains(calendar.source))
            result.append(calendar.source);
    return result;
}

QList<StoredCalendar> MemoryCalendarStore::calendars(CalendarEntityType entityType) const {
    if (!m_access->isAuthorized(entityType))
        return {};
    std::lock_guard lock(m_mutex);
    QList<StoredCalendar> result;
    for (const StoredCalendar &calendar : m_calendars)
        if (calendar.allowedEntityTypes & maskOf(entityType))
            result.append(calendar);
    return result;
}

std::optional<StoredCalendar> MemoryCalendarStore::calendar(const QString &calendarIdentifier) const {
    std::lock_guard lock(m_mutex);
    for (const StoredCalendar &calendar : m_calendars) {
        if (calendar.calendarIdentifier != calendarIdentifier)
            continue;
        const bool visible = ((calendar.allowedEntityTypes & CalendarEntityMask::event) &&
                              m_access->isAuthorized(CalendarEntityType::event)) ||
                             ((calendar.allowedEntityTypes & CalendarEntityMask::reminder) &&
                              m_access->isAuthorized(CalendarEntityType::reminder));
        return visible ? std::optional(calendar) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<StoredCalendar> MemoryCalendarStore::defaultCalendarForNewEvents() const {
    for (const StoredCalendar &calendar : calendars(CalendarEntityType::event))
        if (calendar.allowsContentModifications)
            return calendar;
    return std::nullopt;
}

std::optional<StoredCalendar> MemoryCalendarStore::defaultCalendarForNewReminders() const {
    for (const StoredCalendar &calendar : calendars(CalendarEntityType::reminder))
        if (calendar.allowsContentModifications)
            return calendar;
    return std::nullopt;
}

QList<StoredEvent> MemoryCalendarStore::expand(const Series &series) const {
    if (series.occurrences.empty())
        return {series.master};
    QList<StoredEvent> result;
    const double length =
        series.master.endDate.timeIntervalSinceReferenceDate() - series.master.startDate.timeIntervalSinceReferenceDate();
    for (Date start : series.occurrences) {
        const double key = start.timeIntervalSinceReferenceDate();
        if (series.excluded.count(key) || series.detached.count(key))
            continue;
        StoredEvent occurrence = series.master;
        occurrence.startDate = start;
        occurrence.endDate = Date::withTimeInterval(length, start);
        occurrence.occurrenceDate = start;
        result.append(occurrence);
    }
    for (const auto &[key, detached] : series.detached)
        result.append(detached);
    return result;
}

QList<StoredEvent> MemoryCalendarStore::events(const EventRangeQuery &query) const {
    if (!m_access->isAuthorized(CalendarEntityType::event) || !(query.startDate < query.endDate))
        return {};
    std::lock_guard lock(m_mutex);
    QList<StoredEvent> result;
    for (const auto &[key, series] : m_events) {
        if (query.calendarIdentifiers && !query.calendarIdentifiers->contains(series.master.calendarIdentifier))
            continue;
        if (!calendar(series.master.calendarIdentifier))
            continue;
        for (const StoredEvent &event : expand(series))
            if (overlaps(event, query.startDate, query.endDate))
                result.append(event);
    }
    std::stable_sort(result.begin(), result.end(), [](const StoredEvent &a, const StoredEvent &b) {
        if (a.startDate != b.startDate)
            return a.startDate < b.startDate;
        return a.eventIdentifier < b.eventIdentifier;
    });
    return result;
}

QList<StoredReminder> MemoryCalendarStore::reminders(const ReminderQuery &query) const {
    if (!m_access->isAuthorized(CalendarEntityType::reminder))
        return {};
    std::lock_guard lock(m_mutex);
    const auto inRange = [&](const std::optional<Date> &date) {
        if (!date)
            return !query.startDate && !query.endDate && query.kind == ReminderQuery::Kind::incomplete;
        return (!query.startDate || *date >= *query.startDate) && (!query.endDate || *date < *query.endDate);
    };
    QList<StoredReminder> result;
    for (const auto &[key, reminder] : m_reminders) {
        if (query.calendarIdentifiers && !query.calendarIdentifiers->contains(reminder.calendarIdentifier))
            continue;
        if (query.kind == ReminderQuery::Kind::completed) {
            if (reminder.isCompleted() && inRange(reminder.completionDate))
                result.append(reminder);
        } else if (!reminder.isCompleted()) {
            std::optional<Date> due;
            if (reminder.dueDateComponents) {
                platform::Calendar gregorian;
                if (!reminder.dueDateComponents->timeZone)
                    gregorian.setTimeZone(TimeZone::gmt());
                due = gregorian.date(*reminder.dueDateComponents);
            }
            if (inRange(due))
                result.append(reminder);
        }
    }
    return result;
}

std::optional<StoredEvent> MemoryCalendarStore::event(const QString &eventIdentifier) const {
    if (!m_access->isAuthorized(CalendarEntityType::event))
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const auto found = m_events.find(seriesKey(eventIdentifier));
    if (found == m_events.end())
        return std::nullopt;
    const Series &series = found->second;
    if (eventIdentifier.contains(QStringLiteral("/RID="))) {
        for (const auto &[key, detached] : series.detached)
            if (detached.eventIdentifier == eventIdentifier)
                return detached;
        return std::nullopt;
    }
    StoredEvent first = series.master;
    if (!series.occurrences.empty())
        first.occurrenceDate = first.startDate;
    return first;
}

std::optional<StoredCalendarItem> MemoryCalendarStore::calendarItem(const QString &calendarItemIdentifier) const {
    std::lock_guard lock(m_mutex);
    if (const auto found = m_reminders.find(calendarItemIdentifier); found != m_reminders.end())
        return m_access->isAuthorized(CalendarEntityType::reminder) ? std::optional<StoredCalendarItem>(found->second)
                                                                    : std::nullopt;
    if (auto found = event(calendarItemIdentifier); found && !calendarItemIdentifier.contains(QStringLiteral("/RID=")))
        return StoredCalendarItem(*found);
    return std::nullopt;
}

QList<StoredCalendarItem> MemoryCalendarStore::calendarItems(const QString &externalIdentifier) const {
    std::lock_guard lock(m_mutex);
    QList<StoredCalendarItem> result;
    if (m_access->isAuthorized(CalendarEntityType::event))
        for (const auto &[key, series] : m_events)
            if (series.master.calendarItemExternalIdentifier == externalIdentifier)
                result.append(*event(key));
    if (m_access->isAuthorized(CalendarEntityType::reminder))
        for (const auto &[key, reminder] : m_reminders)
            if (reminder.calendarItemExternalIdentifier == externalIdentifier)
                result.append(reminder);
    return result;
}

void MemoryCalendarStore::beginWrite(CalendarEntityType entityType, const QString &calendarIdentifier) {
    if (!m_access->isAuthorized(entityType))
        throw CalendarStoreError(CalendarStoreError::Case::notAuthorized, {});
    if (m_nextFailure) {
        const auto failure = *m_nextFailure;
        m_nextFailure.reset();
        throw CalendarStoreError(failure, QStringLiteral("injected"));
    }
    const auto target = calendar(calendarIdentifier);
    if (!target)
        throw CalendarStoreError(CalendarStoreError::Case::calendarNotFound, calendarIdentifier);
    if (!target->allowsContentModifications)
        throw CalendarStoreError(CalendarStoreError::Case::calendarReadOnly, target->title);
    if (!(target->allowedEntityTypes & maskOf(entityType)))
        throw CalendarStoreError(CalendarStoreError::Case::invalidItem, target->title);
    ++m_writeCount;
}

StoredEvent MemoryCalendarStore::saveEvent(const StoredEvent &event, CalendarSpan span) {
    StoredEvent saved = event;
    {
        std::lock_guard lock(m_mutex);
        beginWrite(CalendarEntityType::event, event.calendarIdentifier);
        if (event.endDate < event.startDate)
            throw CalendarStoreError(CalendarStoreError::Case::invalidItem, QStringLiteral("ends before it starts"));
        if (event.eventIdentifier.isEmpty()) {
            saved.calendarItemExternalIdentifier = nextUid();
            saved.eventIdentifier = saved.calendarIdentifier + u':' + saved.calendarItemExternalIdentifier;
            saved.calendarItemIdentifier = saved.eventIdentifier;
            saved.hasRecurrenceRules = false;
            saved.occurrenceDate.reset();
            m_events[saved.eventIdentifier].master = saved;
        } else {
            const auto found = m_events.find(seriesKey(event.eventIdentifier));
            if (found == m_events.end())
                throw CalendarStoreError(CalendarStoreError::Case::itemNotFound, event.eventIdentifier);
            Series &series = found->second;
            if (!series.occurrences.empty() && (event.occurrenceDate || event.isDetached)) {
                if (span != CalendarSpan::thisEvent)
                    throw CalendarStoreError(CalendarStoreError::Case::unsupportedSpan, event.eventIdentifier);
                const Date original = event.occurrenceDate.value_or(event.startDate);
                saved.eventIdentifier = found->first + recurrenceText(series.master, original);
                saved.occurrenceDate = original;
                saved.isDetached = true;
                saved.hasRecurrenceRules = true;
                series.detached[original.timeIntervalSinceReferenceDate()] = saved;
            } else {
                saved.eventIdentifier = found->first;
                if (saved.calendarIdentifier != series.master.calendarIdentifier) {
                    // Moved to another calendar: a new key, the same UID.
                    Series movedSeries = series;
                    m_events.erase(found);
                    saved.eventIdentifier = saved.calendarIdentifier + u':' + saved.calendarItemExternalIdentifier;
                    saved.calendarItemIdentifier = saved.eventIdentifier;
                    movedSeries.master = saved;
                    m_events[saved.eventIdentifier] = movedSeries;
                } else {
                    series.master = saved;
                }
            }
        }
    }
    return saved;
}

void MemoryCalendarStore::removeEvent(const StoredEvent &event, CalendarSpan span) {
    std::lock_guard lock(m_mutex);
    const auto found = m_events.find(seriesKey(event.eventIdentifier));
    if (found == m_events.end()) {
        if (!m_access->isAuthorized(CalendarEntityType::event))
            throw CalendarStoreError(CalendarStoreError::Case::notAuthorized, {});
        throw CalendarStoreError(CalendarStoreError::Case::itemNotFound, event.eventIdentifier);
    }
    beginWrite(CalendarEntityType::event, found->second.master.calendarIdentifier);
    Series &series = found->second;
    if (!series.occurrences.empty() && (event.occurrenceDate || event.isDetached)) {
        if (span != CalendarSpan::thisEvent)
            throw CalendarStoreError(CalendarStoreError::Case::unsupportedSpan, event.eventIdentifier);
        const double key = event.occurrenceDate.value_or(event.startDate).timeIntervalSinceReferenceDate();
        series.detached.erase(key);
        series.excluded.insert(key);
        return;
    }
    m_events.erase(found);
}

StoredReminder MemoryCalendarStore::saveReminder(const StoredReminder &reminder) {
    std::lock_guard lock(m_mutex);
    beginWrite(CalendarEntityType::reminder, reminder.calendarIdentifier);
    StoredReminder saved = reminder;
    if (saved.calendarItemIdentifier.isEmpty()) {
        saved.calendarItemExternalIdentifier = nextUid();
    } else {
        const auto found = m_reminders.find(saved.calendarItemIdentifier);
        if (found == m_reminders.end())
            throw CalendarStoreError(CalendarStoreError::Case::itemNotFound, saved.calendarItemIdentifier);
        m_reminders.erase(found);
    }
    saved.calendarItemIdentifier = saved.calendarIdentifier + u':' + saved.calendarItemExternalIdentifier;
    m_reminders[saved.calendarItemIdentifier] = saved;
    return saved;
}

void MemoryCalendarStore::removeReminder(const StoredReminder &reminder) {
    std::lock_guard lock(m_mutex);
    const auto found = m_reminders.find(reminder.calendarItemIdentifier);
    if (found == m_reminders.end()) {
        if (!m_access->isAuthorized(CalendarEntityType::reminder))
            throw CalendarStoreError(CalendarStoreError::Case::notAuthorized, {});
        throw CalendarStoreError(CalendarStoreError::Case::itemNotFound, reminder.calendarItemIdentifier);
    }
    beginWrite(CalendarEntityType::reminder, found->second.calendarIdentifier);
    m_reminders.erase(found);
}

} // namespace platform
