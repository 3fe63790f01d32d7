// What the data source asks of the calendar manager's reminder mirror.
#include "DataSources/Calendar/CalendarDataSource.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "Platform/CalendarStore/CalendarStoreTypes.h"

namespace ondrix {

bool CalendarDataSource::remindersAreAuthorized() const {
    return m_calendarManager->reminderAuthorizationStatus() == platform::CalendarAuthorizationStatus::authorized;
}

// The calendar manager does not mirror reminders yet: until it does, the
// weeks hold events only and no reminder tag finds its reminder.
QList<CalendarManagerReminder> CalendarDataSource::remindersBetween(platform::Date, platform::Date) const { return {}; }

std::optional<CalendarManagerReminder> CalendarDataSource::matchReminder(const CalendarManagerReminder &,
                                                                         const QList<CalendarManagerReminder> &) const {
    return std::nullopt;
}

void CalendarDataSource::syncRemindersWithEventStore(platform::Date, platform::Date, bool, const ContextPointer &) {}

} // namespace ondrix
