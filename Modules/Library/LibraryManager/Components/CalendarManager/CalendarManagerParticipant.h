#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include "Platform/CalendarStore/CalendarStoreTypes.h"

namespace platform {
struct StoredParticipant;
}

namespace ondrix {

/// An organizer or attendee of an event, as the event details show it.
struct ONDRIX_LIBRARY_EXPORT CalendarManagerParticipant {
    QString name;
    platform::StoredParticipantType type = platform::StoredParticipantType::unknown;
    platform::StoredParticipantRole role = platform::StoredParticipantRole::unknown;
    platform::StoredParticipantStatus status = platform::StoredParticipantStatus::unknown;
    /// The calendar address, usually "mailto:…".
    QString url;
    bool isCurrentUser = false;

    /// The participant as the store has it; a nameless one gets the
    /// localised anonymous name.
    [[nodiscard]] static CalendarManagerParticipant withStoredParticipant(const platform::StoredParticipant &participant);

    /// Name, address, type, role, status and whether it is the user.
    friend bool operator==(const CalendarManagerParticipant &, const CalendarManagerParticipant &) = default;
};

} // namespace ondrix
