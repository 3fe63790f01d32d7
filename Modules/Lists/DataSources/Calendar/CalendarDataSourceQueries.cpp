// The three day queries and the week fetch behind them.
#include "DataSources/Calendar/CalendarDataSource.h"
#include "DataSources/Calendar/CalendarDataSourceCaches.h"
#include "DataSources/Calendar/CalendarDateIndex.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CalendarStore/CalendarStoreTypes.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

namespace {

/// The day queries never walk further than this many weeks.
constexpr qint64 calendarQueryWeekLimit = 52;

using DayViewModels = QList<CalendarDataSource::DayViewModel>;

// Without a handler nothing is queued. The lambda owns copies of the handler and the list, as it
// runs after the caller has gone on.
void deliverDayItems(const CalendarDataSource::CompletionHandler &handler, const DayViewModels &items, bool fetched) {
    if (handler)
        platform::DispatchQueue::main()->async([handler, items, fetched] { handler(items, fetched); });
}

} // namespace

QList<CalendarDataSource::DayViewModel> CalendarDataSource::itemsFrom(const orvex::Day &day, qsizetype minimumCount,
                                                                      const ContextPointer &with,
                                                                      CompletionHandler completionHandler) {
    return walkWeeks(day, minimumCount, Walk::forward, with, std::move(completionHandler));
}

QList<CalendarDataSource::DayViewModel> CalendarDataSource::itemsBefore(const orvex::Day &day, qsizetype minimumCount,
                                                                        const ContextPointer &with,
                                                                        CompletionHandler completionHandler) {
    return walkWeeks(day, minimumCount, Walk::backward, with, std::move(completionHandler));
}

// Runs one walk twice: at once on the calling thread with what the caches hold, and later on the
// fetch queue, where weeks not yet read are fetched. The two may stop at different weeks, because
// the first can find fewer days and so go further back or ahead.
QList<CalendarDataSource::DayViewModel> CalendarDataSource::walkWeeks(const orvex::Day &day, qsizetype minimumCount,
                                                                      Walk walk, const ContextPointer &with,
                                                                      CompletionHandler completionHandler) {
    // A day that yields no week index starts the walk at the reference week.
    const std::optional<qint64> startIndex = dateIndex(day.start(platform::TimeZone::current()));
    const qint64 start = startIndex.value_or(referenceDateIndex);
    // Splits the week of `day` between the two directions. With the 10th in a week from the 7th to
    // the 13th, forward keeps the 10th to the 13th and backward the 7th to the 9th.
    const auto kept = [day, walk](const DayViewModels &week) {
        DayViewModels result;
        for (const DayViewModel &model : week)
            if (walk == Walk::forward ? !(model.day < day) : model.day < day)
                result.append(model);
        return result;
    };
    // Both parts walk the same weeks; `weekItems` gives a week's models.
    const auto walkFrom = [start, walk, minimumCount, kept](const std::function<DayViewModels(qint64)> &weekItems) {
        // All captures are copies, since the walk runs again on the fetch queue after this call
        // has returned.
        DayViewModels result;
        // A count below 1 reads no week; the handler still gets an empty list, with `fetched`
        // false.
        if (minimumCount < 1)
            return result;
        for (qint64 step = 0; step < calendarQueryWeekLimit; ++step) {
            // From week 100, forward visits 100, 101, 102 and backward 100, 99, 98.
            const qint64 index = walk == Walk::forward ? start + step : start - step;
            const DayViewModels week = kept(weekItems(index));
            // Walking backward meets later weeks first, so each earlier week goes in front to keep
            // the dates ascending.
            if (walk == Walk::forward)
                result += week;
            else
                result = week + result;
            // Weeks are taken whole, so the list can exceed the count: for a minimum of 5, weeks
            // of 3 and 4 days give 7.
            if (result.size() >= minimumCount)
                break;
        }
        return result;
    };

    // The weak pointer keeps a queued query from prolonging the data source's life. If it is gone
    // by then, the handler is not called.
    m_fetchQueue->async([weakSelf = weak_from_this(), walkFrom, with, completionHandler] {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        bool fetched = false;
        const DayViewModels result = walkFrom([&](qint64 index) {
            // The check and the copy share one block, so the week cannot be invalidated between
            // them.
            std::optional<DayViewModels> cached = self->m_cacheQueue->sync([&] {
                return self->m_caches->fetchedDateIndices.count(index) ? std::optional(self->cachedItems(index))
                                                                       : std::nullopt;
            });
            if (cached)
                return *cached;
            fetched = true;
            // No sync comes first, so the handler need not wait for the event store; `fetchItems`
            // asks for one once the week is read.
            return self->fetchItems(index, false, with);
        });
        deliverDayItems(completionHandler, result, fetched);
    });

    // Does not ask whether a week was read: one that was not contributes whatever the caches hold
    // for its days, possibly nothing.
    return walkFrom([this](qint64 index) { return m_cacheQueue->sync([&] { return cachedItems(index); }); });
}

QList<CalendarDataSource::DayViewModel> CalendarDataSource::itemsIn(const orvex::DayRange &range,
                                                                    const ContextPointer &with,
                                                                    CompletionHandler completionHandler) {
    const DateIndexRange indices = dateIndices(range, platform::TimeZone::current());
    QList<qint64> weeks;
    // The last index is included, so a range within one week still gives that week.
    for (qint64 index = indices.first; index <= indices.last; ++index)
        weeks.append(index);
    // Weeks at either end can reach beyond the range. For the 10th to the 15th, a week from the
    // 7th to the 13th gives only the 10th to the 13th.
    const auto inRange = [range](const DayViewModels &models) {
        DayViewModels result;
        for (const DayViewModel &model : models)
            if (range.contains(model.day))
                result.append(model);
        return result;
    };

    m_fetchQueue->async([weakSelf = weak_from_this(), weeks, inRange, with, completionHandler] {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        bool fetched = false;
        DayViewModels result;
        // Unlike the walk, this goes through every week however many days were found, and holds
        // the serial fetch queue until the last one is read.
        for (const qint64 index : weeks) {
            std::optional<DayViewModels> cached = self->m_cacheQueue->sync([&] {
                return self->m_caches->fetchedDateIndices.count(index) ? std::optional(self->cachedItems(index))
                                                                       : std::nullopt;
            });
            if (!cached)
                fetched = true;
            result += cached ? *cached : self->fetchItems(index, false, with);
        }
        deliverDayItems(completionHandler, inRange(result), fetched);
    });

    // The immediate answer passes through the same filter as the later one.
    return inRange(cachedItems(weeks));
}

// Replaces one week in the caches: old items out, mirror read, new items in, notes and tags
// matched, week marked as read. Matching has to follow the new items, because both passes look for
// partners among the fetched events and reminders.
QList<CalendarDataSource::DayViewModel> CalendarDataSource::fetchItems(qint64 forDateIndex, bool inSyncWithEventStore,
                                                                       const ContextPointer &with) {
    // The week is emptied and refilled in separate cache blocks. Only the serial fetch queue keeps
    // a second fetch or a reset from slipping in between.
    if (!m_fetchQueue->isCurrent())
        orvex::fatalError(QStringLiteral("A calendar week is fetched on the data source's fetch queue only"));
    // Waits for the store, so the mirror read below already includes its changes. The throttle
    // still applies.
    if (inSyncWithEventStore)
        syncWithEventStore(forDateIndex, true, with, false);

    const platform::TimeZone zone = platform::TimeZone::current();
    const orvex::DayRange week = dayRange(forDateIndex, zone);
    const platform::Date start = week.startDate(zone);
    const platform::Date end = week.endDate(zone);

    // The week's old items go; both bounds count as inside.
    m_cacheQueue->sync([&] {
        // Any overlap is enough: an event that began before the week and ends inside it goes too.
        // One without an end counts as ending when it starts.
        m_caches->fetchedEvents.removeIf([&](const CalendarManagerEvent &event) {
            return event.startDate() <= end && event.endDate().value_or(event.startDate()) >= start;
        });
        m_caches->fetchedReminders.removeIf([&](const CalendarManagerReminder &reminder) {
            // The first date present decides: due, then start, then completion. A reminder with
            // none of them belongs to no week and is dropped by every fetch.
            const std::optional<platform::Date> date =
                reminder.dueDate() ? reminder.dueDate()
                                   : (reminder.startDate() ? reminder.startDate() : reminder.completionDate());
            return !date || (*date >= start && *date <= end);
        });
        m_caches->fetchedItemsByDay.removeIf([&](const auto &entry) { return week.contains(entry.key()); });
    });

    // The mirror is read outside the cache queue, so readers are not blocked meanwhile. Without
    // access the list is empty and the week ends up without events.
    const QList<CalendarManagerEvent> events =
        m_calendarManager->eventAuthorizationStatus() == platform::CalendarAuthorizationStatus::authorized
            ? m_calendarManager->eventsBetween(start, end, std::nullopt, std::nullopt, 0)
            : QList<CalendarManagerEvent>();
    const QList<CalendarManagerReminder> reminders =
        remindersAreAuthorized() ? remindersBetween(start, end) : QList<CalendarManagerReminder>();

    m_cacheQueue->sync([&] {
        for (const CalendarManagerEvent &event : events) {
            // QSet keeps the element it has when an equal one is inserted; removing it first makes
            // the newly read copy the one that stays.
            m_caches->fetchedEvents.remove(event);
            m_caches->fetchedEvents.insert(event);
            // The event's range runs from its start to its end, so one lasting from the 8th to the
            // 10th is handed over with three days.
            placeItem(CalendarItem(event), orvex::DayRange::withDates(event.startDate(), event.endDate(), zone));
        }
        for (const CalendarManagerReminder &reminder : reminders) {
            m_caches->fetchedReminders.remove(reminder);
            m_caches->fetchedReminders.insert(reminder);
            if (reminder.completionDate())
                continue;   // known, but a done reminder is on no day
            // Open reminders only reach this point, so the completion date used for the clean-up
            // above plays no part.
            const std::optional<platform::Date> date = reminder.dueDate() ? reminder.dueDate() : reminder.startDate();
            if (!date) {
                ORVEX_LOG_WARNING(QStringLiteral("Failed to create day range for ") + reminder.description() +
                                  QStringLiteral(", skipping..."));
                continue;
            }
            // With no end date the range covers just the day of that date.
            placeItem(CalendarItem(reminder), orvex::DayRange::withDates(*date, std::nullopt, zone));
        }
    });

    // Without a database the week is still finished and marked as read; only its notes and tags
    // are left out.
    if (const std::shared_ptr<UIDatabase> database = uiDatabase()) {
        // The notes of the week's whole days, as the pass marks every one of
        // them matched: outside UTC the week starts and ends inside a day.
        // The passes read no paragraphs, tags or people: the notes come without them.
        matchSections(sections(*database,
                               predicateForSections(week.start().start(zone), week.end().end(zone), false),
                               defaultDateSortDescriptorsForSections(), 0, DocumentParts::sections),
                      week);
        // Tags are read between the week's exact bounds, the same ones used for the reminders they
        // are paired with, not by whole days as the notes are.
        matchTags(reminderTagsBetween(*database, start, end));
    }

    // Copy and mark share one block, so whoever sees the week marked as read also finds its items
    // in place.
    const DayViewModels result = m_cacheQueue->sync([&] {
        DayViewModels models = cachedItems(forDateIndex);
        // A negative week is returned but not remembered, so each query that reaches it reads it
        // again.
        if (forDateIndex >= 0)
            m_caches->fetchedDateIndices.insert(forDateIndex);
        else
            ORVEX_LOG_ERROR(QStringLiteral("Encountered a negative date index, skipping fetchedDateIndices"));
        return models;
    });

    // Asked for last and not awaited: the caller gets the mirror's state now. The unforced sync is
    // skipped if the week had one in the last 300 seconds, which keeps a reload prompted by this
    // sync from starting the next.
    if (!inSyncWithEventStore)
        syncWithEventStore(forDateIndex, false, with, false);
    return result;
}

} // namespace ondrix
