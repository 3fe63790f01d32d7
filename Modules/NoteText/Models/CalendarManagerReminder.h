#pragma once
#include "OndrixNoteTextExport.h"
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>
#include <optional>
#include <type_traits>
#include "Platform/Dates/Date.h"

namespace platform {
class TimeZone;
}

namespace orvex {
class DayRange;
}

namespace ondrix {

/// The keys of a reminder's property dictionary, in key order.
enum class CalendarManagerReminderProperty {
    identifier,
    calendarIdentifier,
    externalIdentifier,
    deviceIdentifier,
    title,
    startDate,
    dueDate,
    completionDate,
    timeZoneIdentifier,
    isAllDay,
    priority,
    isRecurrent,
    calendarProperties,
};
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(CalendarManagerReminderProperty key);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<CalendarManagerReminderProperty> fromRawValue(std::type_identity<CalendarManagerReminderProperty>,
                                                           const QString &rawValue);

/// A reminder's priority; the raw values are the event store's priority
/// numbers. `hidden` is never written to the event store: it marks the last
/// known state of a reminder that has gone from it.
enum class CalendarManagerReminderPriority : qint64 { none = 0, low = 1, medium = 2, high = 3, hidden = -1 };
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT qint64 rawValue(CalendarManagerReminderPriority priority);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<CalendarManagerReminderPriority> fromRawValue(std::type_identity<CalendarManagerReminderPriority>, qint64 rawValue);


/// One reminder of the user's reminder lists as the calendar manager mirrors
/// it. Its property dictionary is also its stored form (tag values and inline
/// metadata carry it), so the keys and value kinds must stay stable.
class CalendarManagerReminderProperties;

class ONDRIX_NOTE_TEXT_EXPORT CalendarManagerReminder {
public:
    enum class State { unscheduled, scheduled, overdue, completed, deleted };

    /// A fresh identifier, the default title, no list, no dates, priority `none`.
    CalendarManagerReminder();
    CalendarManagerReminder(const CalendarManagerReminder &);
    CalendarManagerReminder(CalendarManagerReminder &&) noexcept;
    CalendarManagerReminder &operator=(const CalendarManagerReminder &);
    CalendarManagerReminder &operator=(CalendarManagerReminder &&) noexcept;
    ~CalendarManagerReminder();

    [[nodiscard]] static CalendarManagerReminder withPropertyDictionary(const QVariantMap &dictionary);

    /// The localised default title, looked up once.
    [[nodiscard]] static QString defaultTitle();

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] std::optional<QString> calendarIdentifier() const;
    void setCalendarIdentifier(const std::optional<QString> &calendarIdentifier);
    [[nodiscard]] std::optional<QString> externalIdentifier() const;
    void setExternalIdentifier(const std::optional<QString> &externalIdentifier);
    [[nodiscard]] std::optional<QString> deviceIdentifier() const;
    void setDeviceIdentifier(const std::optional<QString> &deviceIdentifier);
    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] std::optional<platform::Date> startDate() const;
    void setStartDate(const std::optional<platform::Date> &startDate);
    [[nodiscard]] std::optional<platform::Date> dueDate() const;
    void setDueDate(const std::optional<platform::Date> &dueDate);
    /// Present exactly when the reminder is completed.
    [[nodiscard]] std::optional<platform::Date> completionDate() const;
    void setCompletionDate(const std::optional<platform::Date> &completionDate);
    [[nodiscard]] std::optional<QString> timeZoneIdentifier() const;
    void setTimeZoneIdentifier(const std::optional<QString> &timeZoneIdentifier);
    [[nodiscard]] bool isAllDay() const;
    void setIsAllDay(bool isAllDay);
    [[nodiscard]] CalendarManagerReminderPriority priority() const;
    void setPriority(CalendarManagerReminderPriority priority);
    [[nodiscard]] bool isRecurrent() const;
    void setIsRecurrent(bool isRecurrent);
    [[nodiscard]] std::optional<QVariantMap> calendarProperties() const;
    void setCalendarProperties(const std::optional<QVariantMap> &calendarProperties);

    [[nodiscard]] bool isCompleted() const { return completionDate().has_value(); }
    /// True stamps the completion date with the present moment; false
    /// removes it, so the getter keeps reading "has a completion date".
    void setIsCompleted(bool isCompleted);

    /// The due date, else the completion date.
    [[nodiscard]] std::optional<platform::Date> endDate() const;

    /// No list: unscheduled; completed; overdue; priority `hidden`: deleted;
    /// otherwise scheduled (first rule that applies).
    [[nodiscard]] State state() const;
    /// Not completed and due before now; an all-day reminder only from the
    /// day after its due day on (in the current time zone).
    [[nodiscard]] bool isOverdue() const;

    /// The due date as the user reads it in the current zone: the medium day
    /// text, and for a reminder with a time "<day> at <time>"; none without
    /// a due date.
    [[nodiscard]] std::optional<QString> dueDateString() const;
    /// The completion date in the same form; none while not completed.
    [[nodiscard]] std::optional<QString> completionDateString() const;
    /// The days from the first present of due, completion and start date on;
    /// none without any. In the current zone, or in the recorded one when it
    /// names a known zone.
    [[nodiscard]] std::optional<orvex::DayRange> dayRange() const;
    [[nodiscard]] std::optional<orvex::DayRange> dayRangeInRecordedTimeZone() const;

    [[nodiscard]] std::optional<platform::TimeZone> timeZone() const;
    void setTimeZone(const std::optional<platform::TimeZone> &timeZone);

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Reminder - <identifier>: '<title>' - start: <date> - due: <date>.",
    /// each date as "nil" or "Optional(<UTC date>)".
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// Same storage; else identifiers, start and due dates, then whole dictionaries.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator==(const CalendarManagerReminder &a, const CalendarManagerReminder &b);
    /// Reminders without a due date first, then by due date, start date,
    /// title (localised standard comparison) and identifier.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator<(const CalendarManagerReminder &a, const CalendarManagerReminder &b);
    friend bool operator>(const CalendarManagerReminder &a, const CalendarManagerReminder &b) { return b < a; }
    friend bool operator<=(const CalendarManagerReminder &a, const CalendarManagerReminder &b) { return !(b < a); }
    friend bool operator>=(const CalendarManagerReminder &a, const CalendarManagerReminder &b) { return !(a < b); }

    [[nodiscard]] bool sharesStorage(const CalendarManagerReminder &other) const { return d == other.d; }

private:
    QSharedDataPointer<CalendarManagerReminderProperties> d;
};

/// The identifier alone, so equal reminders hash alike.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT size_t qHash(const CalendarManagerReminder &reminder, size_t seed = 0);

} // namespace ondrix
