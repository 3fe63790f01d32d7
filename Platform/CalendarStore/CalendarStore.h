#pragma once
#include "OndrixCalendarStoreExport.h"
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <variant>
#include "Platform/CalendarStore/CalendarStoreQuery.h"
#include "Platform/CalendarStore/CalendarStoreTypes.h"
#include "Platform/CalendarStore/StoredCalendar.h"
#include "Platform/CalendarStore/StoredEvent.h"
#include "Platform/CalendarStore/StoredReminder.h"
#include "Platform/Core/Error.h"

namespace platform {

using StoredCalendarItem = std::variant<StoredEvent, StoredReminder>;

/// The system's store of calendars, events and reminders.
///
/// Without access to a kind of item the store answers no calendars and no
/// items of that kind, and refuses to write them. Writes throw
/// `CalendarStoreError` and are on disk when they return. Every call may be
/// made from any thread; the calendar manager makes them from one serial
/// queue. After a change, whoever made it, the store posts
/// `changedNotification` on the default notification centre with itself as
/// the object; the notification says nothing about what changed.
class ONDRIX_CALENDAR_STORE_EXPORT CalendarStore {
public:
    static const QString changedNotification;

    virtual ~CalendarStore();

    using AccessCompletion = std::function<void(bool granted, ErrorPointer error)>;

    [[nodiscard]] virtual CalendarAuthorizationStatus authorizationStatus(CalendarEntityType entityType) const = 0;
    /// Answers on any thread, possibly before returning.
    virtual void requestAccess(CalendarEntityType entityType, AccessCompletion completion) = 0;

    [[nodiscard]] virtual QList<StoredSource> sources() const = 0;
    /// Looks for calendars added or removed since the last look.
    virtual void refreshSourcesIfNecessary() = 0;
    [[nodiscard]] virtual QList<StoredCalendar> calendars(CalendarEntityType entityType) const = 0;
    [[nodiscard]] virtual std::optional<StoredCalendar> calendar(const QString &calendarIdentifier) const = 0;
    [[nodiscard]] virtual std::optional<StoredCalendar> defaultCalendarForNewEvents() const = 0;
    [[nodiscard]] virtual std::optional<StoredCalendar> defaultCalendarForNewReminders() const = 0;

    /// Occurrences sorted by start date, then identifier.
    [[nodiscard]] virtual QList<StoredEvent> events(const EventRangeQuery &query) const = 0;
    [[nodiscard]] virtual QList<StoredReminder> reminders(const ReminderQuery &query) const = 0;

    /// The event with that identifier: a detached occurrence for an identifier
    /// with "/RID=", else the series' first occurrence.
    [[nodiscard]] virtual std::optional<StoredEvent> event(const QString &eventIdentifier) const = 0;
    [[nodiscard]] virtual std::optional<StoredCalendarItem> calendarItem(const QString &calendarItemIdentifier) const = 0;
    /// Every item with that UID, in every calendar.
    [[nodiscard]] virtual QList<StoredCalendarItem> calendarItems(const QString &externalIdentifier) const = 0;

    /// Saves a new or changed event and answers it as stored. For one
    /// occurrence of a recurring event only `CalendarSpan::thisEvent` is
    /// taken: that occurrence alone changes.
    virtual StoredEvent saveEvent(const StoredEvent &event, CalendarSpan span) = 0;
    /// Removes the event; for one occurrence of a recurring event with
    /// `CalendarSpan::thisEvent`, that occurrence alone.
    virtual void removeEvent(const StoredEvent &event, CalendarSpan span) = 0;
    virtual StoredReminder saveReminder(const StoredReminder &reminder) = 0;
    virtual void removeReminder(const StoredReminder &reminder) = 0;

protected:
    void postChanged();
};

} // namespace platform
