// Reminder links between reminder tags and the reminders they schedule, and
// the scheduling that note text asks for.
#include <QUrl>
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/CalendarCache.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerError.h"
#include "LibraryManager/Components/CalendarManager/CalendarNotesLink.h"
#include "LibraryManager/Components/CalendarManager/StoredReminderConversion.h"
#include "Models/CalendarManagerReminder.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CalendarStore/StoredReminder.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

using platform::StoredReminder;
using Reminder = CalendarManager::Reminder;

namespace {

QString linkErrorText(const std::exception &error) {
    // The pointer form of the cast yields null for other exceptions, which then fall back on
    // `what()`.
    const auto *described = dynamic_cast<const platform::Error *>(&error);
    return described ? described->description() : QString::fromUtf8(error.what());
}

/// A link is edited on the stored reminder: without it, or without a store,
/// there is nothing to edit and the caller hears so.
void throwUnlessFound(bool found, const CalendarManager::Reminder &reminder) {
    if (found)
        return;
    ORVEX_LOG_WARNING(QStringLiteral("No EKReminder found in event store for ") + reminder.description());
    throw CalendarManagerError::eventKitReminderNotFound(reminder);
}

} // namespace

// Adds the tag's link to the notes of the stored reminder and saves it. Throws when the item or
// the store is missing; `addLinkToReminder` turns that into a log entry.
void CalendarManager::insertLinkInCalendar(const QString &tagIdentifier, const Reminder &reminder) {
    m_eventStoreQueue->sync([&] {
        std::optional<StoredReminder> item = eventKitReminder(reminder, true);
        const auto store = eventStore();
        // Must stay ahead of every use of `item` and `store` below, which are dereferenced
        // unchecked.
        throwUnlessFound(item.has_value() && store, reminder);
        const QString link = reminderLink(tagIdentifier);
        // When no line was inserted there is nothing to save, and the item's url stays as it was.
        if (!insertLinkLine(item->notes, link))
            return;
        // The link is carried by the notes, so the url is cleared whatever its scheme, in the same
        // save.
        item->url.reset();
        store->saveReminder(*item);
    });
}

void CalendarManager::removeLinkInCalendar(const QString &tagIdentifier, const Reminder &reminder) {
    m_eventStoreQueue->sync([&] {
        std::optional<StoredReminder> item = eventKitReminder(reminder, true);
        const auto store = eventStore();
        throwUnlessFound(item.has_value() && store, reminder);
        if (!item->notes)
            return;
        // Built from the tag identifier, so it is this tag's link that is looked for, not any link
        // in the notes.
        const QString link = reminderLink(tagIdentifier);
        bool changed = removeLinkLines(item->notes, link);
        if (item->url && QUrl(*item->url).scheme() == u"ondrix")
            item->url.reset();
        if (changed)
            store->saveReminder(*item);
    });
}

// Compares lower-cased titles, so "Groceries" is found as "groceries". Lists that cannot hold
// reminders are passed over, and of several with the same title the first in the cache wins.
std::optional<CalendarManager::Calendar> CalendarManager::reminderListNamed(const QString &name) const {
    const QString lowered = name.toLower();
    return m_calendarQueue->sync([&]() -> std::optional<Calendar> {
        for (const Calendar &list : m_calendarCache->calendars()) {
            if (list.canContainReminders() && list.title().toLower() == lowered)
                return list;
        }
        return std::nullopt;
    });
}

std::optional<QString> CalendarManager::reminderList(const QString &withName) {
    const std::optional<Calendar> list = reminderListNamed(withName);
    return list ? std::optional<QString>(list->identifier()) : std::nullopt;
}

// Saves the reminder as a new one and then links it to the tag. Failures to save are logged and
// come back as an empty result instead of an exception.
std::optional<Reminder> CalendarManager::scheduledReminder(const Reminder &reminder, const QString &forTagIdentifier) {
    if (!isAuthorized(platform::CalendarEntityType::reminder)) {
        ORVEX_LOG_ERROR(QStringLiteral("Calendar access not authorized, not scheduling reminders"));
        return std::nullopt;
    }
    Reminder copy = reminder;
    // `update` throws for a reminder without a list, so the default one is filled in first, on the
    // copy.
    if (!copy.calendarIdentifier())
        setCalendar(copy, defaultReminderCalendar());
    Reminder saved;
    try {
        // No previous reminder is given, so `update` does not look for tags to rewrite.
        saved = update(std::nullopt, copy);
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to schedule reminder ") + reminder.description() +
                        QStringLiteral(" due to ") + linkErrorText(error));
        return std::nullopt;
    }
    // Takes the saved reminder, whose identifiers lead back to the stored item, and so has to
    // follow the save. A link that fails does not undo the scheduling: the reminder is returned
    // all the same.
    addLinkToReminder(saved, forTagIdentifier);
    return saved;
}

void CalendarManager::addLinkToReminder(const Reminder &reminder, const QString &forTagIdentifier) {
    try {
        insertLinkInCalendar(forTagIdentifier, reminder);
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to link reminder ") + reminder.description() +
                        QStringLiteral(" to tag with identifier ") + forTagIdentifier + QStringLiteral(" due to ") +
                        linkErrorText(error));
    }
}

} // namespace ondrix
