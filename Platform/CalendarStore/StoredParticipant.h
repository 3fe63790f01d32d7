#pragma once
#include "OndrixCalendarStoreExport.h"
#include <QString>
#include "Platform/CalendarStore/CalendarStoreTypes.h"

namespace platform {

/// An organizer or attendee of an event; read-only in the store.
struct ONDRIX_CALENDAR_STORE_EXPORT StoredParticipant {
    QString name;
    /// The calendar address, usually "mailto:…".
    QString url;
    StoredParticipantType participantType = StoredParticipantType::unknown;
    StoredParticipantRole participantRole = StoredParticipantRole::unknown;
    StoredParticipantStatus participantStatus = StoredParticipantStatus::unknown;
    bool isCurrentUser = false;

    friend bool operator==(const StoredParticipant &, const StoredParticipant &) = default;
};

} // namespace platform
