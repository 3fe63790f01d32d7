/*
 * Copies a stored participant field by field into a value of its own, which can then be compared
 * without the store. Only the name may differ from the stored one: a null or empty name is
 * replaced during the copy, so two nameless participants get the same text.
 */
#include "LibraryManager/Components/CalendarManager/CalendarManagerParticipant.h"

#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/CalendarStore/StoredParticipant.h"

namespace ondrix {

CalendarManagerParticipant CalendarManagerParticipant::withStoredParticipant(const platform::StoredParticipant &participant) {
    CalendarManagerParticipant result;
    result.name = participant.name.isEmpty()
                      ? orvex::localized(QStringLiteral("calendarManager.anonymousParticipantName"), foundationBundle())
                      : participant.name;
    result.type = participant.participantType;
    result.role = participant.participantRole;
    result.status = participant.participantStatus;
    result.url = participant.url;
    result.isCurrentUser = participant.isCurrentUser;
    return result;
}

} // namespace ondrix
