#pragma once
#include <QList>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include "Platform/CalendarStore/CalendarAccess.h"
#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CalendarStore/CalendarStoreError.h"

namespace platform {

/// A calendar store in memory for tests: identifiers are numbered in order
/// ("UID-1", …), a recurring event is a list of occurrence starts, a write
/// can be made to fail, and changes are announced only when told.
class MemoryCalendarStore final : public CalendarStore {
public:
    explicit MemoryCalendarStore(std::shared_ptr<CalendarAccess> access = nullptr);

    [[nodiscard]] CalendarAccess &access() { return *m_access; }
    StoredCalendar addCalendar(StoredCalendar calendar);
    void removeCalendar(const QString &calendarIdentifier);
    /// A series whose occurrences start at `occurrenceStarts` (the event's
    /// own start and end give the length).
    StoredEvent addRecurringEvent(StoredEvent event, const QList<Date> &occurrenceStarts);
    /// The next write fails with this error, once.
    void failNextWrite(CalendarStoreError::Case errorCase) { m_nextFailure = errorCase; }
    /// Announces a change as the real store does.
    void announceChange() { postChanged(); }
    [[nodiscard]] int writeCount() const { return m_writeCount; }

    [[nodiscard]] CalendarAuthorizationStatus authorizationStatus(CalendarEntityType entityType) const override;
    void requestAccess(CalendarEntityType entityType, AccessCompletion completion) override;
    [[nodiscard]] QList<StoredSource> sources() const override;
    void refreshSourcesIfNecessary() override {}
    [[nodiscard]] QList<StoredCalendar> calendars(CalendarEntityType entityType) const override;
    [[nodiscard]] std::optional<StoredCalendar> calendar(const QString &calendarIdentifier) const override;
    [[nodiscard]] std::optional<StoredCalendar> defaultCalendarForNewEvents() const override;
    [[nodiscard]] std::optional<StoredCalendar> defaultCalendarForNewReminders() const override;
    [[nodiscard]] QList<StoredEvent> events(const EventRangeQuery &query) const override;
    [[nodiscard]] QList<StoredReminder> reminders(const ReminderQuery &query) const override;
    [[nodiscard]] std::optional<StoredEvent> event(const QString &eventIdentifier) const override;
    [[nodiscard]] std::optional<StoredCalendarItem> calendarItem(const QString &calendarItemIdentifier) const override;
    [[nodiscard]] QList<StoredCalendarItem> calendarItems(const QString &externalIdentifier) const override;
    StoredEvent saveEvent(const StoredEvent &event, CalendarSpan span) override;
    void removeEvent(const StoredEvent &event, CalendarSpan span) override;
    StoredReminder saveReminder(const StoredReminder &reminder) override;
    void removeReminder(const StoredReminder &reminder) override;

private:
    struct Series {
        StoredEvent master;
        std::vector<Date> occurrences;           // empty: not recurring
        std::map<double, StoredEvent> detached;  // by original start
        std::set<double> excluded;
    };

    void beginWrite(CalendarEntityType entityType, const QString &calendarIdentifier);
    QString nextUid();
    QList<StoredEvent> expand(const Series &series) const;
    static QString recurrenceText(const StoredEvent &event, Date occurrence);

    std::shared_ptr<CalendarAccess> m_access;
    mutable std::recursive_mutex m_mutex;
    QList<StoredCalendar> m_calendars;
    std::map<QString, Series> m_events;           // by "<calendar>:<uid>"
    std::map<QString, StoredReminder> m_reminders;  // by "<calendar>:<uid>"
    std::optional<CalendarStoreError::Case> m_nextFailure;
    int m_counter = 0;
    int m_writeCount = 0;
};

} // namespace platform
