// The reminder mirror's read side and its comparison with the calendar store.
#include <QSet>
#include <algorithm>
#include <memory>
#include "Core/ChangeContext.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemEntries.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemManifest.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemQuery.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/StoredReminderConversion.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "Models/CalendarManagerReminder.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CalendarStore/StoredCalendar.h"
#include "Platform/CalendarStore/StoredReminder.h"
#include "Platform/Dates/TimeZone.h"
#include "LibraryManager/Components/CalendarManager/CalendarLogText.h"
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

using platform::CalendarEntityType;
using platform::Date;
using platform::StoredReminder;
using Reminder = CalendarManager::Reminder;

QList<Reminder> CalendarManager::remindersOn(const orvex::Day &day, const std::optional<QList<Calendar>> &calendars) const {
    return remindersIn(orvex::DayRange::withDay(day), calendars);
}

// The days become instants in the time zone current at the time of the call, so the same range can
// cover other instants after a zone change.
QList<Reminder> CalendarManager::remindersIn(const orvex::DayRange &range,
                                             const std::optional<QList<Calendar>> &calendars) const {
    const platform::TimeZone zone = platform::TimeZone::current();
    return remindersBetween(range.startDate(zone), range.endDate(zone), calendars, std::nullopt, 0);
}

// No calendar list means the enabled calendars, while an empty list is passed on as it is. The two
// are not interchangeable. Without authorization the result is empty.
QList<Reminder> CalendarManager::remindersBetween(Date start, Date end, const std::optional<QList<Calendar>> &calendars,
                                                  const std::optional<QList<ManifestSortDescriptor>> &sortedBy,
                                                  std::optional<qsizetype> limitedTo) const {
    if (!isAuthorizedToReturn(CalendarEntityType::reminder, QStringLiteral("reminders")))
        return {};
    CalendarItemQuery query = CalendarItemQuery::range(start, end, calendars ? *calendars : enabledCalendars());
    query.arrangeBy(sortedBy, limitedTo);
    return fetchReminders(query);
}

QList<Reminder> CalendarManager::remindersAfter(Date date, const std::optional<QList<Calendar>> &calendars,
                                                const std::optional<QList<ManifestSortDescriptor>> &sortedBy,
                                                std::optional<qsizetype> limitedTo) const {
    if (!isAuthorizedToReturn(CalendarEntityType::reminder, QStringLiteral("reminders")))
        return {};
    CalendarItemQuery query = CalendarItemQuery::following(date, calendars ? *calendars : enabledCalendars(), 0);
    query.arrangeBy(sortedBy, limitedTo);
    return fetchReminders(query);
}

QList<Reminder> CalendarManager::remindersBefore(Date date, const std::optional<QList<Calendar>> &calendars,
                                                 const std::optional<QList<ManifestSortDescriptor>> &sortedBy,
                                                 std::optional<qsizetype> limitedTo) const {
    if (!isAuthorizedToReturn(CalendarEntityType::reminder, QStringLiteral("reminders")))
        return {};
    CalendarItemQuery query = CalendarItemQuery::preceding(date, calendars ? *calendars : enabledCalendars(), 0);
    query.arrangeBy(sortedBy, limitedTo);
    return fetchReminders(query);
}

// Reads on the manifest's own queue, and checks there whether a manifest exists. The call waits,
// so the lambda can fill the local result. A missing manifest and a failed read both give an empty
// list, the latter with a log entry, so a caller cannot tell either from a range without
// reminders.
QList<Reminder> CalendarManager::fetchReminders(const CalendarItemQuery &query) const {
    QList<Reminder> result;
    m_reminderManifestQueue->sync([&] {
        if (!m_reminderManifest)
            return;
        try {
            result = items(*m_reminderManifest, query);
        } catch (const platform::Error &error) {
            ORVEX_LOG_ERROR(QStringLiteral("Failed to retrieve reminders for ") + query.description() +
                            QStringLiteral(" from CalendarManager manifest due to ") + error.description());
        }
    });
    return result;
}

// Handles a missing manifest and errors as fetchReminders does. The comparison below keys the
// answer by identifier and so depends on neither its order nor its length.
QList<Reminder> CalendarManager::remindersWithIdentifiers(const QStringList &identifiers) const {
    QList<Reminder> result;
    m_reminderManifestQueue->sync([&] {
        if (!m_reminderManifest)
            return;
        try {
            result = items(*m_reminderManifest, identifiers);
        } catch (const platform::Error &error) {
            ORVEX_LOG_ERROR(QStringLiteral("Failed to retrieve reminders with identifiers ") + quotedList(identifiers) +
                            QStringLiteral(" from CalendarManager manifest due to ") + error.description());
        }
    });
    return result;
}

void CalendarManager::syncRemindersWithEventStore(Date start, Date end, bool synchronously,
                                                  const ContextPointer &context) {
    if (isSuspended())
        return;
    // The context is settled now and not when the work runs, so a queued pass carries the default
    // of the moment it was asked for.
    const ContextPointer usedContext = context ? context : defaultContext();
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    // Holds the manager weakly, so a waiting pass does not keep it alive. Suspension is checked
    // again because it may have begun while the work was queued.
    auto work = [weakSelf, start, end, usedContext] {
        const auto self = weakSelf.lock();
        if (self && !self->isSuspended())
            self->checkForNewAndUpdatedReminders(start, end, usedContext);
    };
    // The synchronous form returns after the pass has finished, the other one at once.
    if (synchronously)
        m_verificationQueue->sync(work);
    else
        m_verificationQueue->async(work);
}

// Fetches incomplete and completed reminders in parallel on a global queue and blocks the
// event-store queue until both are in. An empty list can also mean no authorization or no store,
// so callers have to rule those out before reading it as "no reminders".
QList<StoredReminder> CalendarManager::eventKitReminders(Date start, Date end) {
    if (!m_eventStoreQueue->isCurrent())
        orvex::fatalError(QStringLiteral("Must run on the calendar manager's event-store queue"));
    if (!isAuthorizedToReturn(CalendarEntityType::reminder, QStringLiteral("reminders")))
        return {};
    const auto store = eventStore();
    if (!store)
        return {};
    // Gathered before the fetches start, so both tasks filter by the same set of calendars.
    QSet<QString> enabled;
    for (const platform::StoredCalendar &calendar : enabledEventKitCalendars(CalendarEntityType::reminder))
        enabled.insert(calendar.calendarIdentifier);

    // Both kinds of all lists at once, kept by the followed lists: a store
    // reads each list once rather than once per list asked.
    struct Slots {
        QList<StoredReminder> incomplete;
        QList<StoredReminder> completed;
    };
    const auto results = std::make_shared<Slots>();
    const platform::DispatchGroup group;
    // Each call writes to its own member of the shared slots, so the two tasks need no lock
    // between them.
    const auto fetch = [&](platform::ReminderQuery::Kind kind, QList<StoredReminder> Slots::*slot) {
        platform::ReminderQuery query;
        query.kind = kind;
        query.startDate = start;
        query.endDate = end;
        // Entered before the task is queued. If the task entered the group itself, wait could find
        // the group empty and return before either fetch had begun.
        group.enter();
        platform::DispatchQueue::global(platform::QualityOfService::userInitiated)
            ->async([store, query, enabled, results, slot, group] {
                QList<StoredReminder> fetched = store->reminders(query);
                fetched.removeIf([&](const StoredReminder &reminder) {
                    return !enabled.contains(reminder.calendarIdentifier);
                });
                (*results).*slot = std::move(fetched);
                // Has to follow the assignment to the slot: leaving is what lets the waiting side
                // go on and read it.
                group.leave();
            });
    };
    fetch(platform::ReminderQuery::Kind::incomplete, &Slots::incomplete);
    fetch(platform::ReminderQuery::Kind::completed, &Slots::completed);
    group.wait();
    return results->incomplete + results->completed;
}

// Compares mirror and store by identifier, then updates the mirror, the tags and the listeners in
// that order. Suspension is checked again after each slow stage, so a pass can be given up before
// it has written anything.
void CalendarManager::compareRemindersWithEventStore(Date start, Date end, const ContextPointer &context) {
    if (!m_verificationQueue->isCurrent())
        orvex::fatalError(QStringLiteral("Must run on the calendar manager's verification queue"));
    // Without this check the store would answer with an empty list, and the mirrored reminders
    // would look deleted.
    if (!isAuthorized(CalendarEntityType::reminder))
        return;
    if (isSuspended())
        return;

    QHash<QString, Reminder> manifestReminders;
    // Passing no calendars limits this side to the enabled ones, as eventKitReminders limits the
    // other. With different limits, reminders would seem inserted or deleted when only the filter
    // differed.
    for (const Reminder &reminder : remindersBetween(start, end, std::nullopt, std::nullopt, 0))
        manifestReminders.insert(reminder.identifier(), reminder);
    if (isSuspended())
        return;

    QList<StoredReminder> items;
    // eventKitReminders stops the program on any other queue, hence the hop. Suspension may have
    // begun while waiting for that queue, so it is checked inside too.
    m_eventStoreQueue->sync([&] {
        if (!isSuspended())
            items = eventKitReminders(start, end);
    });
    // If the fetch was skipped for suspension, the list is empty for that reason alone. Going on
    // would count the mirrored reminders as deleted.
    if (isSuspended())
        return;

    // The order decides which item wins when two carry one identifier or
    // link one tag: the later one.
    std::stable_sort(items.begin(), items.end(), storedReminderPrecedes);
    QHash<QString, Reminder> storeReminders;
    QHash<QString, Reminder> linkedTags;
    for (const StoredReminder &item : std::as_const(items)) {
        const Reminder reminder = reminderWithStoredReminder(item);
        storeReminders.insert(reminder.identifier(), reminder);
        // An item can name the tags it belongs to. updateReminderTags trusts these links before
        // any matching by due date.
        for (const QString &tagIdentifier : linkedTagIdentifiers(item))
            linkedTags.insert(tagIdentifier, reminder);
    }
    if (isSuspended())
        return;

    // The mirror files a completed reminder under its due date, the store
    // answers it by its completion date: one completed in the range but due
    // outside it is looked up by identifier, or every pass would insert it
    // again.
    QStringList unmatched;
    // For example, with a range of 8 to 15 March, a reminder due 1 March and completed 10 March
    // comes from the store but is not among the mirror rows read for the range.
    for (auto entry = storeReminders.cbegin(); entry != storeReminders.cend(); ++entry) {
        if (entry.value().isCompleted() && !manifestReminders.contains(entry.key()))
            unmatched.append(entry.key());
    }
    QHash<QString, Reminder> recordedElsewhere;
    if (!unmatched.isEmpty()) {
        for (const Reminder &reminder : remindersWithIdentifiers(unmatched))
            recordedElsewhere.insert(reminder.identifier(), reminder);
    }

    QList<Reminder> inserted;
    QList<std::pair<Reminder, Reminder>> updated;
    // Reminders found on both sides are taken out of the mirror's map, so what remains at the end
    // is deleted. With A, B, C in the mirror and A, a changed B, and D in the store, A yields
    // nothing, B is updated, D is inserted and C is left over as deleted.
    for (auto entry = storeReminders.cbegin(); entry != storeReminders.cend(); ++entry) {
        const auto known = manifestReminders.constFind(entry.key());
        if (known == manifestReminders.cend()) {
            // A row found outside the range counts as an update if it differs and as nothing if it
            // is equal. It was never in the mirror's map, so it cannot end up among the deleted.
            const auto elsewhere = recordedElsewhere.constFind(entry.key());
            if (elsewhere == recordedElsewhere.cend())
                inserted.append(entry.value());
            else if (!(elsewhere.value() == entry.value()))
                updated.append({elsewhere.value(), entry.value()});
            continue;
        }
        // Copied before the erase, which destroys the entry that `known` points to.
        const Reminder before = known.value();
        manifestReminders.erase(known);
        if (!(before == entry.value()))
            updated.append({before, entry.value()});
    }
    const QList<Reminder> deleted = manifestReminders.values();
    // The last point at which the pass can stop. From here on the mirror, the tags and the
    // announcement follow without another check, so that they do not drift apart.
    if (isSuspended())
        return;

    QSet<QString> removed;
    for (const Reminder &reminder : deleted)
        removed.insert(reminder.identifier());
    replaceCalendarItemEntries(*m_reminderManifestQueue, *m_reminderManifest, std::move(removed), inserted, updated,
                               QStringLiteral("reminder"));

    // Deletions alone still reach the tags: their reminders are gone.
    if (!updated.isEmpty() || !deleted.isEmpty() || (!inserted.isEmpty() && !linkedTags.isEmpty()))
        updateReminderTags(start, end, updated, deleted, linkedTags);

    // A pass that found no difference neither logs nor notifies, so repeated checks stay silent.
    if (inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty())
        return;
    // The log shows only the new forms, while the change sent to listeners keeps both halves of
    // each pair.
    QList<Reminder> afterReminders;
    for (const auto &pair : std::as_const(updated))
        afterReminders.append(pair.second);
    ORVEX_LOG_TRACE(QStringLiteral("Inserted reminders: ") + quotedDescriptions(inserted) +
                    QStringLiteral("\nUpdated reminders: ") + quotedDescriptions(afterReminders) +
                    QStringLiteral("\nDeleted reminders: ") + quotedDescriptions(deleted));
    // Filled after the log line because the inserted and updated lists are moved from here. The
    // deleted list is const and is copied.
    ItemsChange<Reminder> change;
    change.inserted = std::move(inserted);
    change.updated = std::move(updated);
    change.deleted = deleted;
    change.context = context ? context : defaultContext();
    fireRemindersChange(std::move(change));
}

// Listeners are called later on the main queue, not within the comparison. The change is moved
// into the closure and so outlives the caller, but the manager is held weakly: if it is gone by
// then, the change is dropped.
void CalendarManager::fireRemindersChange(ItemsChange<Reminder> change) {
    const std::weak_ptr<CalendarManager> weakSelf = weak_from_this();
    platform::DispatchQueue::main()->async([weakSelf, change = std::move(change)] {
        if (const auto self = weakSelf.lock())
            self->remindersChange.fire(change);
    });
}

} // namespace ondrix
