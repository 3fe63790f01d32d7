#pragma once
#include "OndrixCalendarStoreExport.h"
#include <QList>
#include <QString>
#include <optional>
#include "Platform/CalendarStore/StoredAlarm.h"
#include "Platform/Dates/Date.h"
#include "Platform/Dates/DateComponents.h"

namespace platform {

/// One reminder (to-do). Its start and due dates are calendar fields: a date
/// without hour, minute and second is a whole day; a time zone, when given,
/// is the zone the fields are read in, else they float.
struct ONDRIX_CALENDAR_STORE_EXPORT StoredReminder {
    QString calendarItemIdentifier;
    QString calendarItemExternalIdentifier;
    QString calendarIdentifier;

    QString title;
    std::optional<QString> notes;
    std::optional<QString> url;
    std::optional<QString> location;
    std::optional<QString> timeZone;

    std::optional<DateComponents> startDateComponents;
    std::optional<DateComponents> dueDateComponents;
    std::optional<Date> completionDate;
    /// The iCalendar PRIORITY: 0 none, 1 (highest) to 9 (lowest); a stored
    /// number outside 0 to 9 reads as 0.
    int priority = 0;
    bool hasRecurrenceRules = false;
    QList<StoredAlarm> alarms;

    std::optional<Date> creationDate;
    std::optional<Date> lastModifiedDate;

    [[nodiscard]] bool isCompleted() const { return completionDate.has_value(); }

    friend bool operator==(const StoredReminder &, const StoredReminder &) = default;
};

} // namespace platform
