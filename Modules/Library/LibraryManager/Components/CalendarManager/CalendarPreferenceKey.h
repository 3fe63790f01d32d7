#pragma once
#include "OndrixLibraryExport.h"
#include "LibraryManager/Preferences/PreferenceKey.h"

namespace ondrix {

/// The calendar choices of the user. No defaults are registered for them:
/// each reader supplies its own.
struct ONDRIX_LIBRARY_EXPORT CalendarPreferenceKey {
    static const PreferenceKey preferredEventAlarm;
    static const PreferenceKey importEventNotes;
    /// A calendar identifier.
    static const PreferenceKey preferredEventCalendar;
    static const PreferenceKey preferredEventDuration;
    /// A calendar identifier.
    static const PreferenceKey preferredReminderList;
    static const PreferenceKey createAllDayReminders;
    static const PreferenceKey firstWeekDay;
    /// Whether note links may be written into events that have invitees
    /// (they would see them).
    static const PreferenceKey addLinkToEventsWithInvitees;
};

} // namespace ondrix
