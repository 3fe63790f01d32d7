// The calendar cache of the calendar manager and its synchronisation with
// the calendar store.
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <set>
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/CalendarPreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Core/ChangeContext.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CalendarStore/StoredCalendar.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Values/PropertyList.h"
#include "LibraryManager/Components/CalendarManager/CalendarLogText.h"

namespace ondrix {

using platform::CalendarEntityType;
using platform::DispatchQueue;
using platform::StoredCalendar;
using Calendar = CalendarManager::Calendar;

namespace {

void requireQueue(const DispatchQueue &queue, const char *what) {
    if (!queue.isCurrent())
        orvex::fatalError(QStringLiteral("Must run on the calendar manager's ") + QString::fromLatin1(what));
}

/// Whether every key the cache file may hold has its own kind of value. The
/// file is outside input: anything else is not taken.
bool isWellTyped(const QVariantMap &dictionary) {
    using Key = CalendarManagerCalendarProperty;
    static const QStringList texts = {rawValue(Key::identifier), rawValue(Key::title), rawValue(Key::color),
                                      rawValue(Key::sourceTitle), rawValue(Key::sourceIdentifier)};
    static const QStringList flags = {rawValue(Key::isEnabled), rawValue(Key::canContainEvents),
                                      rawValue(Key::canContainReminders), rawValue(Key::allowsEventModification),
                                      rawValue(Key::allowsReminderModification)};
    for (auto entry = dictionary.cbegin(); entry != dictionary.cend(); ++entry) {
        const int kind = entry.value().typeId();
        if (texts.contains(entry.key()) && kind != QMetaType::QString)
            return false;
        if (flags.contains(entry.key()) && kind != QMetaType::Bool)
            return false;
        if (entry.key() == rawValue(Key::type) && kind != QMetaType::LongLong && kind != QMetaType::Int &&
            kind != QMetaType::ULongLong && kind != QMetaType::UInt)
            return false;
    }
    return dictionary.value(rawValue(Key::identifier)).typeId() == QMetaType::QString;
}

} // namespace

void CalendarManager::fireCalendarsChange(CalendarsChange change) {
    if (!change.context)
        change.context = defaultContext();
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    DispatchQueue::main()->async([weakSelf, change] {
        if (const auto self = weakSelf.lock())
            self->calendarsChange.fire(change);
    });
}

QList<Calendar> CalendarManager::calendars() const {
    return m_calendarQueue->sync([this] { return m_calendarsByIdentifier.values(); });
}

QList<Calendar> CalendarManager::enabledCalendars() const {
    QList<Calendar> result = calendars();
    result.removeIf([](const Calendar &calendar) { return !calendar.isEnabled(); });
    return result;
}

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

std::optional<Calendar> CalendarManager::cachedCalendar(const QString &identifier) const {
    const auto found = m_calendarsByIdentifier.constFind(identifier);
    return found == m_calendarsByIdentifier.cend() ? std::nullopt : std::optional<Calendar>(*found);
}

void CalendarManager::insertCalendarInCache(const Calendar &calendar, bool shouldSave) {
    requireQueue(*m_calendarQueue, "calendar queue");
    m_calendarsByIdentifier.insert(calendar.identifier(), calendar);
    if (!shouldSave)
        return;
    saveCalendarCache();
    ORVEX_LOG_TRACE(QStringLiteral("Inserted calendar: ") + calendar.description());
    fireCalendarsChange({{calendar}, {}, {}, nullptr});
}

std::pair<Calendar, bool> CalendarManager::updateCalendarInCache(const Calendar &cached, const Calendar &fresh,
                                                                 bool shouldSave) {
    requireQueue(*m_calendarQueue, "calendar queue");
    Calendar candidate = fresh;
    // The user's choice wins over the store.
    if (candidate.isEnabled() != cached.isEnabled())
        candidate.setIsEnabled(cached.isEnabled());
    if (candidate == cached)
        return {cached, false};
    m_calendarsByIdentifier.insert(candidate.identifier(), candidate);
    if (shouldSave) {
        saveCalendarCache();
        ORVEX_LOG_TRACE(QStringLiteral("Updated calendar: ") + candidate.description());
        fireCalendarsChange({{}, {candidate}, {}, nullptr});
    }
    return {candidate, true};
}

void CalendarManager::refreshCalendarInCache(const Calendar &fresh) {
    if (const std::optional<Calendar> cached = cachedCalendar(fresh.identifier()))
        updateCalendarInCache(*cached, fresh, true);
    else
        insertCalendarInCache(fresh, true);
}

void CalendarManager::setEnabledState(const Calendar &calendar, bool isEnabled, const ContextPointer &context) {
    m_calendarQueue->sync([&] {
        const std::optional<Calendar> cached = cachedCalendar(calendar.identifier());
        if (!cached) {
            QStringList cache;
            for (auto entry = m_calendarsByIdentifier.cbegin(); entry != m_calendarsByIdentifier.cend(); ++entry)
                cache.append(entry.key() + QStringLiteral(": ") + entry.value().description());
            ORVEX_LOG_ERROR(QStringLiteral("Could not find ") + calendar.description() +
                            QStringLiteral(" among the cached calendars [") + cache.join(QStringLiteral(", ")) +
                            QLatin1Char(']'));
            return;
        }
        if (cached->isEnabled() == isEnabled)
            return;
        Calendar changed = *cached;
        changed.setIsEnabled(isEnabled);
        m_calendarsByIdentifier.insert(changed.identifier(), changed);
        saveCalendarCache();
        fireCalendarsChange({{}, {changed}, {}, context});
    });
}

void CalendarManager::saveCalendarCache() {
    requireQueue(*m_calendarQueue, "calendar queue");
    QVariantList dictionaries;
    dictionaries.reserve(m_calendarsByIdentifier.size());
    for (const Calendar &calendar : std::as_const(m_calendarsByIdentifier))
        dictionaries.append(calendar.propertyDictionary());
    const QString path = calendarCachePath();
    // A failed write leaves the cache in memory right; the next saved change
    // writes the file again.
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        platform::writePropertyListFile(path, dictionaries, platform::PropertyListFormat::binary);
    } catch (const platform::Error &error) {
        ORVEX_LOG_WARNING(QStringLiteral("Could not write the calendar cache: ") + error.description());
    }
}

void CalendarManager::loadCalendarCache() {
    const QString path = calendarCachePath();
    if (!QFileInfo(path).isReadable())
        return;
    // A plain property list, read strictly: nothing in it can make objects.
    // The choices in it are made again as the calendars are shown: an
    // unusable file is said once and the cache starts empty.
    const auto unusable = [&](const QString &reason) {
        ORVEX_LOG_WARNING(QStringLiteral("The calendar cache ") + path + QStringLiteral(" cannot be used (") + reason
                          + QStringLiteral("); it starts empty."));
    };
    QVariant root;
    try {
        root = platform::readPropertyListFile(path);
    } catch (const platform::Error &error) {
        unusable(error.description());
        return;
    }
    if (root.typeId() != QMetaType::QVariantList) {
        unusable(QStringLiteral("it holds no list"));
        return;
    }
    QList<Calendar> loaded;
    for (const QVariant &element : root.toList()) {
        if (element.typeId() != QMetaType::QVariantMap) {
            unusable(QStringLiteral("it holds a calendar that is no dictionary"));
            return;
        }
        const QVariantMap dictionary = element.toMap();
        if (!isWellTyped(dictionary)) {
            ORVEX_LOG_WARNING(QStringLiteral("Skipping a malformed calendar in the calendar cache"));
            continue;
        }
        loaded.append(Calendar::withPropertyDictionary(dictionary));
    }
    m_calendarQueue->sync([&] {
        for (const Calendar &calendar : std::as_const(loaded))
            m_calendarsByIdentifier.insert(calendar.identifier(), calendar);
    });
}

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

std::optional<StoredCalendar> CalendarManager::eventKitCalendar(const Calendar &calendar, bool allowFuzzyMatching) {
    requireQueue(*m_eventStoreQueue, "event-store queue");
    const auto store = eventStore();
    if (!store)
        return std::nullopt;
    if (!isAuthorized(CalendarEntityType::event) && !isAuthorized(CalendarEntityType::reminder)) {
        ORVEX_LOG_ERROR(QStringLiteral("Calendar access not authorized, not returning calendar"));
        return std::nullopt;
    }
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
    std::sort(candidates.begin(), candidates.end(), storedCalendarPrecedes);
    candidates.removeIf([&](const StoredCalendar &candidate) {
        return candidate.title != calendar.title() || candidate.type != calendar.type();
    });
    if (candidates.isEmpty())
        return std::nullopt;
    if (candidates.size() >= 2 && calendar.sourceIdentifier()) {
        for (const StoredCalendar &candidate : std::as_const(candidates)) {
            if (candidate.source.sourceIdentifier == *calendar.sourceIdentifier())
                return candidate;
        }
    }
    return candidates.first();
}

std::optional<Calendar> CalendarManager::defaultCalendar(CalendarEntityType entityType) {
    const bool events = entityType == CalendarEntityType::event;
    if (!isAuthorized(entityType)) {
        ORVEX_LOG_ERROR(events ? QStringLiteral("Calendar access not authorized for events, not returning calendar")
                               : QStringLiteral("Calendar access not authorized for reminders, not returning calendar"));
        return std::nullopt;
    }
    const QVariant preferred =
        Preferences::value(events ? CalendarPreferenceKey::preferredEventCalendar : CalendarPreferenceKey::preferredReminderList);
    if (preferred.typeId() == QMetaType::QString) {
        const QString identifier = preferred.toString();
        if (auto cached = m_calendarQueue->sync([&] { return cachedCalendar(identifier); }))
            return cached;
    }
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
        for (const StoredCalendar &stored : std::as_const(reminderCalendarsOfStore)) {
            if (!fresh.contains(stored.calendarIdentifier))
                fresh.insert(stored.calendarIdentifier, Calendar(stored));
        }
        QSet<QString> remaining(m_calendarsByIdentifier.keyBegin(), m_calendarsByIdentifier.keyEnd());
        for (const Calendar &calendar : std::as_const(fresh)) {
            const std::optional<Calendar> cached = cachedCalendar(calendar.identifier());
            if (!cached) {
                m_calendarsByIdentifier.insert(calendar.identifier(), calendar);
                change.inserted.append(calendar);
                continue;
            }
            const auto [stored, didChange] = updateCalendarInCache(*cached, calendar, false);
            if (didChange)
                change.updated.append(stored);
            remaining.remove(calendar.identifier());
        }
        for (const QString &identifier : std::as_const(remaining))
            change.deleted.append(m_calendarsByIdentifier.take(identifier));
        const bool anything = !change.inserted.isEmpty() || !change.updated.isEmpty() || !change.deleted.isEmpty();
        if (isSuspended() || !anything)
            return false;
        saveCalendarCache();
        return true;
    });
    if (!changed)
        return;
    ORVEX_LOG_TRACE(QStringLiteral("Inserted calendars: ") + quotedDescriptions(change.inserted) +
                    QStringLiteral("\nUpdated calendars: ") + quotedDescriptions(change.updated) +
                    QStringLiteral("\nDeleted calendars: ") + quotedDescriptions(change.deleted));
    fireCalendarsChange(std::move(change));
}

} // namespace ondrix
