#pragma once
#include <QFlags>

namespace platform {

// Raw values are those the calendar manager stores and compares; keep them.

enum class CalendarEntityType { event = 0, reminder = 1 };

enum class CalendarEntityMask { event = 1 << 0, reminder = 1 << 1 };
Q_DECLARE_FLAGS(CalendarEntityMasks, CalendarEntityMask)
Q_DECLARE_OPERATORS_FOR_FLAGS(CalendarEntityMasks)

enum class CalendarAuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

enum class StoredCalendarType { local = 0, calDAV = 1, exchange = 2, subscription = 3, birthday = 4 };

enum class StoredEventStatus { none = 0, confirmed = 1, tentative = 2, canceled = 3 };

enum class StoredEventAvailability { notSupported = -1, busy = 0, free = 1, tentative = 2, unavailable = 3 };

/// How far a save or removal of one occurrence of a recurring event reaches.
enum class CalendarSpan { thisEvent = 0, futureEvents = 1 };

enum class StoredParticipantType { unknown = 0, person = 1, room = 2, resource = 3, group = 4 };
enum class StoredParticipantRole { unknown = 0, required = 1, optional = 2, chair = 3, nonParticipant = 4 };
enum class StoredParticipantStatus {
    unknown = 0, pending = 1, accepted = 2, declined = 3, tentative = 4, delegated = 5, completed = 6, inProcess = 7
};

enum class StoredAlarmProximity { none = 0, enter = 1, leave = 2 };

} // namespace platform
