// What the data source asks of the calendar manager's reminder mirror.
#include "DataSources/Calendar/CalendarDataSource.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "Platform/CalendarStore/CalendarStoreTypes.h"

namespace ondrix {

// Only full authorization counts. With any other status the week fetch goes on with an empty
// reminder list.
bool CalendarDataSource::remindersAreAuthorized() const {
    return m_calendarManager->reminderAuthorizationStatus() == platform::CalendarAuthorizationStatus::authorized;
}

QList<CalendarManagerReminder> CalendarDataSource::remindersBetween(platform::Date start, platform::Date end) const {
    return m_calendarManager->remindersBetween(start, end, std::nullopt, std::nullopt, 0);
}

// Called by `matchTags` inside a cache-queue block, with candidates that already share the tag's
// due date.
std::optional<CalendarManagerReminder>
CalendarDataSource::matchReminder(const CalendarManagerReminder &reminder,
                                  const QList<CalendarManagerReminder> &candidates) const {
    return m_calendarManager->match(reminder, candidates);
}

// The second half of a range sync, called after the events' sync; `synchronously` and the context
// pass through unchanged.
void CalendarDataSource::syncRemindersWithEventStore(platform::Date start, platform::Date end, bool synchronously,
                                                     const ContextPointer &with) {
    m_calendarManager->syncRemindersWithEventStore(start, end, synchronously, with);
}

} // namespace ondrix
