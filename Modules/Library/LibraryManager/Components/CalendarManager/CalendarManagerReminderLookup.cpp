// Finding the store's item behind a mirrored reminder, and recording what
// the store had.
#include <algorithm>
#include <variant>
#include "Core/ChangeContext.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemManifest.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/StoredReminderConversion.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "Models/CalendarManagerReminder.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CalendarStore/StoredReminder.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

using platform::Date;
using platform::StoredReminder;
using Reminder = CalendarManager::Reminder;

namespace {

/// The part of an identifier the store knows: before any "[R]".
QString storeIdentifierPart(const QString &identifier) { return identifier.split(QStringLiteral("[R]")).first(); }

} // namespace

// Tries the surest match first: the item identifier, then the external identifier if
// `allowFuzzyMatching`, then title and due date if `allowTitleMatching` as well. The last step is
// never reached without fuzzy matching. Callers that change or delete items switch title matching
// off.
std::optional<StoredReminder> CalendarManager::eventKitReminder(const Reminder &reminder, bool allowFuzzyMatching,
                                                                bool allowTitleMatching) {
    // The queue is demanded, not entered: callers wrap the lookup and the edit that follows in one
    // `sync`, so no other work on that queue comes between them.
    if (!m_eventStoreQueue->isCurrent())
        orvex::fatalError(QStringLiteral("Must run on the calendar manager's event-store queue"));
    const auto store = eventStore();
    if (!store || !isAuthorized(platform::CalendarEntityType::reminder)) {
        ORVEX_LOG_ERROR(QStringLiteral("Calendar access not authorized, not returning reminder"));
        return std::nullopt;
    }
    // Asked again without waiting: a store that lost its grant asks the host
    // once more.
    store->requestAccess(platform::CalendarEntityType::reminder, [](bool, const platform::ErrorPointer &) {});
    // Every match by identifier leaves through here, so the mirror catches up with the store as a
    // side effect. The manifest queue is waited on from the event-store queue, so work on it must
    // not wait the other way round.
    auto found = [&](const StoredReminder &item) {
        const Reminder current = reminderWithStoredReminder(item);
        m_reminderManifestQueue->sync([&] { updateReminderInManifest(reminder, current); });
        return std::optional<StoredReminder>(item);
    };

    // Only the part before the marker is looked up: "A1[R]7" is asked for as "A1", and an
    // identifier without the marker goes in whole.
    if (const std::optional<platform::StoredCalendarItem> item = store->calendarItem(storeIdentifierPart(reminder.identifier()))) {
        if (const auto *stored = std::get_if<StoredReminder>(&*item))
            return found(*stored);
    }
    if (!allowFuzzyMatching)
        return std::nullopt;

    if (const std::optional<QString> external = reminder.externalIdentifier()) {
        QList<StoredReminder> items;
        // A single item of another kind under the external identifier makes the whole result
        // unusable, and neither check below accepts anything.
        bool onlyReminders = true;
        for (const platform::StoredCalendarItem &item : store->calendarItems(storeIdentifierPart(*external))) {
            if (const auto *stored = std::get_if<StoredReminder>(&item))
                items.append(*stored);
            else
                onlyReminders = false;
        }
        // One reminder alone is taken whatever its title, so a renamed item is still found.
        if (onlyReminders && items.size() == 1)
            return found(items.first());
        if (onlyReminders) {
            // Several reminders share the identifier, so the title decides. With "Milk" and
            // "Bread" stored and "Bread" wanted, the second is taken; without an equal title the
            // search moves on.
            for (const StoredReminder &item : std::as_const(items)) {
                if (!item.title.isEmpty() && item.title == reminder.title())
                    return found(item);
            }
        }
    }
    if (!allowTitleMatching)
        return std::nullopt;
    // A match by title alone never changes the mirror.
    for (const StoredReminder &candidate : eventKitReminderCandidates(reminder)) {
        // Empty titles never match, or any two untitled reminders due at the same time would pass
        // for one another.
        if (!candidate.title.isEmpty() && candidate.title == reminder.title())
            return candidate;
    }
    return std::nullopt;
}

// Collects stored reminders with the same due date and all-day setting, from one calendar if given
// and otherwise from all those fetched.
QList<StoredReminder> CalendarManager::eventKitReminderCandidates(const Reminder &reminder,
                                                                  const std::optional<Calendar> &calendar) {
    if (!m_eventStoreQueue->isCurrent())
        orvex::fatalError(QStringLiteral("Must run on the calendar manager's event-store queue"));
    const std::optional<Date> start = reminder.startDate() ? reminder.startDate() : reminder.dueDate();
    std::optional<Date> end;
    // A completion date takes precedence over the due date as the end. The added second keeps the
    // span from being empty: due at 10:00:00 with no start or completion, the search runs from
    // 10:00:00 to 10:00:01.
    if (const std::optional<Date> completion = reminder.completionDate())
        end = completion->addingTimeInterval(1);
    else if (const std::optional<Date> due = reminder.dueDate())
        end = due->addingTimeInterval(1);
    else
        end = reminder.startDate();
    // A reminder with no dates at all gives no span to search, hence no candidates.
    if (!start || !end)
        return {};
    QList<StoredReminder> candidates = eventKitReminders(*start, *end);
    candidates.removeIf([&](const StoredReminder &item) {
        if (calendar && item.calendarIdentifier != calendar->identifier())
            return true;
        // The fetched span is wider than the match wanted, so the due date is compared exactly
        // here.
        return dateOfComponents(item.dueDateComponents) != reminder.dueDate() || isAllDay(item) != reminder.isAllDay();
    });
    // Stable, so that items the order ranks equal stay as fetched; `eventKitReminder` takes the
    // first with the right title.
    std::stable_sort(candidates.begin(), candidates.end(), storedReminderPrecedes);
    return candidates;
}

// Replaces the mirrored reminder with what the store has and announces the difference. The flag in
// the result says whether the two differed; a failed manifest write is logged and does not alter
// it.
std::pair<Reminder, bool> CalendarManager::updateReminderInManifest(const Reminder &known, const Reminder &current) {
    if (!m_reminderManifestQueue->isCurrent())
        orvex::fatalError(QStringLiteral("Must run on the calendar manager's reminder-manifest queue"));
    // Lookups come through here on each match by identifier, so without this exit even an
    // unchanged reminder would be rewritten and announced.
    if (known == current)
        return {known, false};
    try {
        // The entry under this identifier goes first, so that the insert does not leave two for
        // one reminder.
        deleteItems(*m_reminderManifest, {current.identifier()});
        insertItems(*m_reminderManifest, {current});
    } catch (const platform::Error &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to update ") + current.description() +
                        QStringLiteral(" in CalendarManager manifest due to ") + error.description());
    }
    ORVEX_LOG_TRACE(QStringLiteral("Updated reminder: ") + current.description());
    ItemsChange<Reminder> change;
    change.updated = {{known, current}};
    change.context = defaultContext();
    fireRemindersChange(std::move(change));
    return {current, true};
}

} // namespace ondrix
