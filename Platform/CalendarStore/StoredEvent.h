#pragma once
#include "OndrixCalendarStoreExport.h"
#include <QList>
#include <QString>
#include <optional>
#include "Platform/CalendarStore/StoredAlarm.h"
#include "Platform/CalendarStore/StoredParticipant.h"
#include "Platform/Dates/Date.h"

namespace platform {

/// One event, or one occurrence of a recurring event, as the store answers
/// it. A new event has empty identifiers until it is saved.
struct ONDRIX_CALENDAR_STORE_EXPORT StoredEvent {
    /// The series' identifier; a detached occurrence (one edited on its own)
    /// adds "/RID=" and its original start.
    QString eventIdentifier;
    QString calendarItemIdentifier;
    /// The item's UID, shared with every other copy of the item.
    QString calendarItemExternalIdentifier;
    QString calendarIdentifier;

    QString title;
    std::optional<QString> notes;
    std::optional<QString> url;
    std::optional<QString> location;
    std::optional<StoredLocation> structuredLocation;
    /// An IANA zone identifier; none for a floating or all-day event.
    std::optional<QString> timeZone;

    Date startDate;
    Date endDate;
    bool isAllDay = false;
    /// The original start of this occurrence (before any move); none for an
    /// event that does not recur.
    std::optional<Date> occurrenceDate;
    bool hasRecurrenceRules = false;
    bool isDetached = false;

    StoredEventStatus status = StoredEventStatus::none;
    StoredEventAvailability availability = StoredEventAvailability::busy;
    std::optional<StoredParticipant> organizer;
    QList<StoredParticipant> attendees;
    QList<StoredAlarm> alarms;

    std::optional<Date> creationDate;
    std::optional<Date> lastModifiedDate;

    friend bool operator==(const StoredEvent &, const StoredEvent &) = default;
};

} // namespace platform
